#pragma once

#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/foundation/TagcoreApi.h"

// The element reader of implicit VR: each element is typed from the data dictionary, except the attributes
// whose representation depends on the data (US or SS after the Pixel Representation read by this reader,
// OW for lookup table and curve data, OW for pixel data).
class TAGCORE_API ImplicitInputTransferSyntax : public InputTransferSyntax {
public:
    explicit ImplicitInputTransferSyntax(InputStream& stream);
    ~ImplicitInputTransferSyntax() override;

    VR* NextVR() override;
    void Pushback(VR* element) override;

    bool IsSignedPixelRepresentation() const { return itsSignedPixelRepresentation; }
    void SetSignedPixelRepresentation(bool isSigned) { itsSignedPixelRepresentation = isSigned; }

private:
    bool itsSignedPixelRepresentation;
};
