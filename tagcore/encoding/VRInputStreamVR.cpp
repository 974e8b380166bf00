/*
 * Presents one sequence item as an element that passes reads and pushbacks on to the item's
 * reader. Two pointers keep reading apart from ownership: itsSource is where elements come from
 * and turns null at the end of the item, while itsOwnedSource is set only if the reader was handed
 * over and is what the destructor deletes.
 */
#include "tagcore/encoding/VRInputStreamVR.h"

#include "tagcore/foundation/StreamIOException.h"

VRInputStreamVR::VRInputStreamVR(VRInputStream& source, unsigned int length, TCEndian::EndianType endian,
                                 MemoryAllocater& allocater)
    : VR(0xFFFE, 0xE000, endian, allocater), itsSource(&source), itsOwnedSource(nullptr) {
    SetLength(length);
}

VRInputStreamVR::VRInputStreamVR(VRInputStream* source, unsigned int length, TCEndian::EndianType endian,
                                 MemoryAllocater& allocater)
    : VR(0xFFFE, 0xE000, endian, allocater), itsSource(source), itsOwnedSource(source) {
    SetLength(length);
}

// The copy borrows the reader, so it must not be used after an original that owns that reader is
// gone.
VRInputStreamVR::VRInputStreamVR(const VRInputStreamVR& other)
    : VR(other), VRInputStream(other), itsSource(other.itsSource), itsOwnedSource(nullptr) {}

VRInputStreamVR& VRInputStreamVR::operator=(const VRInputStreamVR& other) {
    if (this == &other)
        return *this;
    VR::operator=(other);
    delete itsOwnedSource;
    itsOwnedSource = nullptr;
    itsSource = other.itsSource;
    return *this;
}

VRInputStreamVR::~VRInputStreamVR() { delete itsOwnedSource; }

void VRInputStreamVR::RefuseOutsideSequence() {
    throw StreamIOException("DICOMObject::Push(VR*): sequence item outside a sequence", TCInvalidDelimiter, 0);
}

VR* VRInputStreamVR::Copy() const { return new VRInputStreamVR(*this); }
int VRInputStreamVR::IsEmpty() const { return itsSource ? 0 : 1; }
int VRInputStreamVR::IsStreamBuffered() const { return 1; }
VRInputStreamVR* VRInputStreamVR::GetAsVRInputStreamVR() { return this; }

VR* VRInputStreamVR::NextVR() {
    if (!itsSource)
        return nullptr;
    VR* element = itsSource->NextVR();
    // Dropping the pointer makes the end final: IsEmpty turns 1, later calls return null and
    // Pushback throws. Until null has been returned once, HasMoreData stays 1 even after the last
    // element.
    if (!element)
        itsSource = nullptr; // an owned reader stays until the element goes
    return element;
}

void VRInputStreamVR::Pushback(VR* element) {
    if (!itsSource)
        throw StreamIOException("VRInputStreamVR::Pushback(VR*): unable to do pushback", TCInternalError, 0);
    itsSource->Pushback(element);
}
