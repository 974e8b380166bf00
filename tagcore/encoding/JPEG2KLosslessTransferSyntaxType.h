/*
 * Declares a leaf type that overrides copying, the UID and the lossless flag; reader and writer
 * creation stay with the base.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG 2000 image compression, lossless only (1.2.840.10008.1.2.4.90).
class TAGCORE_API JPEG2KLosslessTransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEG2KLosslessTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    int IsLosslessCompressed() const override;
};
