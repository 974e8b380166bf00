#pragma once

#include "tagcore/encoding/BigEndianExplicitTransferSyntaxType.h"
#include "tagcore/encoding/ExplicitOutputTransferSyntax.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/EndianHandlingWriter.h"

// The element writer of explicit VR big endian. Encapsulated pixel data cannot be written in it.
class TAGCORE_API BigEndianExplicitOutputTransferSyntax : public ExplicitOutputTransferSyntax {
public:
    // Borrows the stream.
    explicit BigEndianExplicitOutputTransferSyntax(OutputStream& stream);
    ~BigEndianExplicitOutputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override;

    static const BigEndianExplicitTransferSyntaxType itsTransferSyntaxType;

protected:
    EndianHandlingWriter& GetEndianHandlingWriter() override;
    OutputTransferSyntax* Clone(OutputStream& stream) override;

private:
    EndianHandlingWriter itsWriter;
};
