/*
 * Answers 1 for lossless, as the process 14 type above it does, but under a separate UID.
 */
#include "tagcore/encoding/JPEG70TransferSyntaxType.h"

JPEG70TransferSyntaxType::~JPEG70TransferSyntaxType() = default;

TransferSyntaxType* JPEG70TransferSyntaxType::Copy() const { return new JPEG70TransferSyntaxType(*this); }
const RWCString& JPEG70TransferSyntaxType::GetUID() const { return TSJPEG70UID; }
int JPEG70TransferSyntaxType::IsLosslessCompressed() const { return 1; }
