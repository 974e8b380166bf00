/*
 * Adds its own UID and a lossless answer of 1 to the JPEG base, whose reader and 0xFF-padding
 * writer it keeps.
 */
#include "tagcore/encoding/JPEG2KLosslessTransferSyntaxType.h"

JPEG2KLosslessTransferSyntaxType::~JPEG2KLosslessTransferSyntaxType() = default;

TransferSyntaxType* JPEG2KLosslessTransferSyntaxType::Copy() const { return new JPEG2KLosslessTransferSyntaxType(*this); }
const RWCString& JPEG2KLosslessTransferSyntaxType::GetUID() const { return TSJPEG2KLosslessUID; }
int JPEG2KLosslessTransferSyntaxType::IsLosslessCompressed() const { return 1; }
