/*
 * Looks a product code up in a text file by scanning it from the start. state() cuts the stream
 * into lines of bounded length and hands them to StateOfLine, which compares the code and then
 * parses the number; the first line that passes both ends the search. A line with the right code
 * but a malformed number is passed over, so a later line may still answer.
 */
#include "platform/os/InstalledProducts.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Lines longer than this are no product line.
constexpr std::size_t kLineLimit = 1024;
// More lines than this are not read.
constexpr int kLinesLimit = 100000;

bool SameCode(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative values other than EOF,
        // which a plain char may hold.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The state of a line "code state" when its code is the one asked for.
bool StateOfLine(std::string_view line, std::string_view productCode, int& state) {
    std::size_t at = 0;
    while (at < line.size() && Blank(line[at]))
        ++at;
    std::size_t end = at;
    while (end < line.size() && !Blank(line[end]))
        ++end;
    if (!SameCode(line.substr(at, end - at), productCode))
        return false;
    at = end;
    while (at < line.size() && Blank(line[at]))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '-' || line[at] == '+'))
        negative = line[at++] == '-';
    long value = 0;
    std::size_t digits = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
        value = value * 10 + (line[at] - '0');
        // Checked after each digit, so value cannot overflow and the result fits an int: 1000000
        // passes, 1000001 does not.
        if (value > 1000000)
            return false;
    }
    while (at < line.size() && Blank(line[at]))
        ++at;
    if (digits == 0 || at != line.size())
        return false;
    state = static_cast<int>(negative ? -value : value);
    return true;
}

} // namespace

int InstalledProducts::state(std::string_view productCode) {
    const char* file = std::getenv("QN_INSTALLED_PRODUCTS");
    if (file == nullptr || productCode.empty())
        return kUnknown;
    std::ifstream in(file);
    std::string line;
    for (int lines = 0; lines < kLinesLimit && in; ++lines) {
        line.clear();
        // One line, of which at most kLineLimit + 1 characters are kept.
        int c;
        // Characters past the limit are read but dropped, so the next round begins at a real line
        // start. A kept length of 1025 marks the line as too long.
        while ((c = in.get()) != std::char_traits<char>::eof() && c != '\n') {
            if (line.size() <= kLineLimit)
                line += static_cast<char>(c);
        }
        int found = kUnknown;
        if (line.size() <= kLineLimit && StateOfLine(line, productCode, found))
            return found;
        // Tested after the parse, so a last line without a line break still counts.
        if (c == std::char_traits<char>::eof())
            break;
    }
    return kUnknown;
}
