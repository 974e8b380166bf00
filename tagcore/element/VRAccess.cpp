/*
 * Turns the raw bytes of a borrowed element into strings, byte copies, numbers and tags. The
 * getters first pass one of two guards: strings also accept an element of length 0 without data,
 * while bytes and numbers need a data pointer and a defined length. The Read functions copy first
 * and reverse bytes only in the copy, when the order passed in by the subclass differs from the
 * host's.
 */
#include "tagcore/element/VRAccess.h"

#include <cstring>

#include "tagcore/element/VR.h"
#include "tagcore/foundation/ByteReversal.h"

namespace {

// Characters kept by the string getters: up to the last one that is neither a blank nor a 0 byte.
unsigned int KeptLength(const VR& element) {
    // Null data or an undefined length counts as 0 characters. Only the end is trimmed: "AB"
    // followed by a blank and a 0 byte gives 2, and leading blanks stay.
    const unsigned char* data = element.GetData();
    unsigned int n = data ? element.GetLength() : 0;
    if (n == VR::UndefinedLength)
        n = 0;
    while (n > 0 && (data[n - 1] == ' ' || data[n - 1] == 0))
        --n;
    return n;
}

bool HasValueOrIsEmpty(const VR* element) {
    return element && (element->GetData() || element->GetLength() == 0);
}

bool HasValue(const VR* element) {
    return element && element->GetData() && element->GetLength() != VR::UndefinedLength;
}

} // namespace

VRAccess::~VRAccess() = default;

// 0 stands for no element here; GetLength passes an undefined length on as it is.
unsigned short VRAccess::GetType() { return itsVR ? itsVR->GetTypeCode() : 0; }

unsigned int VRAccess::GetLength() { return itsVR ? itsVR->GetLength() : 0; }

int VRAccess::GetString(RWCString& value) {
    if (!HasValueOrIsEmpty(itsVR))
        return 0;
    value = RWCString(reinterpret_cast<const char*>(itsVR->GetData()), KeptLength(*itsVR));
    return 1;
}

int VRAccess::GetString(char* buffer, unsigned int size) {
    if (!buffer || !HasValueOrIsEmpty(itsVR))
        return 0;
    unsigned int kept = KeptLength(*itsVR);
    // The terminator needs room too, so 4 kept characters need a size of 5. The sum is 64-bit so
    // that adding 1 cannot wrap to 0.
    if (static_cast<unsigned long long>(kept) + 1 > size)
        return 0;
    // With nothing kept the data pointer may be null, which memcpy must not get.
    if (kept)
        std::memcpy(buffer, itsVR->GetData(), kept);
    buffer[kept] = '\0';
    return 1;
}

int VRAccess::GetStringCopy(char*& value) {
    if (!HasValueOrIsEmpty(itsVR))
        return 0;
    unsigned int kept = KeptLength(*itsVR);
    char* copy = new char[kept + 1ull];
    if (kept)
        std::memcpy(copy, itsVR->GetData(), kept);
    copy[kept] = '\0';
    value = copy;
    return 1;
}

int VRAccess::GetBytes(unsigned char* buffer, unsigned int size) {
    // Padding is copied as well and no terminator is added.
    if (!buffer || !HasValue(itsVR) || size < itsVR->GetLength())
        return 0;
    std::memcpy(buffer, itsVR->GetData(), itsVR->GetLength());
    return 1;
}

int VRAccess::GetBytesCopy(unsigned char*& value) {
    if (!HasValue(itsVR))
        return 0;
    unsigned char* copy = new unsigned char[itsVR->GetLength()];
    std::memcpy(copy, itsVR->GetData(), itsVR->GetLength());
    value = copy;
    return 1;
}

int VRAccess::ReadSingle(void* value, unsigned int width, TCEndian::EndianType order) const {
    // The length must match exactly, so two 16-bit values fail here and need the array form. A
    // width above 8 would overrun the local buffer.
    if (!HasValue(itsVR) || itsVR->GetLength() != width)
        return 0;
    unsigned char bytes[8];
    std::memcpy(bytes, itsVR->GetData(), width);
    if (order != TCEndian::itsNativeEndian)
        ReverseNumbers(bytes, 1, width);
    std::memcpy(value, bytes, width);
    return 1;
}

int VRAccess::ReadArray(void* values, unsigned int capacity, unsigned int width, TCEndian::EndianType order) const {
    if (!values || !HasValue(itsVR) || capacity < itsVR->GetLength())
        return 0;
    // Bytes after the last whole number are dropped: length 10 at width 4 copies 8 bytes, yet the
    // capacity must still be 10.
    unsigned int count = itsVR->GetLength() / width;
    unsigned char* out = static_cast<unsigned char*>(values);
    std::memcpy(out, itsVR->GetData(), static_cast<size_t>(count) * width);
    if (order != TCEndian::itsNativeEndian)
        ReverseNumbers(out, count, width);
    return 1;
}

int VRAccess::ReadWords(unsigned short* values, unsigned int capacity, TCEndian::EndianType order) const {
    if (!values || !HasValue(itsVR) || capacity < itsVR->GetLength())
        return 0;
    unsigned int length = itsVR->GetLength();
    unsigned char* out = reinterpret_cast<unsigned char*>(values);
    std::memcpy(out, itsVR->GetData(), length);
    // Unlike ReadArray, an odd last byte is copied too. Length 5 swaps two words and leaves the
    // fifth byte as it came.
    if (order != TCEndian::itsNativeEndian)
        ReverseNumbers(out, length / 2, 2);
    return 1;
}

int VRAccess::ReadWordsCopy(unsigned short*& values, TCEndian::EndianType order) const {
    if (!HasValue(itsVR))
        return 0;
    unsigned int length = itsVR->GetLength();
    // Rounded up to make room for an odd last byte: length 5 takes 3 words. ReadWords cannot fail
    // below, as its conditions already hold.
    unsigned short* copy = new unsigned short[(length + 1ull) / 2];
    ReadWords(copy, length, order);
    values = copy;
    return 1;
}

int VRAccess::ReadAttributeList(RWTValOrderedVector<MAttributeTag>& tags, TCEndian::EndianType order) const {
    if (!HasValue(itsVR))
        return 0;
    tags.clear();
    const unsigned char* data = itsVR->GetData();
    unsigned int pairs = itsVR->GetLength() / 4;
    for (unsigned int i = 0; i < pairs; ++i) {
        unsigned short numbers[2];
        std::memcpy(numbers, data + 4ull * i, 4);
        // Reversed as two 16-bit numbers; reversing all 4 bytes at once would also swap the two
        // halves of the tag.
        if (order != TCEndian::itsNativeEndian)
            ReverseNumbers(reinterpret_cast<unsigned char*>(numbers), 2, 2);
        tags.append(MAttributeTag(numbers[0], numbers[1]));
    }
    return 1;
}
