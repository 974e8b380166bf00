/*
 * Turns UTF-8 file names into UTF-16 and answers three questions with them: whether two names
 * match without regard to case, whether a compound file or a Joliet disc takes a name, and whether
 * one path lies below another. Strict decoding comes first in each check of a name, since lengths
 * and refused characters are judged on UTF-16 units. Paths are split into components, which are
 * then compared name by name. The sole state kept between calls is the locale used for
 * upper-casing.
 */
#include "platform/disc/DiscNames.h"

#include <locale.h>
#include <wctype.h>

namespace disc_names {
namespace {

// Made on first use and kept for the life of the process, so that upper-casing does not follow
// whatever locale the process has set. Plain "C" stands in where "C.UTF-8" cannot be made.
locale_t InvariantLocale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

char16_t Upper(char16_t unit) {
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    // Half of a surrogate pair is no character by itself, so it stays as it is; characters above
    // U+FFFF therefore match only when they are identical.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), InvariantLocale());
    // An upper-case form that does not fit one unit is dropped in favour of the unit itself, so
    // folding never changes a name's length.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

bool HasControl(const std::u16string& name) {
    for (char16_t unit : name)
        if (unit < 0x20 || unit == 0x7F)
            return true;
    return false;
}

} // namespace

bool Utf8ToUtf16(const std::string& utf8, std::u16string& utf16) {
    utf16.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        char32_t point;
        std::size_t extra;
        if (lead < 0x80) {
            point = lead;
            // The lead byte sets how many continuation bytes follow. 0xC0 and 0xC1 could only
            // start overlong two-byte forms and are refused by the ranges here, which is why the
            // later overlong check looks at longer forms alone.
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            point = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            point = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            point = lead & 0x07;
            extra = 3;
        } else {
            utf16.clear();
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text never reads past it.
        if (size - at - 1 < extra) {
            utf16.clear();
            return false;
        }
        for (std::size_t i = 1; i <= extra; ++i) {
            const unsigned char next = bytes[at + i];
            if ((next & 0xC0) != 0x80) {
                utf16.clear();
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        const bool overlong = (extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000);
        if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            utf16.clear();
            return false;
        }
        if (point >= 0x10000) {
            // For example U+1F4BF leaves 0xF4BF here; its upper ten bits, 0x3D, give 0xD83D and
            // its lower ten, 0xBF, give 0xDCBF.
            point -= 0x10000;
            utf16.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            utf16.push_back(static_cast<char16_t>(point));
        }
        at += extra + 1;
    }
    return true;
}

bool SameIgnoringCase(const std::string& left, const std::string& right) {
    std::u16string a, b;
    if (!Utf8ToUtf16(left, a) || !Utf8ToUtf16(right, b))
        return left == right;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

namespace {

// Returns a fixed text for the first rule broken, or null when the name passes. The length is in
// UTF-16 units, so a character above U+FFFF counts as two.
const char* NameProblem(const std::string& name, std::size_t longest, const char16_t* refused, const char* tooLong,
                        const char* refusedCharacter) {
    std::u16string units;
    if (!Utf8ToUtf16(name, units))
        return "the name is not valid UTF-8";
    if (units.empty())
        return "the name is empty";
    if (units.size() > longest)
        return tooLong;
    if (HasControl(units) || units.find_first_of(refused) != std::u16string::npos)
        return refusedCharacter;
    return nullptr;
}

} // namespace

const char* CompoundNameProblem(const std::string& name) {
    return NameProblem(name, 31, u"/\\:!", "the name is longer than 31 characters",
                       "the name holds a character a compound file refuses");
}

const char* JolietNameProblem(const std::string& name) {
    return NameProblem(name, 64, u"*/:;?\\", "the name is longer than 64 characters",
                       "the name holds a character a Joliet disc refuses");
}

std::vector<std::string> PathComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound includes the end of the path so that the last name, which has no slash after it,
    // goes through the same steps; at then becomes size + 1 and the loop ends. "/a//b/./" gives
    // "a" and "b", while ".." is kept as an ordinary name.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        at = slash + 1;
    }
    return parts;
}

// Whole names are compared, so "/mnt/cd" leads "/mnt/cd/x" but not "/mnt/cdrom". An empty folder
// list, as "/" gives, leads every path.
bool LeadsPath(const std::vector<std::string>& folder, const std::vector<std::string>& path) {
    if (folder.size() > path.size())
        return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (!SameIgnoringCase(folder[i], path[i]))
            return false;
    return true;
}

} // namespace disc_names
