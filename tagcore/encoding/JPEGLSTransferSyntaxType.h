/*
 * Declares the lossless one of the two JPEG-LS types, which therefore overrides the lossless flag.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG-LS lossless (1.2.840.10008.1.2.4.80).
class TAGCORE_API JPEGLSTransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEGLSTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    int IsLosslessCompressed() const override;
};
