#include "launchers/discstart/ViewerVersion.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kPieceSize = 100; // 99 characters and the end
constexpr const char* kKey = "product.version=";

// A decimal number as the C library's atoi reads it (blanks, one sign, digits up to the first other
// character; none gives 0), held within 32 bits.
std::int32_t NumberOf(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

bool ViewerVersion::read(const std::string& file) {
    FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr)
        return false;
    char piece[kPieceSize];
    bool readable = false;
    while (std::fgets(piece, sizeof piece, in) != nullptr) {
        if (piece[0] == '\n' || piece[0] == '\r' || piece[0] == '#' || piece[0] == '\0')
            continue;
        if (strncasecmp(piece, kKey, std::strlen(kKey)) != 0)
            continue;
        // The value is split at dots; runs of dots count as one.
        int count = 0;
        char* rest = std::strchr(piece, '=') + 1;
        char* save = nullptr;
        for (char* part = strtok_r(rest, ".", &save); part != nullptr; part = strtok_r(nullptr, ".", &save)) {
            if (count < 4)
                parts[count] = NumberOf(part);
            ++count;
        }
        readable = count == 4;
        break;
    }
    std::fclose(in);
    return readable;
}

bool ViewerVersion::newerThan(const ViewerVersion& other) const {
    for (int i = 0; i < 4; ++i) {
        if (parts[i] != other.parts[i])
            return parts[i] > other.parts[i];
    }
    return false;
}
