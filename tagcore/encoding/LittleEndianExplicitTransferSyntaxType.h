/*
 * Declares the overrides through which generic code learns the byte order and UID of this syntax
 * and obtains readers and writers for it.
 */
#pragma once

#include "tagcore/encoding/ExplicitTransferSyntaxType.h"

// Explicit VR little endian (1.2.840.10008.1.2.1); the compressed syntaxes build on it.
class TAGCORE_API LittleEndianExplicitTransferSyntaxType : public ExplicitTransferSyntaxType {
public:
    ~LittleEndianExplicitTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    int IsLittleEndian() const override;
    TCEndian::EndianType GetEndian() const override;
    BasicTransferSyntaxType GetBasicTransferSyntaxType() const override;
    const RWCString& GetUID() const override;
    // Ownership of the stream follows the parameter: a pointer is handed over, a reference is
    // borrowed.
    InputTransferSyntax* CreateInputTransferSyntax(InputStream* stream) const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream& stream) const override;
    OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const override;
};
