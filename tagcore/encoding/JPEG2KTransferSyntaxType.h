#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"

// JPEG 2000 image compression (1.2.840.10008.1.2.4.91).
class TAGCORE_API JPEG2KTransferSyntaxType : public JPEGTransferSyntaxType {
public:
    ~JPEG2KTransferSyntaxType() override;
    TransferSyntaxType* Copy() const override;
    const RWCString& GetUID() const override;
    RWCString GetLossyImageCompressionMethod() const override;
    // Writes with the JPEG 2000 writer, which pads odd fragments with 0x00.
    OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const override;
};
