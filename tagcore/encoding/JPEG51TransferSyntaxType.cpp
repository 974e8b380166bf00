/*
 * Differs from the baseline type only in its UID; both return the same lossy method name,
 * ISO_10918_1.
 */
#include "tagcore/encoding/JPEG51TransferSyntaxType.h"

JPEG51TransferSyntaxType::~JPEG51TransferSyntaxType() = default;

TransferSyntaxType* JPEG51TransferSyntaxType::Copy() const { return new JPEG51TransferSyntaxType(*this); }
const RWCString& JPEG51TransferSyntaxType::GetUID() const { return TSJPEG51UID; }
RWCString JPEG51TransferSyntaxType::GetLossyImageCompressionMethod() const { return RWCString("ISO_10918_1"); }
