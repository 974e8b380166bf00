/*
 * Builds a container's printable text by appending one named entry after another to a single
 * string. A value entry whose presence flag is false goes to absent(); otherwise start() writes
 * the separator and the name, and the value follows. The entries share the text, the padding and
 * the first-entry flag, so they appear in call order, and each call returns the printer for
 * chaining. Lists of numbers go through one row template, and nested containers are asked for
 * their own text one indent level deeper.
 */
#include "modulon/framework/ContainerPrinter.h"

#include "modulon/framework/ContainerUtils.h"
#include "modulon/framework/Module.h"

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace {

const char* const kConversionError = "<conversion error>";

// A number as a default-formatted stream of the "C" locale writes it: integers in decimal, floating-point
// values with six significant digits in the "%g" style. Each value is formatted on its own, so one that
// cannot be formatted leaves the others as they are.
template <class N> void appendNumber(RWCString& out, N value) {
    // Bytes need their own branch because std::to_chars would write them as decimal numbers: 65
    // appends "A" here, not "65". A zero byte appends nothing, yet rows() still writes its
    // separator, so 65, 0, 66 print as "A, , B".
    if constexpr (std::is_same_v<N, unsigned char>) {
        if (value >= 32 && value <= 126) {
            out += static_cast<char>(value);
        } else if (value != 0) {
            ContainerUtils::appendOctal(out, value);
        }
    } else {
        // std::to_chars writes no terminating zero, so the length is taken from the end pointer it
        // returns. With six significant digits 12.5 stays "12.5" and 1234567.0 becomes
        // "1.23457e+06".
        char text[64];
        std::to_chars_result written;
        if constexpr (std::is_floating_point_v<N>)
            written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
        else
            written = std::to_chars(text, text + sizeof text, value);
        if (written.ec == std::errc())
            out.append(text, static_cast<size_t>(written.ptr - text));
        else
            out += kConversionError;
    }
}

}  // namespace

// An indent of zero or less gives empty padding. The sign is tested before the cast, since a
// negative value turned into size_t would ask for a huge string.
ContainerPrinter::ContainerPrinter(int indent)
    : itsIndent(indent), itsPad(' ', indent > 0 ? 2 * static_cast<size_t>(indent) : 0), itsFirst(true) {
    itsText.reserve(2048);
}

// The first entry gets neither newline nor padding because the caller has already placed the start
// of the text, as child() does with its padding and two blanks.
void ContainerPrinter::start(const char* member) {
    if (!itsFirst) {
        itsText += '\n';
        itsText += itsPad;
    }
    itsFirst = false;
    itsText += member;
}

ContainerPrinter& ContainerPrinter::absent(const char* member) {
    start(member);
    itsText += " = <not present>";
    return *this;
}

ContainerPrinter& ContainerPrinter::text(const char* member, const RWCString& value, bool present) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = ";
    itsText += ContainerUtils::escapeString(value, true);
    return *this;
}

ContainerPrinter& ContainerPrinter::number(const char* member, int value, bool present) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = ";
    appendNumber(itsText, value);
    return *this;
}

ContainerPrinter& ContainerPrinter::number(const char* member, unsigned value, bool present) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = ";
    appendNumber(itsText, value);
    return *this;
}

ContainerPrinter& ContainerPrinter::number(const char* member, double value, bool present) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = ";
    appendNumber(itsText, value);
    return *this;
}

ContainerPrinter& ContainerPrinter::title(const char* member, const AETitle& value, bool present) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = (";
    appendNumber(itsText, value.length());
    itsText += " bytes) ";
    // The explicit length bounds the copy, so the characters match the byte count just printed.
    itsText += ContainerUtils::escapeString(RWCString(static_cast<const char*>(value), value.length()), false);
    return *this;
}

// When present is true, values must point to count strings; a count of 0 prints an empty pair of
// braces.
ContainerPrinter& ContainerPrinter::texts(const char* member, const RWCString* values, unsigned count, bool present) {
    if (!present)
        return absent(member);
    start(member);
    // Room for every entry at once: a list of many values is printed without growing step by step.
    size_t room = itsText.length() + 8 + 2 * itsPad.length();
    // The 24 covers the newline, two blanks, brackets, index digits, " = ", quotes and comma
    // around an entry. Escaping can lengthen a value beyond this estimate, and the string then
    // simply grows.
    const size_t entry = 24 + itsPad.length() + std::strlen(member);
    for (unsigned i = 0; i < count; ++i)
        room += entry + values[i].length();
    itsText.reserve(room);
    itsText += " = \n";
    itsText += itsPad;
    itsText += '{';
    for (unsigned i = 0; i < count; ++i) {
        itsText += '\n';
        itsText += itsPad;
        itsText += "  ";
        itsText += member;
        itsText += '[';
        itsText += ContainerUtils::toString(static_cast<int>(i));
        itsText += "] = ";
        itsText += ContainerUtils::escapeString(values[i], true);
        if (i + 1 < count)
            itsText += ',';
    }
    itsText += '\n';
    itsText += itsPad;
    itsText += '}';
    return *this;
}

// The template is private and defined here, so a new element type needs its own numbers() overload
// in this file to instantiate it.
template <class N>
ContainerPrinter& ContainerPrinter::rows(const char* member, const N* values, unsigned count, bool present) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = \n";
    itsText += itsPad;
    itsText += '{';
    // A null array marked present prints as empty braces, not as "<not present>".
    if (!values)
        count = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Values 0, 10, 20 and so on open a row. With 12 values, value 9 is followed by ",\n" and
        // value 10 adds its own newline, so an empty line separates the rows. Exactly ten values
        // end without a comma.
        if (i % 10 == 0) {
            itsText += '\n';
            itsText += itsPad;
            itsText += "  ";
        }
        appendNumber(itsText, values[i]);
        if (i + 1 < count)
            itsText += (i + 1) % 10 == 0 ? ",\n" : ", ";
    }
    itsText += '\n';
    itsText += itsPad;
    itsText += '}';
    return *this;
}

ContainerPrinter& ContainerPrinter::numbers(const char* member, const int* values, unsigned count, bool present) {
    return rows(member, values, count, present);
}
ContainerPrinter& ContainerPrinter::numbers(const char* member, const unsigned* values, unsigned count,
                                            bool present) {
    return rows(member, values, count, present);
}
ContainerPrinter& ContainerPrinter::numbers(const char* member, const short* values, unsigned count, bool present) {
    return rows(member, values, count, present);
}
ContainerPrinter& ContainerPrinter::numbers(const char* member, const unsigned short* values, unsigned count,
                                            bool present) {
    return rows(member, values, count, present);
}
ContainerPrinter& ContainerPrinter::numbers(const char* member, const float* values, unsigned count, bool present) {
    return rows(member, values, count, present);
}
ContainerPrinter& ContainerPrinter::numbers(const char* member, const double* values, unsigned count, bool present) {
    return rows(member, values, count, present);
}
ContainerPrinter& ContainerPrinter::numbers(const char* member, const unsigned char* values, unsigned count,
                                            bool present) {
    return rows(member, values, count, present);
}

// The items text is inserted as it stands, so it must bring its own indentation and end in a
// newline for the closing brace to stand on its own line. sequence() builds it before this call,
// even for an absent sequence, whose items are then dropped.
ContainerPrinter& ContainerPrinter::sequenceBlock(const char* member, bool present, const RWCString& items) {
    if (!present)
        return absent(member);
    start(member);
    itsText += " = \n";
    itsText += itsPad;
    itsText += "{\n";
    itsText += items;
    itsText += itsPad;
    itsText += '}';
    return *this;
}

// Null is tested before the empty flag, and toString runs only for a child that is neither null
// nor marked empty.
ContainerPrinter& ContainerPrinter::child(const char* member, const PSChangeHandler* child, bool empty) {
    start(member);
    if (!child) {
        itsText += " = <not present>";
    } else if (empty) {
        itsText += " = <empty>";
    } else {
        itsText += " =\n";
        itsText += itsPad;
        itsText += "{\n";
        itsText += itsPad;
        itsText += "  ";
        itsText += child->toString(itsIndent + 1);
        itsText += '\n';
        itsText += itsPad;
        itsText += '}';
    }
    return *this;
}

ContainerPrinter& ContainerPrinter::module(const char* member, const Module* module) {
    // The null test comes first so that isEmpty() is not called on a missing module; child() then
    // prints "<not present>".
    return child(member, module, module && module->isEmpty());
}
