/*
 * Declares a lossless leaf type; it overrides no lossy method name, since only the lossless flag
 * and identity differ here.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG lossless, non-hierarchical (process 14) (1.2.840.10008.1.2.4.57).
class TAGCORE_API JPEG57TransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEG57TransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    int IsLosslessCompressed() const override;
};
