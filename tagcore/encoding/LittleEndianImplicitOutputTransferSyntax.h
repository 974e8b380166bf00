#pragma once

#include "tagcore/encoding/ImplicitOutputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianImplicitTransferSyntaxType.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/EndianHandlingWriter.h"

// The element writer of implicit VR little endian. Encapsulated pixel data cannot be written in it.
class TAGCORE_API LittleEndianImplicitOutputTransferSyntax : public ImplicitOutputTransferSyntax {
public:
    // Borrows the stream.
    explicit LittleEndianImplicitOutputTransferSyntax(OutputStream& stream);
    ~LittleEndianImplicitOutputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override;

    static const LittleEndianImplicitTransferSyntaxType itsTransferSyntaxType;

protected:
    EndianHandlingWriter& GetEndianHandlingWriter() override;
    OutputTransferSyntax* Clone(OutputStream& stream) override;

private:
    EndianHandlingWriter itsWriter;
};
