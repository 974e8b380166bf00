#pragma once

#include <cstring>

#include "platform/rw/RWCString.h"

class MUIDDictionary;
class VR;

// What UID and ULUID share: the rules of their text and the handling of the dictionary they refer to.
// The two differ only in their size (UID: the text length rounded up to even; ULUID: the text length).
// Internal to the toolkit.
namespace UIDText {

inline bool IsUIDChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Fills value (65 bytes) from text and returns the text length (0 for an empty or refused UID).
unsigned Assign(char* value, const char* text, int length);
// Fills value from an element's value; the text length as Assign gives it (0 for no or an over-long value).
unsigned Assign(char* value, const VR& element);
// Copies the 65 bytes of another value.
void Copy(char* value, const char* other);
// Cuts the text at length (at most 64) and returns the length kept.
unsigned Cut(char* value, unsigned length);
bool Equal(const char* value, const char* text);

// The dictionary a UID refers to (dictionary) and whether it owns it (owns). A UID starts out referring
// to the process-wide default UID dictionary, owning nothing.
// Loads a dictionary of its own from the file; 0 (and no dictionary) when the file cannot be read.
int LoadDictionary(const MUIDDictionary*& dictionary, int& owns, const RWCString& fileName);
// Refers to the given dictionary without owning it; 1.
int ReferToDictionary(const MUIDDictionary*& dictionary, int& owns, const MUIDDictionary& other);
// Deletes an owned dictionary; afterwards no dictionary.
void UnsetDictionary(const MUIDDictionary*& dictionary, int& owns);

// Reads length bytes into value; false (and an empty value) when length is above 64 or fewer arrive.
template <class Stream> bool Read(char* value, Stream& stream, unsigned length) {
    std::memset(value, 0, 65);
    if (length > 64)
        return false;
    if (length != 0) {
        unsigned got = stream.Read(reinterpret_cast<unsigned char*>(value), length);
        if (got != length) {
            std::memset(value, 0, 65);
            return false;
        }
    }
    value[length] = '\0';
    return true;
}

} // namespace UIDText
