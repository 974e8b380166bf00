#include "platform/rw/RWCString.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <strings.h>

const size_t RWCString::npos = static_cast<size_t>(-1);

RWCSubString RWCString::operator()(size_t pos, size_t len) {
    if (pos > itsData.size())
        pos = itsData.size();
    if (len > itsData.size() - pos)
        len = itsData.size() - pos;
    return RWCSubString(*this, pos, len);
}

RWCString RWCString::operator()(size_t pos, size_t len) const {
    if (pos > itsData.size())
        return RWCString();
    return RWCString(itsData.substr(pos, len));
}

size_t RWCString::index(const char* pat, size_t start, caseCompare cmp) const {
    if (!pat)
        return npos;
    if (cmp == exact) {
        size_t r = itsData.find(pat, start);
        return r == std::string::npos ? npos : r;
    }
    size_t n = std::strlen(pat);
    if (n > itsData.size())
        return npos;
    for (size_t i = start; i + n <= itsData.size(); ++i)
        if (strncasecmp(itsData.data() + i, pat, n) == 0)
            return i;
    return npos;
}

size_t RWCString::rindex(const char* pat) const {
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
    for (char& c : itsData)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void RWCString::toLower() {
    for (char& c : itsData)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int RWCString::compareTo(const char* s, caseCompare cmp) const {
    const char* other = s ? s : "";
    int r = cmp == exact ? std::strcmp(data(), other) : strcasecmp(data(), other);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

unsigned RWCString::hash(caseCompare cmp) const {
    // FNV-1a over the bytes (folded to upper case when asked to ignore case).
    unsigned h = 2166136261u;
    for (unsigned char c : itsData) {
        if (cmp == ignoreCase)
            c = static_cast<unsigned char>(std::toupper(c));
        h = (h ^ c) * 16777619u;
    }
    return h;
}

std::istream& RWCString::readLine(std::istream& in, bool skipWhite) {
    if (skipWhite)
        in >> std::ws;
    std::getline(in, itsData);
    return in;
}

std::ostream& operator<<(std::ostream& out, const RWCString& s) { return out.write(s.data(), s.length()); }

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
