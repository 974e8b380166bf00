#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class VR;

// A sink of elements.
class TAGCORE_API VROutputStream {
public:
    virtual ~VROutputStream();
    // Writes the element and deletes it, also when writing throws.
    virtual void SaveVR(VR* element) = 0;
    virtual void SaveVR(VR& element) = 0;
};
