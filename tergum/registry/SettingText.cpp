/*
 * Turns setting texts into numbers and flags by comparing ASCII characters directly, so that
 * classifying them never consults the locale. Both number conversions skip leading white space,
 * read a sign, take the longest usable prefix and ignore what follows it. The integer path
 * accumulates the digits itself; the floating-point path only finds where the number ends and
 * leaves the rounding to strtod_l. Booleans are compared as whole texts, without trimming.
 */
#include "tergum/registry/SettingText.h"

#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <string>

namespace tergum {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

int SettingText::ToInteger(std::string_view text) {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            break;
        value = value * 10 + (c - '0');
        // The cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN after the
        // negation; without the minus sign the same digits are lowered to INT_MAX below. Capping
        // after each digit also keeps the multiplication within long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturated; more digits change nothing
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double SettingText::ToDouble(std::string_view text) {
    text = SkipSpace(text);
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t numberStart = at;
    std::size_t digits = 0;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && IsDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    // A lone sign or point ends here, and so do words such as "inf" and "nan", which strtod_l
    // would accept.
    if (digits == 0)
        return 0.0;
    std::size_t end = at;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        // An exponent counts only if it has a digit: "2.5e+" is read as 2.5, while "1e3x" is read
        // as 1e3.
        if (exponent < text.size() && IsDigit(text[exponent])) {
            while (exponent < text.size() && IsDigit(text[exponent]))
                ++exponent;
            end = exponent;
        }
    }
    // The prefix is a plain decimal number now; the C locale's conversion rounds it correctly and
    // gives an infinity or zero beyond the double range.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // The copy supplies the terminating NUL that a view need not have, and ends the text at the
    // scanned prefix: "0x10" gives 0, not hexadecimal 16.
    const std::string number(text.substr(numberStart, end - numberStart));
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    return negative ? -value : value;
}

bool SettingText::EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    }
    return true;
}

bool SettingText::ToBoolean(std::string_view text) {
    return EqualsIgnoringCase(text, "true") || EqualsIgnoringCase(text, "1") || EqualsIgnoringCase(text, "on");
}

} // namespace tergum
