#pragma once

#include <string>
#include <string_view>

// Text between the host's 8-bit strings (environment values, paths: UTF-8 by convention, but any bytes)
// and UTF-16 (Java strings).
class HostText {
public:
    // Decodes UTF-8. Also taken: the two-byte form of U+0000 and three-byte forms of single surrogates
    // (as Java writes them). A byte that starts no valid sequence stands for the character of its value
    // (as in ISO 8859-1), so any bytes decode.
    static std::u16string toUtf16(std::string_view bytes);
    // Encodes UTF-8; U+0000 becomes the two bytes C0 80 (a host string cannot hold a zero byte) and a
    // surrogate without its partner its own three-byte form, so that toUtf16 gives the text back.
    static std::string toHost(std::u16string_view text);

    // The text as one line of plain text for a log or a key=value answer: control bytes (below 0x20, and
    // 0x7F) become \xNN, so that a value can neither end a line nor make one up; so do the backslash when
    // escapeBackslash (the escaping can then be undone) and bytes of 0x80 and above unless keepHighBytes
    // (UTF-8 names stay readable).
    static std::string escaped(std::string_view text, bool escapeBackslash, bool keepHighBytes);
};
