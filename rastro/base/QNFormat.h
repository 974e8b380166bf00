#pragma once

#include <cstdarg>
#include <cstddef>

// Number formatting and parsing that does not depend on the process locale: the Java VM may set a locale
// with a decimal comma, while log lines, cache keys and DICOM decimal strings always use a point.
class QNFormat {
public:
    // vsnprintf under the C locale into buffer (size bytes, always terminated; a longer text is cut).
    // The format is the program's own text; outside text is only ever an argument.
    static void vprint(char* buffer, std::size_t size, const char* format, va_list arguments);
    static void print(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // A decimal number as DICOM writes it (optional sign, digits, a point, an exponent), with leading and
    // trailing blanks allowed; true with the value, false (value untouched) for anything else, including
    // an empty text, infinities, NaN and hexadecimal forms.
    static bool parseDecimal(const char* text, double& value);
};
