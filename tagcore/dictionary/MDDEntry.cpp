/*
 * Turns one dictionary line into a typed entry and converts value types between enumeration, name
 * and 16-bit code. The line constructor has TakeField cut seven fields off the front in order,
 * then reads the numbers with ParseNumber and the type name with StringToValueType; a field,
 * number or type that fails goes to Invalid, which throws with the whole line. Conversions that
 * start from an enumeration value use it as an index into kTypes, so ValueTypeOK has to pass
 * first.
 */
#include "tagcore/dictionary/MDDEntry.h"

#include <cstring>

#include "tagcore/element/VR.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"
#include "tagcore/foundation/InvalidValueTypeException.h"

namespace {

struct TypeInfo {
    const char* name;
    char first;
    char second;
    bool isString;
};

// The enumeration value is the row index, so rows must stay in the order of ValueType. Too few
// rows would still compile and leave null names, which StringToValueType would pass to strlen.
const TypeInfo kTypes[MDDEntry::NumberOfValueTypes] = {
    {"AE", 'A', 'E', true},  {"AS", 'A', 'S', true},  {"AT", 'A', 'T', false}, {"CS", 'C', 'S', true},
    {"DA", 'D', 'A', true},  {"DS", 'D', 'S', true},  {"DT", 'D', 'T', true},  {"FL", 'F', 'L', false},
    {"FD", 'F', 'D', false}, {"IS", 'I', 'S', true},  {"LO", 'L', 'O', true},  {"LT", 'L', 'T', true},
    {"OB", 'O', 'B', false}, {"OF", 'O', 'F', false}, {"OW", 'O', 'W', false}, {"PN", 'P', 'N', true},
    {"SH", 'S', 'H', true},  {"SL", 'S', 'L', false}, {"SQ", 'S', 'Q', false}, {"SS", 'S', 'S', false},
    {"ST", 'S', 'T', true},  {"TM", 'T', 'M', true},  {"UI", 'U', 'I', true},  {"UL", 'U', 'L', false},
    {"UN", 'U', 'N', false}, {"US", 'U', 'S', false}, {"UT", 'U', 'T', true},
    {"OW_or_OB", 'O', 'W', false},
    {"US_US_or_SS_US", 'U', 'S', false},
    {"US_or_SS", 'U', 'S', false},
    {"US_or_SS_or_OW", 'U', 'S', false},
    {"NONE", 'U', 'N', false},
    {"OD", 'O', 'D', false}, {"OL", 'O', 'L', false}, {"OV", 'O', 'V', false}, {"SV", 'S', 'V', false},
    {"UC", 'U', 'C', true},  {"UR", 'U', 'R', true},  {"UV", 'U', 'V', false},
};

constexpr unsigned short kCodeUN = ('U' << 8) | 'N';

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A read-only view of part of the line being parsed.
struct Span {
    // Both pointers lead into the line's own characters, end being one past the last, so a Span is
    // usable only while that line lives.
    const char* begin;
    const char* end;
    size_t size() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
};

[[noreturn]] void Invalid(const RWCString& line) { throw InvalidEntryDescriptionException(line.data(), RWCString(), 0); }

// Takes the next of the seven fields from the front of rest; an empty or missing field makes the line invalid.
Span TakeField(Span& rest, int index, const RWCString& line) {
    while (!rest.empty() && IsBlankOrTab(*rest.begin))
        ++rest.begin;
    Span field{rest.begin, rest.begin};
    // The last field has no comma to look for: it takes all that remains, and ParseNumber later
    // reads just its leading digits.
    if (index == 6) {
        field.end = rest.end;
    } else if (!rest.empty() && *rest.begin == '"') {
        // A double quote, anything but double quotes, a double quote, blanks or tabs, a comma.
        const char* p = rest.begin + 1;
        while (p != rest.end && *p != '"')
            ++p;
        if (p == rest.end)
            Invalid(line);
        ++p;
        while (p != rest.end && IsBlankOrTab(*p))
            ++p;
        if (p == rest.end || *p != ',')
            Invalid(line);
        field.end = p + 1;
    } else {
        // At least one character up to and including the next comma.
        if (rest.empty() || *rest.begin == ',')
            Invalid(line);
        const char* comma = static_cast<const char*>(std::memchr(rest.begin, ',', rest.size()));
        if (!comma)
            Invalid(line);
        field.end = comma + 1;
    }
    if (field.empty())
        Invalid(line);
    rest.begin = field.end;
    // With "A, b" ,X as input, the field spans everything up to the second comma and rest already
    // starts at X. The comma goes here, then the blank, then the quotes, which leaves A, b with
    // its inner comma.
    if (!field.empty() && field.end[-1] == ',')
        --field.end;
    while (!field.empty() && IsBlankOrTab(field.end[-1]))
        --field.end;
    if (field.empty())
        Invalid(line);
    if (field.size() >= 2 && *field.begin == '"' && field.end[-1] == '"') {
        ++field.begin;
        --field.end;
    }
    // An empty pair of quotes is accepted for the description (index 3) only.
    if (field.empty() && index != 3)
        Invalid(line);
    return field;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a number from the front of the field, stopping at the first character that is not part of it.
bool ParseNumber(Span field, unsigned base, unsigned long long max, unsigned long long& value) {
    const char* p = field.begin;
    // The prefix is skipped only when a hexadecimal digit follows it; otherwise the 0 is read as
    // the number and the x ends it.
    if (base == 16 && field.size() > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0)
        p += 2;
    value = 0;
    bool any = false;
    for (; p != field.end; ++p) {
        int d = base == 16 ? HexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (d < 0)
            break;
        value = value * base + static_cast<unsigned>(d);
        // Checking after each digit keeps value within max before the next multiplication, so with
        // the 32-bit limits used here 64 bits cannot overflow. Hexadecimal 10000 reaches 0x10000
        // at its fifth digit and fails against 0xFFFF.
        if (value > max)
            return false;
        any = true;
    }
    // At least one digit is required: in base 10, 1-n gives 1, while n alone fails.
    return any;
}

} // namespace

MDDEntry::MDDEntry(const MAttributeTag& tag, ValueType type, unsigned vmMin, unsigned vmMax, const RWCString& name,
                   const RWCString& description)
    : MAttributeTag(tag), itsType(type), itsVMMin(vmMin), itsVMMax(vmMax), itsName(name), itsDescription(description) {}

// Group and element have the same type, so swapped arguments compile without complaint; the base
// class takes them in the opposite order.
MDDEntry::MDDEntry(unsigned short element, unsigned short group, ValueType type, unsigned vmMin, unsigned vmMax,
                   const RWCString& name, const RWCString& description)
    : MAttributeTag(group, element), itsType(type), itsVMMin(vmMin), itsVMMax(vmMax), itsName(name),
      itsDescription(description) {}

// For 0010,0020,LO,"Patient ID",PatientID,1,1 the result is group 0x0010, element 0x0020, type LO,
// description Patient ID, keyword PatientID and multiplicity 1 to 1.
MDDEntry::MDDEntry(const RWCString& line) : itsType(NONE), itsVMMin(0), itsVMMax(0) {
    Span rest{line.data(), line.data() + line.length()};
    Span fields[7];
    for (int i = 0; i < 7; ++i)
        fields[i] = TakeField(rest, i, line);

    unsigned long long group, element, vmMin, vmMax;
    if (!ParseNumber(fields[0], 16, 0xFFFF, group) || !ParseNumber(fields[1], 16, 0xFFFF, element))
        Invalid(line);
    ValueType type = StringToValueType(fields[2].begin, fields[2].size());
    if (!ValueTypeOK(type))
        Invalid(line);
    if (!ParseNumber(fields[5], 10, 0xFFFFFFFFull, vmMin) || !ParseNumber(fields[6], 10, 0xFFFFFFFFull, vmMax))
        Invalid(line);

    SetTag(static_cast<unsigned short>(group), static_cast<unsigned short>(element));
    itsType = type;
    // The line gives the description before the keyword, the reverse of the parameter order in the
    // other constructors.
    itsDescription = RWCString(fields[3].begin, fields[3].size());
    itsName = RWCString(fields[4].begin, fields[4].size());
    itsVMMin = static_cast<unsigned>(vmMin);
    itsVMMax = static_cast<unsigned>(vmMax);
}

MDDEntry::~MDDEntry() = default;

void MDDEntry::SetType(ValueType type) {
    if (!ValueTypeOK(type))
        throw InvalidValueTypeException(static_cast<unsigned long>(type), nullptr, 0);
    itsType = type;
}

void MDDEntry::SetVRType(VR& element) const { element.SetTypeCode(GetTypeAsUshort()); }

// InvalidValueType is one past the last row of kTypes, so it fails here along with negative
// values.
int MDDEntry::ValueTypeOK(ValueType type) {
    return static_cast<int>(type) >= 0 && static_cast<int>(type) < NumberOfValueTypes ? 1 : 0;
}

int MDDEntry::IsStringType(ValueType type) { return ValueTypeOK(type) && kTypes[type].isString ? 1 : 0; }

RWCString MDDEntry::ValueTypeToString(ValueType type) { return ValueTypeOK(type) ? RWCString(kTypes[type].name) : RWCString(); }

// Comparing lengths first keeps US from matching US_or_SS and lets name be a slice without a
// terminating null.
MDDEntry::ValueType MDDEntry::StringToValueType(const char* name, size_t length) {
    for (int i = 0; i < NumberOfValueTypes; ++i) {
        const char* candidate = kTypes[i].name;
        if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0)
            return static_cast<ValueType>(i);
    }
    return InvalidValueType;
}

MDDEntry::ValueType MDDEntry::StringToValueType(const RWCString& name) { return StringToValueType(name.data(), name.length()); }

// The first letter goes in the high byte: PN gives 0x50 and 0x4E, so 0x504E. An out-of-range type
// gives UN.
unsigned short MDDEntry::ValueTypeToUShort(ValueType type) {
    if (!ValueTypeOK(type))
        return kCodeUN;
    return static_cast<unsigned short>((static_cast<unsigned char>(kTypes[type].first) << 8) |
                                       static_cast<unsigned char>(kTypes[type].second));
}

RWCString MDDEntry::UShortToTypeString(unsigned short code) {
    char text[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return RWCString(text, 2);
}

// Only the length is checked, so two characters that name no type are packed as they stand.
unsigned short MDDEntry::TypeStringToUShort(const RWCString& text) {
    if (text.length() != 2)
        return kCodeUN;
    return static_cast<unsigned short>((static_cast<unsigned char>(text[0]) << 8) | static_cast<unsigned char>(text[1]));
}

// Not a full inverse of ValueTypeToUShort: US_or_SS is coded as US and comes back as US, and NONE
// comes back as UN. A code that matches no name gives InvalidValueType.
MDDEntry::ValueType MDDEntry::UShortToValueType(unsigned short code) { return StringToValueType(UShortToTypeString(code)); }
