#pragma once

#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"

// RLE lossless (1.2.840.10008.1.2.5): little-endian explicit VR with encapsulated, losslessly compressed
// pixel data, read and written by the RLE reader and writer.
class TAGCORE_API RLETransferSyntaxType : public LittleEndianExplicitTransferSyntaxType {
public:
    ~RLETransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    int IsEncapsulated() const override;
    int IsCompressed() const override;
    int IsLosslessCompressed() const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream* stream) const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream& stream) const override;
    OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const override;
};
