/*
 * Checks and normalises UID text in a caller's 65-byte buffer, and switches the caller's
 * dictionary pointer together with its ownership flag. Assign clears the buffer before filling it,
 * so unused bytes are zero and the text is terminated. The dictionary functions all release the
 * old dictionary through UnsetDictionary first.
 */
#include "tagcore/dictionary/UIDText.h"

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/element/VR.h"

namespace UIDText {

unsigned Assign(char* value, const char* text, int length) {
    std::memset(value, 0, 65);
    if (!text || length > 64)
        return 0;
    if (length < 0) {
        // Text without a given length is cut at 64 characters, not refused.
        size_t n = strnlen(text, 64);
        std::memcpy(value, text, n);
    } else if (length > 0) {
        std::memcpy(value, text, static_cast<size_t>(length));
        // The pad byte of an odd-length element value (a NUL or a blank) is not part of the UID.
        if (!IsUIDChar(value[length - 1]))
            value[length - 1] = '\0';
    }
    // The length is measured again because the text may hold a NUL or have lost its pad byte: the
    // 8 bytes "1.2.840 " give 7. Any further trailing blanks go too; a lone blank is left for the
    // first-character test.
    size_t n = std::strlen(value);
    while (n > 1 && value[n - 1] == ' ')
        value[--n] = '\0';
    if (n > 0 && !IsUIDChar(value[0])) {
        std::memset(value, 0, 65);
        return 0;
    }
    return static_cast<unsigned>(n);
}

unsigned Assign(char* value, const VR& element) {
    unsigned length = element.GetLength();
    // Tested while still unsigned: a length of 0xFFFFFFFF cast to int would be -1 and be taken as
    // NUL-terminated text.
    if (!element.GetData() || length > 64)
        return Assign(value, nullptr, 0);
    return Assign(value, reinterpret_cast<const char*>(element.GetData()), static_cast<int>(length));
}

void Copy(char* value, const char* other) {
    if (value == other)
        return;
    std::memcpy(value, other, 65);
    value[64] = '\0';
}

unsigned Cut(char* value, unsigned length) {
    if (length > 64)
        length = 64;
    // Clears at least the last byte, even at length 64, so the text stays terminated.
    std::memset(value + length, 0, 65 - length);
    return length;
}

bool Equal(const char* value, const char* text) { return text != nullptr && std::strcmp(value, text) == 0; }

int LoadDictionary(const MUIDDictionary*& dictionary, int& owns, const RWCString& fileName) {
    UnsetDictionary(dictionary, owns);
    MUIDDictionary* own = new MUIDDictionary();
    dictionary = own;
    owns = 1;
    // The previous dictionary is already gone here, so a failed load leaves null, not the earlier
    // dictionary.
    if (!own->Load(fileName)) {
        UnsetDictionary(dictionary, owns);
        return 0;
    }
    return 1;
}

int ReferToDictionary(const MUIDDictionary*& dictionary, int& owns, const MUIDDictionary& other) {
    UnsetDictionary(dictionary, owns);
    dictionary = &other;
    return 1;
}

// Resetting both values makes a repeated call harmless, as when a destructor follows an explicit
// unset.
void UnsetDictionary(const MUIDDictionary*& dictionary, int& owns) {
    if (owns)
        delete dictionary;
    dictionary = nullptr;
    owns = 0;
}

} // namespace UIDText
