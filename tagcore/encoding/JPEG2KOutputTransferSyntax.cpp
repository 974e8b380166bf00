/*
 * Changes two things in the JPEG writer: the pad byte and the class that Clone creates.
 */
#include "tagcore/encoding/JPEG2KOutputTransferSyntax.h"

JPEG2KOutputTransferSyntax::JPEG2KOutputTransferSyntax(const JPEGTransferSyntaxType& type, OutputStream& stream)
    : JPEGOutputTransferSyntax(type, stream) {}

JPEG2KOutputTransferSyntax::~JPEG2KOutputTransferSyntax() = default;

unsigned char JPEG2KOutputTransferSyntax::GetPixelDataEncapsulationPadByte() const { return 0x00; }

// Without this override, sequence items would be written by the base writer and padded with 0xFF.
OutputTransferSyntax* JPEG2KOutputTransferSyntax::Clone(OutputStream& stream) {
    return new JPEG2KOutputTransferSyntax(GetType(), stream);
}
