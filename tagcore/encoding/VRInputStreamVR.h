#pragma once

#include "tagcore/element/VR.h"
#include "tagcore/encoding/VRInputStream.h"
#include "tagcore/foundation/TagcoreApi.h"

// One sequence item whose elements are still in the input stream: an element (FFFE,E000) with the item's
// length as read (undefined or not) and no value, and the source of the item's elements. Its elements must
// be taken (or the item dropped) before the reader that made it is asked for more.
class TAGCORE_API VRInputStreamVR : public VR, public VRInputStream {
public:
    // Over an item reader that stays the caller's.
    VRInputStreamVR(VRInputStream& source, unsigned int length, TCEndian::EndianType endian, MemoryAllocater& allocater);
    // Over an item reader that this element takes over.
    VRInputStreamVR(VRInputStream* source, unsigned int length, TCEndian::EndianType endian, MemoryAllocater& allocater);
    // A copy reads from the same source and never owns it.
    VRInputStreamVR(const VRInputStreamVR& other);
    VRInputStreamVR& operator=(const VRInputStreamVR& other);
    ~VRInputStreamVR() override;

    VR* Copy() const override;
    int IsEmpty() const override;
    int IsStreamBuffered() const override;
    VRInputStreamVR* GetAsVRInputStreamVR() override;

    // The item's next element, owned by the caller; null at the end of the item and from then on.
    VR* NextVR() override;
    void Pushback(VR* element) override;
    int HasMoreData() const { return itsSource ? 1 : 0; }
    int IsUndefinedLength() const { return GetLength() == UndefinedLength ? 1 : 0; }

    // An item met where an element of a data set belongs fails so, whether the data set is being read
    // into an object or copied to a writer (TCInvalidDelimiter).
    [[noreturn]] static void RefuseOutsideSequence();

private:
    VRInputStream* itsSource;
    VRInputStream* itsOwnedSource;
};
