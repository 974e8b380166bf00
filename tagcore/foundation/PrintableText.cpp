/*
 * Escapes text byte by byte for display. Escape first asks IsPrintable, and text that needs no
 * change is copied directly; otherwise LetterFor picks the short escapes and the remaining bytes
 * become octal.
 */
#include "tagcore/foundation/PrintableText.h"

namespace {
char LetterFor(unsigned char c) {
    switch (c) {
    case 7: return 'a';
    case 8: return 'b';
    case 9: return 't';
    case 10: return 'n';
    case 11: return 'v';
    case 12: return 'f';
    case 13: return 'r';
    default: return 0;
    }
}
} // namespace

bool PrintableText::IsPrintable(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126)
            return false;
    }
    return true;
}

RWCString PrintableText::Escape(const char* text, size_t length) {
    // Null gives an empty string whatever the length, before IsPrintable would read from the
    // pointer.
    if (!text)
        return RWCString();
    if (IsPrintable(text, length))
        return RWCString(text, length);
    std::string out;
    out.reserve(length + 16);
    for (size_t i = 0; i < length; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // yield wrong octal digits.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c <= 126) {
            out += static_cast<char>(c);
        } else if (char letter = LetterFor(c)) {
            out += '\\';
            out += letter;
        } else {
            out += '\\';
            // The top two bits, then three, then three: byte 156 gives 2, 3 and 4, written as
            // \234. Three digits are always written, so a digit that follows in the text cannot be
            // taken for part of the escape.
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
    }
    return RWCString(std::move(out));
}
