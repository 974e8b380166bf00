/*
 * Stores a short name in a fixed, zero-filled array together with its length. Both Set overloads
 * and Read end in Assign, which cuts the text and turns an empty one into a blank, so only default
 * construction, or copying such an object, gives length 0.
 */
#include "tagcore/network/ImplementationVersionName.h"

#include <algorithm>
#include <cstring>

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

ImplementationVersionName::ImplementationVersionName() : itsLength(0) {
    std::memset(itsName, 0, sizeof itsName);
}

ImplementationVersionName::ImplementationVersionName(const char* name) : ImplementationVersionName() {
    Set(name);
}

// Text beyond 16 characters is dropped: 20 characters are stored as the first 16 with length 16,
// and the 17th byte stays NUL so that the array remains a C string.
void ImplementationVersionName::Assign(const char* text, size_t length) {
    std::memset(itsName, 0, sizeof itsName);
    if (!text || length == 0) {
        itsName[0] = ' ';
        itsLength = 1;
        return;
    }
    length = std::min<size_t>(length, 16);
    std::memcpy(itsName, text, length);
    itsLength = static_cast<unsigned>(length);
}

void ImplementationVersionName::Set(const char* name) {
    // strnlen looks at no more than 16 characters, so a longer text need not be measured to its
    // end.
    Assign(name, name ? strnlen(name, 16) : 0);
}

void ImplementationVersionName::Set(const RWCString& name) {
    Assign(name.data(), name.length());
}

int ImplementationVersionName::operator==(const ImplementationVersionName& other) const {
    return itsLength == other.itsLength && itsLength <= 16 &&
           std::memcmp(itsName, other.itsName, itsLength) == 0;
}

int ImplementationVersionName::operator==(const char* name) const {
    // The temporary goes through Set, so comparing with "" or null matches a stored single blank,
    // not a name of length 0.
    return *this == ImplementationVersionName(name);
}

int ImplementationVersionName::Read(PDUInputStream& stream, unsigned n) {
    if (n > 16)
        PDUCodec::Fail("ImplementationVersionName::Read: invalid item length", TCItemLengthMismatch);
    // One byte more than the longest field and zeroed, so even 16 bytes read are followed by a
    // NUL. With n of 0 nothing is read and the name becomes one blank.
    char field[17] = {};
    if (n != 0 && stream.Read(reinterpret_cast<unsigned char*>(field), n) != n) {
        Set("");
        PDUCodec::Fail("ImplementationVersionName::Read: EOF while reading item", TCEndOfFile);
    }
    Set(field);
    return 1;
}

int ImplementationVersionName::Write(PDUOutputStream& stream) const {
    if (itsLength != 0)
        stream.Write(reinterpret_cast<const unsigned char*>(itsName), std::min(itsLength, 16u));
    return 1;
}
