/*
 * Turns the bytes of data set texts into UTF-16 for Java, and Java's modified UTF-8 back into
 * standard UTF-8. The constructor splits the Specific Character Set into terms and settles once on
 * a codec, with a converter name when iconv is needed; decode then follows that choice for each
 * value, and newJavaString wraps its result. What iconv cannot convert goes to Guess, which falls
 * back to one unit per byte, so a value still yields text. The way back, standardUtf8, is static
 * and does not depend on the character set an object was made with.
 */
#include "rastro/iod/IODText.h"

#include <iconv.h>

#include <cstring>
#include <vector>

#include "rastro/java/QNUtil.h"

namespace {

// The terms of a Specific Character Set value, blanks trimmed; an empty first term (the default repertoire
// in G0 of a code-extension set) is kept.
std::vector<std::string> Terms(const RWCString& value) {
    // A value without a backslash gives one term, and an empty value gives one empty term, so the
    // list is never empty. For example "\ISO 2022 IR 87" gives an empty term and then "ISO 2022 IR
    // 87".
    std::vector<std::string> terms;
    std::string text(value.data(), value.length());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\\', start);
        std::string term = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t first = term.find_first_not_of(' ');
        term = first == std::string::npos ? std::string() : term.substr(first, term.find_last_not_of(' ') - first + 1);
        terms.push_back(term);
        if (end == std::string::npos)
            return terms;
        start = end + 1;
    }
}

// The single-byte and multi-byte character sets that one term names, by the converter's name.
struct SingleTerm {
    const char* term;
    const char* iconvName;
};
constexpr SingleTerm kSingleTerms[] = {
    {"ISO_IR 101", "ISO-8859-2"}, {"ISO_IR 109", "ISO-8859-3"}, {"ISO_IR 110", "ISO-8859-4"},
    {"ISO_IR 144", "ISO-8859-5"}, {"ISO_IR 127", "ISO-8859-6"}, {"ISO_IR 126", "ISO-8859-7"},
    {"ISO_IR 138", "ISO-8859-8"}, {"ISO_IR 148", "ISO-8859-9"}, {"ISO_IR 203", "ISO-8859-15"},
    {"ISO_IR 166", "TIS-620"},    {"ISO_IR 13", "SHIFT_JIS"},   {"GB18030", "GB18030"},
    {"GBK", "GBK"},
};

// The guess for bytes a character set does not explain: UTF-8 when they are, else ISO 8859-1.
std::u16string Guess(const unsigned char* bytes, std::size_t length) {
    std::u16string units;
    if (QNUtil::decodeUtf8(bytes, length, units))
        return units;
    units.clear();
    for (std::size_t i = 0; i < length; ++i)
        units.push_back(static_cast<char16_t>(bytes[i]));
    return units;
}

// The bytes converted by iconv from the named set into UTF-16; false when the converter is missing or the bytes
// are not of that set.
bool Iconv(const char* from, const unsigned char* bytes, std::size_t length, std::u16string& units) {
    // UTF-16LE names the byte order, so the output carries no byte order mark and the loop below
    // can join low and high byte itself on a machine of either order.
    iconv_t converter = iconv_open("UTF-16LE", from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::vector<char> in(bytes, bytes + length);
    std::vector<char> out(length * 4 + 16);
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    // The second call, without input, writes out what the converter still holds and returns it to
    // its initial shift state. If either call fails the whole value fails, so units gets no
    // partial text.
    const bool done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<std::size_t>(-1) &&
                      iconv(converter, nullptr, nullptr, &outPointer, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!done || inLeft != 0)
        return false;
    const std::size_t produced = out.size() - outLeft;
    // Low byte first: the bytes 0x42 0x30 become the unit 0x3042. A supplementary character
    // arrives as two units.
    for (std::size_t i = 0; i + 1 < produced; i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) |
                                              (static_cast<unsigned char>(out[i + 1]) << 8)));
    return true;
}

}  // namespace

// Chooses the codec from the terms that remain once the default repertoire is dropped. With none
// left Codec::Default stays; a single one is looked up by itself first, and a lone ISO 2022 IR 87
// falls through to the Japanese test. For example "ISO 2022 IR 6\ISO 2022 IR 87" leaves one term
// and ends at ISO-2022-JP-2. Any other value only clears itsSupported, and decode then guesses.
IODText::IODText(const RWCString& characterSet) : itsCharacterSet(characterSet) {
    std::vector<std::string> terms = Terms(characterSet);
    // The default repertoire named in G0 adds nothing to another set.
    std::vector<std::string> named;
    for (const std::string& term : terms)
        if (!term.empty() && term != "ISO_IR 6" && term != "ISO 2022 IR 6")
            named.push_back(term);
    if (named.empty())
        return;
    if (named.size() == 1) {
        const std::string& term = named.front();
        if (term == "ISO_IR 100" || term == "ISO 2022 IR 100") {
            itsCodec = Codec::Latin1;
            return;
        }
        if (term == kUtf8Term) {
            itsCodec = Codec::Utf8;
            return;
        }
        for (const SingleTerm& single : kSingleTerms)
            if (term == single.term) {
                itsCodec = Codec::Iconv;
                itsIconvName = single.iconvName;
                return;
            }
    }
    // Japanese by code extensions: JIS X 0208 and JIS X 0212 beside the default repertoire.
    bool japanese = true;
    for (const std::string& term : named)
        japanese = japanese && (term == "ISO 2022 IR 87" || term == "ISO 2022 IR 159");
    if (japanese) {
        itsCodec = Codec::Iconv;
        itsIconvName = "ISO-2022-JP-2";
        return;
    }
    itsSupported = false;
}

std::u16string IODText::decode(const RWCString& value) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t length = std::strlen(value.data());
    std::u16string units;
    switch (itsCodec) {
    case Codec::Latin1:
        for (std::size_t i = 0; i < length; ++i)
            units.push_back(static_cast<char16_t>(bytes[i]));
        return units;
    case Codec::Iconv:
        if (Iconv(itsIconvName, bytes, length, units))
            return units;
        return Guess(bytes, length);
    // UTF-8 takes the same way as the default: Guess tries UTF-8 first, and bytes that are not
    // UTF-8 still come out as ISO 8859-1.
    case Codec::Utf8:
    case Codec::Default:
        break;
    }
    return Guess(bytes, length);
}

jstring IODText::newJavaString(JNIEnv* env, const RWCString& value) const {
    // NewString must not be called while a Java exception is pending.
    if (!env || env->ExceptionCheck())
        return nullptr;
    const std::u16string units = decode(value);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

RWCString IODText::standardUtf8(const RWCString& modified) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(modified.data());
    std::u16string units;
    // Pure ASCII is the same in both forms and is returned at once; an encoded NUL has the bytes
    // 0xC0 0x80 and so does not take this exit.
    if (!isNonAscii(modified) || !QNUtil::decodeUtf8(bytes, modified.length(), units))
        return modified;
    std::string out;
    out.reserve(modified.length());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as
            // the four bytes F0 9F 98 80. The extra step skips the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (code == 0)
            continue;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return RWCString(out.data(), out.size());
}

bool IODText::isNonAscii(const RWCString& text) {
    for (std::size_t i = 0; i < text.length(); ++i)
        if (static_cast<unsigned char>(text.data()[i]) >= 0x80)
            return true;
    return false;
}
