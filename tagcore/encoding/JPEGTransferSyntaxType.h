#pragma once

#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"

// The base of the JPEG-family syntaxes (JPEG, JPEG-LS, JPEG 2000): little-endian explicit VR with
// encapsulated, compressed pixel data, read and written by the JPEG reader and writer. Never registered
// itself: its UID is that of explicit VR little endian.
class TAGCORE_API JPEGTransferSyntaxType : public LittleEndianExplicitTransferSyntaxType {
public:
    ~JPEGTransferSyntaxType() override;
    int IsEncapsulated() const override;
    int IsCompressed() const override;
    int IsLosslessCompressed() const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream* stream) const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream& stream) const override;
    OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const override;
};
