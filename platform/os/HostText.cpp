/*
 * Converts between host bytes and UTF-16 one character at a time, and escapes text for single-line
 * output. Decode reports how many bytes a valid sequence uses, with 0 telling toUtf16 to take a
 * single byte by its value; Append is the encoding counterpart that toHost uses.
 */
#include "platform/os/HostText.h"

namespace {

bool Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid sequence at the start of the bytes and its code point; 0 when none starts there.
std::size_t Decode(const unsigned char* bytes, std::size_t available, char32_t& point) {
    const unsigned char lead = bytes[0];
    // Tested before the lead ranges below, which refuse 0xC0 because its other sequences are
    // overlong.
    if (lead == 0xC0 && available >= 2 && bytes[1] == 0x80) {
        point = 0;
        return 2;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(bytes[i]))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (bytes[i] & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80 (0, below 0x800), and values past the Unicode
    // range, such as F4 90 80 80 (0x110000).
    if (point < minimum || point > 0x10FFFF)
        return 0;
    return length;
}

void Append(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

std::u16string HostText::toUtf16(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (data[at] < 0x80) {
            text += static_cast<char16_t>(data[at++]);
            continue;
        }
        char32_t point = 0;
        const std::size_t used = Decode(data + at, bytes.size() - at, point);
        if (used == 0) {
            // Only one byte is consumed, so decoding resumes at the very next one: C3 41 gives
            // U+00C3 and then "A".
            text += static_cast<char16_t>(data[at++]);
        } else if (point >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            point -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (point >> 10));
            text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
            at += used;
        } else {
            text += static_cast<char16_t>(point);
            at += used;
        }
    }
    return text;
}

std::string HostText::toHost(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t unit = text[at];
        if (unit == 0) {
            // Append would write a single zero byte here, which ends a C string early.
            out += "\xC0\x80";
        } else if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                   text[at + 1] <= 0xDFFF) {
            Append(out, 0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00));
            ++at;
        } else {
            // A lone surrogate also lands here: D800 becomes ED A0 80.
            Append(out, unit);
        }
    }
    return out;
}

std::string HostText::escaped(std::string_view text, bool escapeBackslash, bool keepHighBytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed; without the cast, bytes from 0x80 up could compare as below 0x20 and
        // give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (byte == '\\' && escapeBackslash) || (byte >= 0x80 && !keepHighBytes)) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}
