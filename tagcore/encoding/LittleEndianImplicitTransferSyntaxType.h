/*
 * Declares the implicit VR counterpart of the explicit syntax type, with the same set of overrides
 * for byte order, identity and creation.
 */
#pragma once

#include "tagcore/encoding/ImplicitTransferSyntaxType.h"

// Implicit VR little endian (1.2.840.10008.1.2), the default syntax.
class TAGCORE_API LittleEndianImplicitTransferSyntaxType : public ImplicitTransferSyntaxType {
public:
    ~LittleEndianImplicitTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    int IsLittleEndian() const override;
    TCEndian::EndianType GetEndian() const override;
    BasicTransferSyntaxType GetBasicTransferSyntaxType() const override;
    const RWCString& GetUID() const override;
    // The returned reader deletes a stream passed by pointer, but not one passed by reference.
    InputTransferSyntax* CreateInputTransferSyntax(InputStream* stream) const override;
    InputTransferSyntax* CreateInputTransferSyntax(InputStream& stream) const override;
    OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const override;
};
