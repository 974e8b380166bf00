/*
 * Prints and parses numbers under one C locale object, created on first use and kept. Printing
 * switches the calling thread to it for one call and then switches back; parsing passes it
 * straight to strtod_l.
 */
#include "rastro/base/QNFormat.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

void QNFormat::vprint(char* buffer, std::size_t size, const char* format, va_list arguments) {
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    if (!format)
        return;
    locale_t previous = static_cast<locale_t>(nullptr);
    // uselocale affects only the calling thread. If the C locale could not be created, printing
    // goes on under the current one.
    if (locale_t c = CLocale())
        previous = uselocale(c);
    int written = std::vsnprintf(buffer, size, format, arguments);
    if (previous)
        uselocale(previous);
    if (written < 0)
        buffer[0] = '\0';
}

void QNFormat::print(char* buffer, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprint(buffer, size, format, arguments);
    va_end(arguments);
}

bool QNFormat::parseDecimal(const char* text, double& value) {
    if (!text)
        return false;
    while (IsBlank(*text))
        ++text;
    const char* end = text;
    while (*end && !IsBlank(*end)) {
        // Keeps out forms that strtod would accept, such as inf, nan and 0x10.
        if (!std::strchr("0123456789+-.eE", *end))
            return false;
        ++end;
    }
    for (const char* rest = end; *rest; ++rest)
        if (!IsBlank(*rest))
            return false;
    if (end == text)
        return false;
    locale_t c = CLocale();
    if (!c)
        return false;
    char* parsedEnd = nullptr;
    double parsed = strtod_l(text, &parsedEnd, c);
    // Texts like 1.5.2 or 1e pass the character filter but stop the parser before end; 1e999
    // parses whole but is not finite.
    if (parsedEnd != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
