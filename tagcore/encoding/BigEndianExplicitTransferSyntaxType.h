/*
 * Lets code that knows only the TransferSyntaxType interface learn the byte order and UID of this
 * syntax and obtain a reader or writer for it.
 */
#pragma once

#include "tagcore/encoding/ExplicitTransferSyntaxType.h"

// Explicit VR big endian (1.2.840.10008.1.2.2).
class TAGCORE_API BigEndianExplicitTransferSyntaxType : public ExplicitTransferSyntaxType {
public:
    ~BigEndianExplicitTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    int IsLittleEndian() const override;
    TCEndian::EndianType GetEndian() const override;
    BasicTransferSyntaxType GetBasicTransferSyntaxType() const override;
    const RWCString& GetUID() const override;
    // Each call makes a new reader, which the caller has to delete.
    InputTransferSyntax* CreateInputTransferSyntax(InputStream* stream) const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream& stream) const override;
    OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const override;
};
