/*
 * Turns the base's lossless answer of 0 into 1 and supplies the UID that identifies this syntax.
 */
#include "tagcore/encoding/JPEG57TransferSyntaxType.h"

JPEG57TransferSyntaxType::~JPEG57TransferSyntaxType() = default;

TransferSyntaxType* JPEG57TransferSyntaxType::Copy() const { return new JPEG57TransferSyntaxType(*this); }
const RWCString& JPEG57TransferSyntaxType::GetUID() const { return TSJPEG57UID; }
int JPEG57TransferSyntaxType::IsLosslessCompressed() const { return 1; }
