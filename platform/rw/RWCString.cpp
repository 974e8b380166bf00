/*
 * Implements searching, comparing, case folding, hashing and stream input for a byte string held
 * in a std::string. Lengths come from the stored size, so embedded NULs count as data in most
 * operations, while a plain char pointer is measured up to its first NUL. Searches turn the
 * library's npos into the class's own. Case folding goes through the C library and follows its
 * current locale.
 */
#include "platform/rw/RWCString.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <strings.h>

// The position is clamped before the length, so the subtraction can't wrap. On "hello", (3, 10)
// becomes a view of 2 bytes at 3.
RWCSubString RWCString::operator()(size_t pos, size_t len) {
    if (pos > itsData.size())
        pos = itsData.size();
    if (len > itsData.size() - pos)
        len = itsData.size() - pos;
    return RWCSubString(*this, pos, len);
}

RWCString RWCString::operator()(size_t pos, size_t len) const {
    // substr() throws for a position past the end, so that case returns an empty string instead.
    // It shortens a length that is too large by itself.
    if (pos > itsData.size())
        return RWCString();
    return RWCString(itsData.substr(pos, len));
}

size_t RWCString::index(const char* pat, size_t start, caseCompare cmp) const {
    if (!pat)
        return npos;
    return index(pat, std::strlen(pat), start, cmp);
}

size_t RWCString::index(const char* pat, size_t patLength, size_t start, caseCompare cmp) const {
    // start is checked first so that size() - start can't wrap. An empty pattern passes and is
    // found at start itself.
    if (!pat || start > itsData.size() || patLength > itsData.size() - start)
        return npos;
    if (cmp == exact) {
        size_t r = itsData.find(pat, start, patLength);
        return r == std::string::npos ? npos : r;
    }
    for (size_t i = start; i + patLength <= itsData.size(); ++i)
        if (strncasecmp(itsData.data() + i, pat, patLength) == 0)
            return i;
    return npos;
}

size_t RWCString::rindex(const char* pat) const {
    // A null pattern counts as empty, and rfind() finds an empty pattern at the very end, so the
    // result is then the length.
    size_t r = itsData.rfind(pat ? pat : "");
    return r == std::string::npos ? npos : r;
}

size_t RWCString::first(const char* chars) const {
    size_t r = itsData.find_first_of(chars ? chars : "");
    return r == std::string::npos ? npos : r;
}

size_t RWCString::occurrencesOf(char c) const {
    size_t n = 0;
    for (char x : itsData)
        n += (x == c);
    return n;
}

// The two flags are tested as bits, so both runs the two loops. A string made up only of c ends
// with b == e and gives an empty result.
RWCString RWCString::strip(stripType s, char c) const {
    size_t b = 0, e = itsData.size();
    if (s & leading)
        while (b < e && itsData[b] == c)
            ++b;
    if (s & trailing)
        while (e > b && itsData[e - 1] == c)
            --e;
    return RWCString(itsData.substr(b, e - b));
}

void RWCString::toUpper() {
    // The cast to unsigned char is needed because toupper() is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : itsData)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void RWCString::toLower() {
    for (char& c : itsData)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int RWCString::compareTo(const char* s, caseCompare cmp) const {
    const char* other = s ? s : "";
    return compareBytes(other, std::strlen(other), cmp);
}

// Byte-wise over both strings (embedded NULs included); -1, 0 or 1.
int RWCString::compareBytes(const char* other, size_t n, caseCompare cmp) const {
    size_t common = itsData.size() < n ? itsData.size() : n;
    for (size_t i = 0; i < common; ++i) {
        // Bytes are compared as unsigned, so those from 0x80 up sort after ASCII even where char
        // is signed.
        int a = static_cast<unsigned char>(itsData[i]);
        int b = static_cast<unsigned char>(other[i]);
        if (cmp == ignoreCase) {
            a = std::tolower(a);
            b = std::tolower(b);
        }
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With equal common parts the shorter string sorts first: "ab" against "abc" gives -1.
    if (itsData.size() == n)
        return 0;
    return itsData.size() < n ? -1 : 1;
}

bool RWCString::isAscii() const {
    for (unsigned char c : itsData)
        if (c >= 0x80)
            return false;
    return true;
}

unsigned RWCString::hash(caseCompare cmp) const {
    // FNV-1a over the bytes (folded to upper case when asked to ignore case).
    unsigned h = 2166136261u;
    for (unsigned char c : itsData) {
        // Folding makes "Key" and "KEY" hash alike, as a table that compares with ignoreCase
        // needs.
        if (cmp == ignoreCase)
            c = static_cast<unsigned char>(std::toupper(c));
        h = (h ^ c) * 16777619u;
    }
    return h;
}

std::istream& RWCString::readLine(std::istream& in, bool skipWhite) {
    // std::ws also eats newlines, so blank lines and leading indentation are passed over before
    // the line is read.
    if (skipWhite)
        in >> std::ws;
    std::getline(in, itsData);
    return in;
}

std::istream& RWCString::readToDelim(std::istream& in, char delim) {
    std::getline(in, itsData, delim);
    return in;
}

std::istream& RWCString::readFile(std::istream& in) {
    itsData.clear();
    char buf[8192];
    // A short last block fails the read but still has a count, so it is kept: 10000 bytes arrive
    // as 8192 and then 1808. The stream is left in a failed state at the end.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        itsData.append(buf, static_cast<size_t>(in.gcount()));
    return in;
}

std::ostream& operator<<(std::ostream& out, const RWCString& s) { return out.write(s.data(), s.length()); }

// Reads one word delimited by whitespace, as for a std::string.
std::istream& operator>>(std::istream& in, RWCString& s) { return in >> s.std(); }

RWCString toUpper(const RWCString& s) {
    RWCString r(s);
    r.toUpper();
    return r;
}

RWCString toLower(const RWCString& s) {
    RWCString r(s);
    r.toLower();
    return r;
}
