/*
 * Supplies the UID, lossy method name and writer of a syntax that keeps the base's lossless answer
 * of 0.
 */
#include "tagcore/encoding/JPEG2KTransferSyntaxType.h"

#include "tagcore/encoding/JPEG2KOutputTransferSyntax.h"

JPEG2KTransferSyntaxType::~JPEG2KTransferSyntaxType() = default;

TransferSyntaxType* JPEG2KTransferSyntaxType::Copy() const { return new JPEG2KTransferSyntaxType(*this); }
const RWCString& JPEG2KTransferSyntaxType::GetUID() const { return TSJPEG2KUID; }
RWCString JPEG2KTransferSyntaxType::GetLossyImageCompressionMethod() const { return RWCString("ISO_15444_1"); }

// The writer keeps a reference to this type, so the type must outlive it.
OutputTransferSyntax* JPEG2KTransferSyntaxType::CreateOutputTransferSyntax(OutputStream& stream) const {
    return new JPEG2KOutputTransferSyntax(*this, stream);
}
