#pragma once

#include "tagcore/encoding/JPEGOutputTransferSyntax.h"

// The element writer of JPEG 2000 (1.2.840.10008.1.2.4.91): the JPEG writer, but odd fragments written
// fragment by fragment are padded with 0x00.
class TAGCORE_API JPEG2KOutputTransferSyntax : public JPEGOutputTransferSyntax {
public:
    // Borrows the stream.
    JPEG2KOutputTransferSyntax(const JPEGTransferSyntaxType& type, OutputStream& stream);
    ~JPEG2KOutputTransferSyntax() override;

    unsigned char GetPixelDataEncapsulationPadByte() const override;

protected:
    OutputTransferSyntax* Clone(OutputStream& stream) override;
};
