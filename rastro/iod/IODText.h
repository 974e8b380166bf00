#pragma once

#include <jni.h>

#include <string>

#include "platform/rw/RWCString.h"

// The texts of a presentation state between a data set and the viewer's Java objects. A data set's texts are
// decoded by its Specific Character Set (0008,0005); what Java hands back is written as standard UTF-8, which a
// data set declares with "ISO_IR 192".
class IODText {
public:
    // The decoding of the Specific Character Set value as the data set holds it (terms separated by '\').
    // Without a value the default repertoire. A set that is not supported is decoded as the default, and
    // supported() is false.
    explicit IODText(const RWCString& characterSet = RWCString());

    bool supported() const { return itsSupported; }
    const RWCString& characterSet() const { return itsCharacterSet; }

    // The UTF-16 text of a value of the data set (up to its first NUL). Bytes the character set does not
    // explain are read as UTF-8 when they are, else as ISO 8859-1.
    std::u16string decode(const RWCString& value) const;
    // A new Java string of the value, as a local reference; null when it cannot be made.
    jstring newJavaString(JNIEnv* env, const RWCString& value) const;

    // The standard UTF-8 of Java's modified UTF-8 (a NUL as 0xC0 0x80 and supplementary characters as two
    // encoded surrogates); NUL characters are left out. Bytes that are not modified UTF-8 stay as they are.
    static RWCString standardUtf8(const RWCString& modified);
    // Whether the text holds a byte outside 7-bit ASCII.
    static bool isNonAscii(const RWCString& text);

    static constexpr const char* kUtf8Term = "ISO_IR 192";

private:
    enum class Codec { Default, Latin1, Utf8, Iconv };
    Codec itsCodec = Codec::Default;
    const char* itsIconvName = nullptr;
    RWCString itsCharacterSet;
    bool itsSupported = true;
};
