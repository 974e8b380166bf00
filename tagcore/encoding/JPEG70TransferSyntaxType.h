/*
 * Declares a separate class for selection value 1, so that Copy and GetUID keep it apart from the
 * general process 14 type.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG lossless, first-order prediction (process 14, selection value 1) (1.2.840.10008.1.2.4.70).
class TAGCORE_API JPEG70TransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEG70TransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    int IsLosslessCompressed() const override;
};
