/*
 * Declares a byte string over std::string, with a writable substring view and the usual operators.
 * Calling a non-const string with a position and length gives a view, and assigning to that view
 * edits the owner in place; on a const string the same call gives a copy. Null char pointers are
 * generally taken as empty text. Single-character access is unchecked, and the editing methods
 * return the string itself so that calls can be chained.
 */
#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>

// Named here because the string's members mention the view before its class is complete.
class RWCSubString;

// A byte string, compared and hashed byte by byte (case-sensitive unless asked otherwise).
// Positions and lengths are size_t; RW_NPOS marks "not found".
class RWCString {
public:
    enum caseCompare { exact, ignoreCase };
    // Bit flags: both is leading | trailing, so strip() can test each side with &.
    enum stripType { leading = 0x1, trailing = 0x2, both = 0x3 };

    RWCString() = default;
    // Implicit, so a literal or a null pointer can be passed where a string is expected; null
    // gives the empty string.
    RWCString(const char* s) : itsData(s ? s : "") {}
    // Takes exactly n bytes, embedded NULs included. With a null pointer n is ignored.
    RWCString(const char* s, size_t n) : itsData(s ? std::string(s, n) : std::string()) {}
    RWCString(char c) : itsData(1, c) {}
    RWCString(char c, size_t n) : itsData(n, c) {}
    RWCString(const std::string& s) : itsData(s) {}
    RWCString(std::string&& s) : itsData(std::move(s)) {}
    RWCString(const RWCSubString& sub);
    RWCString(const RWCString&) = default;
    RWCString(RWCString&&) noexcept = default;
    RWCString& operator=(const RWCString&) = default;
    RWCString& operator=(RWCString&&) noexcept = default;
    RWCString& operator=(const char* s) {
        itsData = s ? s : "";
        return *this;
    }
    RWCString& operator=(const std::string& s) {
        itsData = s;
        return *this;
    }

    // The pointer ends in a NUL and stays valid only until the string is changed or destroyed.
    const char* data() const { return itsData.c_str(); }
    // Lets a string be passed to C functions, which see it only up to its first embedded NUL.
    operator const char*() const { return itsData.c_str(); }
    size_t length() const { return itsData.size(); }
    // True for an empty string; there is no separate null state.
    bool isNull() const { return itsData.empty(); }
    size_t capacity() const { return itsData.capacity(); }
    // n is a request: the value returned is the real capacity, which may be larger.
    size_t capacity(size_t n) {
        itsData.reserve(n);
        return itsData.capacity();
    }
    void reserve(size_t n) { itsData.reserve(n); }
    const std::string& std() const { return itsData; }
    // Gives direct write access to the stored text; the stream extraction operator reads into it.
    std::string& std() { return itsData; }

    // No range check is made. Index length() refers to the closing NUL, which must not be
    // overwritten with another value.
    char& operator[](size_t i) { return itsData[i]; }
    char operator[](size_t i) const { return itsData[i]; }
    char& operator()(size_t i) { return itsData[i]; }
    char operator()(size_t i) const { return itsData[i]; }
    // Substring of len bytes from pos, clamped to the string.
    RWCSubString operator()(size_t pos, size_t len);
    // Copies the bytes, so the result doesn't depend on this string afterwards.
    RWCString operator()(size_t pos, size_t len) const;

    RWCString& append(const char* s) {
        if (s)
            itsData.append(s);
        return *this;
    }
    RWCString& append(const char* s, size_t n) {
        if (s)
            itsData.append(s, n);
        return *this;
    }
    RWCString& append(const RWCString& s) {
        itsData.append(s.itsData);
        return *this;
    }
    RWCString& append(char c, size_t n = 1) {
        itsData.append(n, c);
        return *this;
    }
    RWCString& prepend(const char* s) {
        if (s)
            itsData.insert(0, s);
        return *this;
    }
    RWCString& prepend(const RWCString& s) {
        itsData.insert(0, s.itsData);
        return *this;
    }
    RWCString& prepend(char c, size_t n = 1) {
        itsData.insert(0, n, c);
        return *this;
    }
    // std::string throws std::out_of_range when pos is past the end; pos equal to the length
    // appends.
    RWCString& insert(size_t pos, const char* s) {
        itsData.insert(pos, s ? s : "");
        return *this;
    }
    RWCString& insert(size_t pos, const RWCString& s) {
        itsData.insert(pos, s.itsData);
        return *this;
    }
    // Cuts everything from pos on. A position at or past the end changes nothing, unlike insert(),
    // which throws past the end.
    RWCString& remove(size_t pos) {
        if (pos < itsData.size())
            itsData.erase(pos);
        return *this;
    }
    // A count that reaches past the end is cut to what is there.
    RWCString& remove(size_t pos, size_t n) {
        if (pos < itsData.size())
            itsData.erase(pos, n);
        return *this;
    }
    // Null text deletes the range. A position past the end throws, while n is cut to the bytes
    // available: replacing (1, 9) in "abc" with "X" gives "aX".
    RWCString& replace(size_t pos, size_t n, const char* s) {
        itsData.replace(pos, n, s ? s : "");
        return *this;
    }
    RWCString& replace(size_t pos, size_t n, const RWCString& s) {
        itsData.replace(pos, n, s.itsData);
        return *this;
    }
    // Growing pads with spaces, not NULs: "ab" resized to 4 ends in two blanks.
    void resize(size_t n) { itsData.resize(n, ' '); }
    RWCString& operator+=(const char* s) { return append(s); }
    RWCString& operator+=(const RWCString& s) { return append(s); }
    RWCString& operator+=(char c) { return append(c); }

    size_t index(const char* pat, size_t start = 0, caseCompare cmp = exact) const;
    // Passes only the pointer on, so the pattern ends at its first NUL; the overload with
    // patLength searches for a given number of bytes.
    size_t index(const RWCString& pat, size_t start = 0, caseCompare cmp = exact) const {
        return index(pat.data(), start, cmp);
    }
    size_t index(char c, size_t start = 0) const {
        size_t r = itsData.find(c, start);
        return r == std::string::npos ? npos : r;
    }
    // No argument has a default, so a call with three arguments always means pattern, start and
    // comparison.
    size_t index(const char* pat, size_t patLength, size_t start, caseCompare cmp) const;
    size_t rindex(const char* pat) const;
    size_t rindex(char c) const { return last(c); }
    size_t first(char c) const { return index(c); }
    size_t first(const char* chars) const;
    size_t last(char c) const {
        size_t r = itsData.rfind(c);
        return r == std::string::npos ? npos : r;
    }
    // An empty pattern is contained in any string, since it is found at 0; a null one never is.
    bool contains(const char* pat, caseCompare cmp = exact) const { return index(pat, 0, cmp) != npos; }
    bool contains(const RWCString& pat, caseCompare cmp = exact) const { return index(pat, 0, cmp) != npos; }
    size_t occurrencesOf(char c) const;
    // True when every byte is below 0x80.
    bool isAscii() const;

    // Without arguments only blanks at the end are removed.
    RWCString strip(stripType s = trailing, char c = ' ') const;
    void toUpper();
    void toLower();

    int compareTo(const char* s, caseCompare cmp = exact) const;
    // Uses the stored length, so bytes after an embedded NUL take part; the overload for a char
    // pointer stops at the first NUL of its argument.
    int compareTo(const RWCString& s, caseCompare cmp = exact) const { return compareBytes(s.data(), s.length(), cmp); }

    unsigned hash(caseCompare cmp = exact) const;
    static unsigned hash(const RWCString& s) { return s.hash(); }

    // Reads up to the next '\n' (dropped) into the string; false at end of input with nothing read.
    std::istream& readLine(std::istream& in, bool skipWhite = true);
    // Reads up to the next delimiter (dropped) into the string.
    std::istream& readToDelim(std::istream& in, char delim = '\n');
    // Reads the rest of the stream into the string.
    std::istream& readFile(std::istream& in);

    // Search results are compared with this value, so the methods translate std::string::npos to
    // it.
    static constexpr size_t npos = RW_NPOS;

private:
    int compareBytes(const char* other, size_t n, caseCompare cmp) const;

    std::string itsData;
};

// A writable view of part of a string; assigning to it replaces that part.
class RWCSubString {
public:
    // Keeps a pointer, so the owner must outlive the view. Position and length are fixed here and
    // don't follow later changes to the owner.
    RWCSubString(RWCString& owner, size_t pos, size_t len) : itsOwner(&owner), itsPos(pos), itsLen(len) {}
    // The new text may have another length: on "abcdef", assigning "XYZ" to (1, 2) gives
    // "aXYZdef".
    RWCSubString& operator=(const char* s) {
        itsOwner->replace(itsPos, itsLen, s);
        return *this;
    }
    RWCSubString& operator=(const RWCString& s) {
        itsOwner->replace(itsPos, itsLen, s);
        return *this;
    }
    size_t start() const { return itsPos; }
    size_t length() const { return itsLen; }
    bool isNull() const { return itsLen == 0; }
    // Points into the owner's text, with no NUL after the viewed part, so it must be used together
    // with length().
    const char* data() const { return itsOwner->data() + itsPos; }

private:
    RWCString* itsOwner;
    size_t itsPos;
    size_t itsLen;
};

// Defined here because it needs the complete view class. It copies by length, so NULs inside the
// view are kept.
inline RWCString::RWCString(const RWCSubString& sub) : itsData(sub.data(), sub.length()) {}

inline bool operator==(const RWCString& a, const RWCString& b) { return a.std() == b.std(); }
// A null pointer equals the empty string.
inline bool operator==(const RWCString& a, const char* b) { return a.std() == (b ? b : ""); }
inline bool operator==(const char* a, const RWCString& b) { return b == a; }
inline bool operator!=(const RWCString& a, const RWCString& b) { return !(a == b); }
inline bool operator!=(const RWCString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const RWCString& b) { return !(b == a); }
// std::string orders by unsigned byte values and then by length, the same order as an exact
// compareTo().
inline bool operator<(const RWCString& a, const RWCString& b) { return a.std() < b.std(); }
inline bool operator>(const RWCString& a, const RWCString& b) { return b < a; }
inline bool operator<=(const RWCString& a, const RWCString& b) { return !(b < a); }
inline bool operator>=(const RWCString& a, const RWCString& b) { return !(a < b); }

inline RWCString operator+(const RWCString& a, const RWCString& b) { return RWCString(a.std() + b.std()); }
inline RWCString operator+(const RWCString& a, const char* b) { return RWCString(a.std() + (b ? b : "")); }
// One operand must be a std::string for + to join text, which is why b is unwrapped and a stays a
// pointer.
inline RWCString operator+(const char* a, const RWCString& b) { return RWCString((a ? a : "") + b.std()); }
inline RWCString operator+(const RWCString& a, char b) { return RWCString(a.std() + b); }

std::ostream& operator<<(std::ostream& out, const RWCString& s);
std::istream& operator>>(std::istream& in, RWCString& s);

RWCString toUpper(const RWCString& s);
RWCString toLower(const RWCString& s);

// Lets the string be a key in unordered containers. Like operator== it covers the whole text and
// respects case; its values are unrelated to those of RWCString::hash().
template <> struct std::hash<RWCString> {
    size_t operator()(const RWCString& s) const noexcept { return std::hash<std::string>()(s.std()); }
};
