#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class VR;

// A source of elements: the element readers, and the items of a sequence still in the stream.
class TAGCORE_API VRInputStream {
public:
    virtual ~VRInputStream();
    // The next element of the current level, owned by the caller; null when the level has no more.
    virtual VR* NextVR() = 0;
    // Hands an element back: the next NextVR returns it first. The source owns it meanwhile.
    virtual void Pushback(VR* element) = 0;
};
