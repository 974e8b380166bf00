/*
 * Names ISO_14495_1 as its lossy method and, unlike the lossless JPEG-LS type, keeps the base's
 * lossless answer of 0.
 */
#include "tagcore/encoding/JPEGNLSTransferSyntaxType.h"

JPEGNLSTransferSyntaxType::~JPEGNLSTransferSyntaxType() = default;

TransferSyntaxType* JPEGNLSTransferSyntaxType::Copy() const { return new JPEGNLSTransferSyntaxType(*this); }
const RWCString& JPEGNLSTransferSyntaxType::GetUID() const { return TSJPEGNLSUID; }
RWCString JPEGNLSTransferSyntaxType::GetLossyImageCompressionMethod() const { return RWCString("ISO_14495_1"); }
