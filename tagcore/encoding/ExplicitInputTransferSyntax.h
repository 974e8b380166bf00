#pragma once

#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/foundation/TagcoreApi.h"

// The element reader of the explicit VR syntaxes. Sequences, items and pixel data come back as elements
// whose content is still in the stream (see VRInputStream); everything else with its value read.
class TAGCORE_API ExplicitInputTransferSyntax : public InputTransferSyntax {
public:
    explicit ExplicitInputTransferSyntax(InputStream& stream);
    ~ExplicitInputTransferSyntax() override;

    VR* NextVR() override;
    // Holds one element; a second without a NextVR between throws (the element stays the caller's).
    void Pushback(VR* element) override;

private:
};
