/*
 * Identifies this syntax by its UID and answers 1 for lossless; stream handling is the JPEG
 * base's.
 */
#include "tagcore/encoding/JPEGLSTransferSyntaxType.h"

JPEGLSTransferSyntaxType::~JPEGLSTransferSyntaxType() = default;

TransferSyntaxType* JPEGLSTransferSyntaxType::Copy() const { return new JPEGLSTransferSyntaxType(*this); }
const RWCString& JPEGLSTransferSyntaxType::GetUID() const { return TSJPEGLSUID; }
int JPEGLSTransferSyntaxType::IsLosslessCompressed() const { return 1; }
