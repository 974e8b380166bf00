#pragma once

#include "tagcore/encoding/ExplicitOutputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/EndianHandlingWriter.h"

// The element writer of explicit VR little endian; the writers of the compressed syntaxes build on it.
class TAGCORE_API LittleEndianExplicitOutputTransferSyntax : public ExplicitOutputTransferSyntax {
public:
    // Borrows the stream.
    explicit LittleEndianExplicitOutputTransferSyntax(OutputStream& stream);
    ~LittleEndianExplicitOutputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override;

    // The byte that pads an odd fragment written fragment by fragment.
    virtual unsigned char GetPixelDataEncapsulationPadByte() const;

    static const LittleEndianExplicitTransferSyntaxType itsTransferSyntaxType;

protected:
    EndianHandlingWriter& GetEndianHandlingWriter() override;
    OutputTransferSyntax* Clone(OutputStream& stream) override;

private:
    EndianHandlingWriter itsWriter;
};
