#include "tagbridge/src/BridgeSupport.h"

#include <cstdio>
#include <new>
#include <vector>

namespace tagbridge {

const char* const kDICOMProxyException = "com/quorin/dicomproxy/DICOMProxyException";
const char* const kRuntimeException = "java/lang/RuntimeException";

bool EndianFromCode(jint code, TCEndian::EndianType defaultEndian, TCEndian::EndianType& endian) {
    switch (code) {
    case 0:
        endian = defaultEndian;
        return true;
    case TCEndian::LittleEndian:
        endian = TCEndian::LittleEndian;
        return true;
    case TCEndian::BigEndian:
        endian = TCEndian::BigEndian;
        return true;
    default:
        return false;
    }
}

void throwJavaException(JNIEnv* env, const char* className, const char* message) {
    try {
        if (env->ExceptionCheck())
            return;
        jclass type = env->FindClass(className);
        if (!type) {
            // FindClass left NoClassDefFoundError pending: the class is missing, nothing is thrown.
            env->ExceptionClear();
            return;
        }
        env->ThrowNew(type, message);
        env->DeleteLocalRef(type);
    } catch (...) {
        std::fputs("\n\nUnknown exception in throwJavaException", stdout);
        std::fflush(stdout);
    }
}

void throwDICOMProxyException(JNIEnv* env, const RWCString& message) {
    throwJavaException(env, kDICOMProxyException, message.data());
}

void throwJavaExceptionWithFallback(JNIEnv* env, const char* className, const char* message) {
    if (env->ExceptionCheck())
        return;
    jclass type = env->FindClass(className);
    if (type) {
        env->ThrowNew(type, message);
        env->DeleteLocalRef(type);
        return;
    }
    env->ExceptionClear();
    RWCString replaced(className);
    replaced += "(\"";
    replaced += message;
    replaced += "\")";
    jclass fallback = env->FindClass(kRuntimeException);
    if (!fallback) {
        RWCString fatal("PDU_ServiceProxy: FindClass(\"java/lang/RuntimeException\") failed while throwing: ");
        fatal += replaced;
        env->FatalError(fatal.data());
        return;
    }
    env->ThrowNew(fallback, replaced.data());
    env->DeleteLocalRef(fallback);
}

JavaUTF::JavaUTF(JNIEnv* env, jstring text) : itsEnv(env), itsString(text), itsChars(nullptr) {
    if (text)
        itsChars = env->GetStringUTFChars(text, nullptr);
}

JavaUTF::~JavaUTF() {
    if (itsChars)
        itsEnv->ReleaseStringUTFChars(itsString, itsChars);
}

namespace {

// Length of the valid UTF-8 sequence at text (at most left bytes), with its code point; 0 when invalid.
std::size_t DecodeUTF8(const unsigned char* text, std::size_t left, char32_t& point) {
    unsigned char first = text[0];
    std::size_t length;
    char32_t minimum;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        point = first & 0x1F;
        minimum = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        point = first & 0x0F;
        minimum = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        point = first & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > left)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (text[i] & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

jstring ToJavaString(JNIEnv* env, const char* text, std::size_t length) {
    std::vector<jchar> units;
    units.reserve(length);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (at < length) {
        unsigned char byte = bytes[at];
        if (byte < 0x80) {
            units.push_back(byte);
            ++at;
            continue;
        }
        char32_t point = 0;
        std::size_t used = DecodeUTF8(bytes + at, length - at, point);
        if (used == 0) {
            units.push_back(byte);
            ++at;
        } else if (point >= 0x10000) {
            point -= 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (point >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (point & 0x3FF)));
            at += used;
        } else {
            units.push_back(static_cast<jchar>(point));
            at += used;
        }
    }
    static const jchar none = 0;
    return env->NewString(units.empty() ? &none : units.data(), static_cast<jsize>(units.size()));
}


RWCString CurrentExceptionText(const char* unknownText) {
    try {
        throw;
    } catch (const ExceptionBase& e) {
        return RWCString(e.why());
    } catch (const std::bad_alloc&) {
        return RWCString("Out of memory");
    } catch (...) {
        return RWCString(unknownText);
    }
}

} // namespace tagbridge
