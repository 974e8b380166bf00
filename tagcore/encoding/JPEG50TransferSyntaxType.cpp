/*
 * Supplies the UID and the lossy method name; the lossless answer of 0 and both stream factories
 * come from the base.
 */
#include "tagcore/encoding/JPEG50TransferSyntaxType.h"

JPEG50TransferSyntaxType::~JPEG50TransferSyntaxType() = default;

TransferSyntaxType* JPEG50TransferSyntaxType::Copy() const { return new JPEG50TransferSyntaxType(*this); }
const RWCString& JPEG50TransferSyntaxType::GetUID() const { return TSJPEG50UID; }
RWCString JPEG50TransferSyntaxType::GetLossyImageCompressionMethod() const { return RWCString("ISO_10918_1"); }
