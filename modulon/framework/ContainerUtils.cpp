/*
 * Turns the text of DICOM element values into numbers and back, and copies arrays, escapes strings
 * and counts image references. The array parsers size their result by counting backslashes, then
 * walk the text value by value and hand the caller a new[] array only when the walk succeeds. DS
 * parsing works on a NUL-terminated copy because strtod needs one, while IS parsing goes through
 * stringToINT32 on the raw bytes. Both signal an out-of-range number through errno, so it is set
 * to 0 before each conversion. The class holds no state; the one shared object is the locale used
 * for reading doubles.
 */
#include "modulon/framework/ContainerUtils.h"

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr char kBackslash = '\\';

// The "C" locale for number conversions, whatever locale the process (a JVM) has set.
locale_t cLocale() {
    // Created on the first call and kept for the life of the process. Initialization of a local
    // static is thread-safe, so concurrent first calls are fine.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Plain strtod follows the process locale: with a decimal comma, "1.5" would stop at the point and
// read as 1.
double toDouble(const char* start, char** end) { return strtod_l(start, end, cLocale()); }

template <class T> T* copyOf(const T* source, unsigned count) {
    if (count == 0 || !source)
        return nullptr;
    // The product is taken in 64 bits so that it cannot wrap before the test. For double,
    // 536870911 elements make 4294967288 bytes and pass, while one more makes 4294967296 and
    // throws.
    if (static_cast<std::uint64_t>(count) * sizeof(T) > 0xFFFFFFFFull)
        throw std::bad_alloc();
    T* copy = new T[count];
    std::memcpy(copy, source, static_cast<size_t>(count) * sizeof(T));
    return copy;
}

bool isBlank(char c) { return c == ' '; }

// True when the value that starts at p (up to the end, a backslash or a blank) holds only the characters
// of a decimal string: digits, signs, the decimal point and the exponent letter. strtod alone would also
// take "inf", "nan" and hexadecimal numbers.
bool isDecimalText(const char* p) {
    // The NUL test has to come first: strchr also finds the terminator of its list, so a NUL would
    // count as an allowed character and the loop would run past the end. An empty value passes,
    // and so does a malformed one such as "1-2"; the callers catch both by where strtod stops.
    for (; *p != '\0' && *p != kBackslash && !isBlank(*p); ++p)
        if (!std::strchr("0123456789+-.Ee", *p))
            return false;
    return true;
}

}  // namespace

RWCString ContainerUtils::toString(int value) {
    // The longest int, -2147483648, takes 11 characters. to_chars writes no NUL, hence the
    // explicit length below.
    char text[16];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    if (written.ec != std::errc())
        return "<conversion error>";
    return RWCString(text, static_cast<size_t>(written.ptr - text));
}

void* ContainerUtils::copyArray(const void* source, unsigned count) {
    return copyOf(static_cast<const unsigned char*>(source), count);
}
unsigned char* ContainerUtils::copyArray(const unsigned char* source, unsigned count) { return copyOf(source, count); }
short* ContainerUtils::copyArray(const short* source, unsigned count) { return copyOf(source, count); }
unsigned short* ContainerUtils::copyArray(const unsigned short* source, unsigned count) {
    return copyOf(source, count);
}
int* ContainerUtils::copyArray(const int* source, unsigned count) { return copyOf(source, count); }
unsigned int* ContainerUtils::copyArray(const unsigned int* source, unsigned count) { return copyOf(source, count); }
float* ContainerUtils::copyArray(const float* source, unsigned count) { return copyOf(source, count); }
double* ContainerUtils::copyArray(const double* source, unsigned count) { return copyOf(source, count); }

int ContainerUtils::parseDS(const char* text, unsigned length, double& value) {
    value = 0;
    // DICOM pads values to an even length, so an odd length is refused before anything is read.
    if (!text || length == 0 || length % 2 != 0)
        return 0;
    // The raw bytes need not end in a NUL, which both isDecimalText and strtod rely on to stop.
    std::string copy(text, length);
    const char* p = copy.c_str();
    while (isBlank(*p))
        ++p;
    if (*p == '\0' || !isDecimalText(p))
        return 0;
    // strtod sets errno on a range error but does not reset it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    double parsed = toDouble(p, &end);
    if (errno == ERANGE)
        return 0;
    // Catches text made of allowed characters that is not one number: for "1-2" strtod stops at
    // the minus sign.
    if (*end != '\0' && *end != kBackslash && !isBlank(*end))
        return 0;
    // Nothing was converted, as when the text starts with a backslash and its first value is
    // therefore empty.
    if (end == p)
        return 0;
    value = parsed;
    return 1;
}

int ContainerUtils::parseDSToArray(const char* text, unsigned length, double*& values, unsigned& count) {
    values = nullptr;
    count = 0;
    if (!text || length == 0 || length % 2 != 0)
        return 1;
    std::string copy(text, length);
    // One more than the number of backslashes is the most values there can be. Empty values leave
    // slots unused, so count may be smaller than the allocation.
    size_t slots = 1;
    for (char c : copy)
        slots += (c == kBackslash);
    double* array = new double[slots];
    unsigned n = 0;
    const char* p = copy.c_str();
    while (*p != '\0') {
        while (isBlank(*p))
            ++p;
        if (*p == '\0')
            break;
        if (!isDecimalText(p)) {
            delete[] array;
            return 0;
        }
        errno = 0;
        char* end = nullptr;
        double parsed = toDouble(p, &end);
        if (errno == ERANGE || (*end != '\0' && *end != kBackslash && !isBlank(*end))) {
            delete[] array;
            return 0;
        }
        // An empty value passes the checks above with end still at p, and is skipped. With two
        // backslashes between 1 and 3, three slots are allocated, 1 and 3 are stored and count is
        // 2.
        if (end != p)
            array[n++] = parsed;
        // The search starts at end, not after it: for an empty value end is the backslash itself,
        // and stepping past it is what moves the loop on.
        const char* next = std::strchr(end, kBackslash);
        p = next ? next + 1 : end + std::strlen(end);
    }
    // A text of blanks only gets here with count 0 but a non-null array, which the receiver still
    // has to delete[].
    values = array;
    count = n;
    return 1;
}

int ContainerUtils::stringToINT32(const char* text, unsigned length, int& value, const char** end) {
    const char* dummy = nullptr;
    // Lets every exit below store through end without testing it.
    if (!end)
        end = &dummy;
    value = 0;
    if (!text || length == 0) {
        *end = text;
        return 0;
    }
    const char* p = text;
    const char* stop = text + length;
    while (p < stop && isBlank(*p))
        ++p;
    if (p == stop) {
        *end = p;
        return 0;
    }
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // A digit must follow the sign directly, so "-", "+-5" and "- 5" fail.
    if (p == stop || *p < '0' || *p > '9') {
        *end = p;
        return 0;
    }
    // The limit is the largest int without its last digit, so the test runs before the
    // multiplication and magnitude never exceeds 2147483648. At 214748364, a further 8 overflows a
    // positive number but is accepted for a negative one, giving -2147483648.
    const std::uint32_t limit = 214748364;
    const std::uint32_t lastDigit = negative ? 8 : 7;
    std::uint32_t magnitude = 0;
    for (; p < stop && *p >= '0' && *p <= '9'; ++p) {
        std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
        if (magnitude > limit || (magnitude == limit && digit > lastDigit)) {
            value = negative ? INT32_MIN : INT32_MAX;
            // errno is the only sign that the value was clamped, as the return is still 1. It is
            // not cleared on success, so a caller that tests it must set it to 0 first.
            errno = ERANGE;
            *end = p;
            return 1;
        }
        magnitude = magnitude * 10 + digit;
    }
    *end = p;
    if (p < stop && !isBlank(*p) && *p != kBackslash)
        return 0;
    // The negation is done in 64 bits because a magnitude of 2147483648 does not fit an int,
    // although its negative does.
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return 1;
}

int ContainerUtils::parseIS(const char* text, unsigned length, int& value) {
    value = 0;
    if (!text || length == 0 || length % 2 != 0)
        return 0;
    const char* p = text;
    const char* stop = text + length;
    while (p < stop && isBlank(*p))
        ++p;
    if (p == stop)
        return 0;
    errno = 0;
    const char* end = nullptr;
    int parsed = 0;
    // Turns the clamped result of an overflow into a failure; value keeps its 0.
    if (!stringToINT32(p, static_cast<unsigned>(stop - p), parsed, &end) || errno == ERANGE)
        return 0;
    if (end != stop && *end != kBackslash && !isBlank(*end))
        return 0;
    value = parsed;
    return 1;
}

int ContainerUtils::parseISToArray(const char* text, unsigned length, int*& values, unsigned& count) {
    values = nullptr;
    count = 0;
    // Odd lengths are parsed here, unlike in parseIS and parseDSToArray.
    if (!text || length == 0)
        return 1;
    const char* stop = text + length;
    size_t slots = 1;
    for (const char* q = text; q < stop; ++q)
        slots += (*q == kBackslash);
    int* array = new int[slots];
    unsigned n = 0;
    const char* p = text;
    while (p < stop) {
        while (p < stop && isBlank(*p))
            ++p;
        if (p == stop)
            break;
        errno = 0;
        const char* end = nullptr;
        int parsed = 0;
        // An empty value before another backslash fails here, since stringToINT32 finds no digit.
        // The array must be freed first, as the caller receives none on failure.
        if (!stringToINT32(p, static_cast<unsigned>(stop - p), parsed, &end) || errno == ERANGE) {
            delete[] array;
            return 0;
        }
        array[n++] = parsed;
        while (end < stop && *end != kBackslash)
            ++end;
        p = end < stop ? end + 1 : stop;
    }
    values = array;
    count = n;
    return 1;
}

RWCString ContainerUtils::INT32ArrayToIS(const int* values, unsigned count) {
    RWCString out;
    if (!values || count == 0)
        return out;
    // "%d" of each value, written by to_chars (the same digits, no locale, no format parsing) into one buffer.
    std::string text(12 * static_cast<size_t>(count), '\0');
    // Twelve bytes a value hold the 11 characters of -2147483648 and a separator, so to_chars
    // cannot run out of room and its error code is not tested.
    char* at = text.data();
    char* const end = text.data() + text.size();
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            *at++ = kBackslash;
        at = std::to_chars(at, end, values[i]).ptr;
    }
    out.append(text.data(), static_cast<size_t>(at - text.data()));
    return out;
}

RWCString ContainerUtils::doubleToDS(double value) {
    // A DS value holds at most 16 characters: keep 15 significant digits when they fit, else as many
    // as fit. The conversion is the "%G" style of the "C" locale.
    char buffer[64];
    // Each pass formats the original value again, so digits are rounded once and not cumulatively.
    // For -1/3, 15 digits take 18 characters and 14 take 17; 13 digits give -0.3333333333333,
    // which is exactly 16.
    for (int precision = 15; precision >= 1; --precision) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        size_t n = static_cast<size_t>(result.ptr - buffer);
        if (n > 16 && precision > 1)
            continue;
        if (std::isfinite(value) && std::fabs(value) >= 1e308) {
            // Rounding up next to the largest double gives a text that no longer reads as a number:
            // one unit less in the last digit written reads back.
            buffer[n] = '\0';
            // The largest double, about 1.7976931348623157e308, fits with 10 digits as
            // 1.797693135e+308, which is above the range and reads as infinity. The unit is then
            // 1e299, and subtracting it gives 1.797693134e+308. copysign makes the step go toward
            // zero for negative values too.
            if (!std::isfinite(toDouble(buffer, nullptr))) {
                int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
                double unit = std::pow(10.0, exponent - (precision - 1));
                result = std::to_chars(buffer, buffer + sizeof buffer, value - std::copysign(unit, value),
                                       std::chars_format::general, precision);
                n = static_cast<size_t>(result.ptr - buffer);
            }
        }
        // to_chars writes the exponent letter in lower case, so 1e-05 becomes 1E-05 here.
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] >= 'a' && buffer[i] <= 'z')
                buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
        return RWCString(buffer, n);
    }
    return RWCString();
}

RWCString ContainerUtils::doubleArrayToDS(const double* values, unsigned count) {
    RWCString out;
    if (!values || count == 0)
        return out;
    out.reserve(8 * static_cast<size_t>(count));
    for (unsigned i = 0; i < count; ++i) {
        // A non-empty result means a value was already written, because doubleToDS yields at least
        // one character for every value.
        if (!out.isNull())
            out += kBackslash;
        out += doubleToDS(values[i]);
    }
    return out;
}

RWCString ContainerUtils::escapeString(RWCString value, bool quote) {
    RWCString out;
    out.reserve(value.length() + 16);
    if (quote)
        out += '"';
    for (size_t i = 0; i < value.length(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c) {
        case 7: out += "\\a"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 11: out += "\\v"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        // Escaped whether or not the result is put in quotes.
        case '"': out += "\\\""; break;
        default:
            if (c >= 32 && c <= 126) {
                out += static_cast<char>(c);
            } else {
                appendOctal(out, c);
            }
        }
    }
    if (quote)
        out += '"';
    return out;
}

void ContainerUtils::appendOctal(RWCString& out, unsigned char byte) {
    // The digits are the top two, middle three and low three bits: 200 gives 3, 1 and 0, so \310.
    // The fixed width keeps a digit that follows in the text from being taken as part of the
    // escape.
    const char octal[5] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7)), '\0'};
    out += octal;
}

unsigned ContainerUtils::computeSuggestedReferencedImageSequenceItemIndexSize(
    const RWTPtrOrderedVector<DICOMDataObject>& items) {
    unsigned total = 0;
    for (const DICOMDataObject* item : items) {
        RWCString frames;
        // A null item counts as one too. Otherwise n backslashes separate n + 1 frame numbers, so
        // "1\2\5 " adds 3. Repeated frames are not merged.
        if (!item || !item->GetString(0x0008, 0x1160, frames) || frames.isNull())
            total += 1;
        else
            total += static_cast<unsigned>(frames.occurrencesOf(kBackslash)) + 1;
    }
    return total;
}

unsigned ContainerUtils::computeSuggestedSequenceIndexSize(const RWTPtrOrderedVector<DICOMDataObject>& items) {
    unsigned total = 0;
    for (const DICOMDataObject* item : items) {
        const VR* element = item ? item->GetVR(0x0008, 0x1140) : nullptr;
        const SequenceVR* images = element ? element->GetAsSequenceVR() : nullptr;
        // Items that are null, or whose sequence is absent or empty, add nothing to the total.
        if (images && images->GetSequenceArray() && images->GetSequenceArray()->entries() > 0)
            total += computeSuggestedReferencedImageSequenceItemIndexSize(*images->GetSequenceArray());
    }
    return total;
}
