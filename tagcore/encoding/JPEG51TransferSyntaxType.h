/*
 * Declares a lossy leaf type with its own UID and method name, while element reading and writing
 * are inherited.
 */
#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG extended (processes 2 and 4) (1.2.840.10008.1.2.4.51).
class TAGCORE_API JPEG51TransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEG51TransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    RWCString GetLossyImageCompressionMethod() const override;
};
