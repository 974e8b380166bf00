/*
 * Declares the lossy one of the two JPEG-LS types, which overrides the method name, not the
 * lossless flag.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG-LS near-lossless (1.2.840.10008.1.2.4.81).
class TAGCORE_API JPEGNLSTransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEGNLSTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    RWCString GetLossyImageCompressionMethod() const override;
};
