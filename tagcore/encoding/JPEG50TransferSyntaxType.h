/*
 * Declares a lossy leaf type: it names a compression method and leaves IsLosslessCompressed at the
 * base's 0.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG baseline (process 1) (1.2.840.10008.1.2.4.50).
class TAGCORE_API JPEG50TransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEG50TransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    RWCString GetLossyImageCompressionMethod() const override;
};
