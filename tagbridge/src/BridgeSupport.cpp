/*
 * Carries errors, strings, byte-order codes and handles between the natives and the Java VM.
 * Native exceptions become text in CurrentExceptionText, and the throw helpers turn such text into
 * a pending Java exception. That exception surfaces only once the native returns to Java, so
 * callers must still leave by their own return.
 */
#include "tagbridge/src/BridgeSupport.h"

#include "platform/os/HostText.h"

#include <cstdio>
#include <new>

namespace tagbridge {

const char* const kDICOMProxyException = "com/quorin/dicomproxy/DICOMProxyException";
const char* const kRuntimeException = "java/lang/RuntimeException";

// On an unknown code endian keeps its earlier value, so the result must be tested first. Code 0
// with a default of BigEndian gives BigEndian.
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
        // FindClass and ThrowNew must not be called while an exception is pending.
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
        // A C++ exception must not unwind into the VM's frames, so it ends here with a line on
        // stdout.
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
    // The failed lookup left its own exception pending, which has to go before the second
    // FindClass.
    env->ExceptionClear();
    // Class a/B with message x becomes a/B("x"), so the missing class still shows in the
    // RuntimeException.
    RWCString replaced(className);
    replaced += "(\"";
    replaced += message;
    replaced += "\")";
    jclass fallback = env->FindClass(kRuntimeException);
    if (!fallback) {
        RWCString fatal("PDU_ServiceProxy: FindClass(\"java/lang/RuntimeException\") failed while throwing: ");
        fatal += replaced;
        // FatalError does not return; it aborts the VM.
        env->FatalError(fatal.data());
        return;
    }
    env->ThrowNew(fallback, replaced.data());
    env->DeleteLocalRef(fallback);
}

JavaUTF::JavaUTF(JNIEnv* env, jstring text) : itsEnv(env), itsString(text), itsChars(nullptr) {
    // The VM may also return null here when it runs out of memory, so IsNull() covers that case as
    // well as a null string.
    if (text)
        itsChars = env->GetStringUTFChars(text, nullptr);
}

JavaUTF::~JavaUTF() {
    if (itsChars)
        itsEnv->ReleaseStringUTFChars(itsString, itsChars);
}

jstring ToJavaString(JNIEnv* env, const char* text, std::size_t length) {
    const std::u16string units = HostText::toUtf16(std::string_view(text, length));
    static const jchar none = 0;
    return env->NewString(units.empty() ? &none : reinterpret_cast<const jchar*>(units.data()),
                          static_cast<jsize>(units.size()));
}

RWCString CurrentExceptionText(const char* unknownText) {
    try {
        // Rethrows the exception in flight so that the handlers below can sort it by type; with
        // none in flight this would end the process through std::terminate.
        throw;
    } catch (const ExceptionBase& e) {
        return RWCString(e.why());
    } catch (const std::bad_alloc&) {
        return RWCString("Out of memory");
    } catch (...) {
        return RWCString(unknownText);
    }
}

bool FreeHandle(JNIEnv* env, jlong handle, unsigned kinds, const char* invalidText) {
    // A zero handle short-circuits before the registry is asked, so freeing it counts as success.
    if (handle == 0 || HandleRegistry::Free(FromHandle<const void>(handle), kinds))
        return true;
    throwDICOMProxyException(env, RWCString(invalidText));
    return false;
}

} // namespace tagbridge
