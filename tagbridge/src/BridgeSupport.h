#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/HandleRegistry.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCEndian.h"

// What every native of the bridge shares: handles, byte-order codes, strings in both directions, and the
// throwing of Java exceptions.

class DICOMObject;
class DICOMDataObject;
class PDU_Service;
class StandardStorage;
class VR;

namespace tagbridge {

extern const char* const kDICOMProxyException;  // "com/quorin/dicomproxy/DICOMProxyException"
extern const char* const kRuntimeException;     // "java/lang/RuntimeException"

// A native object crosses into Java as its whole address in a Java long, and back the same way.
inline jlong ToHandle(const void* object) { return static_cast<jlong>(reinterpret_cast<std::intptr_t>(object)); }
template <class T>
inline T* FromHandle(jlong handle) {
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(handle));
}

// Endian codes: 1 little endian, 2 big endian; 0 asks for the default given. False for any other code.
bool EndianFromCode(jint code, TCEndian::EndianType defaultEndian, TCEndian::EndianType& endian);

// Finds the class and throws a new instance with the message. Nothing is thrown when the class is missing,
// nor when a Java exception is pending already (it is the one the caller sees).
void throwJavaException(JNIEnv* env, const char* className, const char* message);
void throwDICOMProxyException(JNIEnv* env, const RWCString& message);
// As throwJavaException, with java/lang/RuntimeException as the fallback class (the message then names the
// missing class); when that is missing too the VM is ended with FatalError.
void throwJavaExceptionWithFallback(JNIEnv* env, const char* className, const char* message);

// The modified UTF-8 bytes of a Java string, used as the toolkit's 8-bit text and released when the holder
// goes. A null Java string gives IsNull().
class JavaUTF {
public:
    JavaUTF(JNIEnv* env, jstring text);
    ~JavaUTF();
    JavaUTF(const JavaUTF&) = delete;
    JavaUTF& operator=(const JavaUTF&) = delete;

    bool IsNull() const { return itsChars == nullptr; }
    const char* c_str() const { return itsChars ? itsChars : ""; }
    RWCString Text() const { return RWCString(c_str()); }

private:
    JNIEnv* itsEnv;
    jstring itsString;
    const char* itsChars;
};

// A Java string of 8-bit toolkit text (platform/os/HostText.h): UTF-8 sequences are decoded, Java's own
// forms of a zero character and of surrogates included, any other byte is taken as its Latin-1 character,
// so that no byte sequence can reach the VM as malformed modified UTF-8. Null when the VM cannot make the
// string (its exception is then pending).
jstring ToJavaString(JNIEnv* env, const char* text, std::size_t length);
inline jstring ToJavaString(JNIEnv* env, const RWCString& text) { return ToJavaString(env, text.data(), text.length()); }

// The text a native reports for the exception being handled (call it only inside a catch block): the
// message of an exception of the toolkit (StreamIOException, BadAllocException and the others), "Out of
// memory" for std::bad_alloc, the given text for anything else.
RWCString CurrentExceptionText(const char* unknownText);

// Runs the body of a native and turns every native exception into a DICOMProxyException with the text of
// CurrentExceptionText. Returns the body's result, or failure after an exception.
template <class R, class Body>
R Guarded(JNIEnv* env, R failure, const char* unknownText, Body&& body) {
    try {
        return body();
    } catch (...) {
        throwDICOMProxyException(env, CurrentExceptionText(unknownText));
    }
    return failure;
}

template <class Body>
void GuardedVoid(JNIEnv* env, const char* unknownText, Body&& body) {
    Guarded<int>(env, 0, unknownText, [&]() {
        body();
        return 0;
    });
}

// The kinds of registered handle (HandleRegistry) that name an object of the class.
template <class T>
constexpr unsigned HandleKinds();
template <>
constexpr unsigned HandleKinds<DICOMObject>() {
    return HandleRegistry::DataObject | HandleRegistry::CommandObject | HandleRegistry::SequenceItem;
}
template <>
constexpr unsigned HandleKinds<DICOMDataObject>() {
    return HandleRegistry::DataObject | HandleRegistry::SequenceItem;
}
template <>
constexpr unsigned HandleKinds<VR>() {
    return HandleRegistry::Element | HandleRegistry::Sequence;
}
template <>
constexpr unsigned HandleKinds<PDU_Service>() {
    return HandleRegistry::Association;
}
template <>
constexpr unsigned HandleKinds<StandardStorage>() {
    return HandleRegistry::Storage;
}

// The object named by a handle, held; a 0 handle throws DICOMProxyException "<what> handle is 0", and one that
// names no live object of the class "<what> handle is invalid" (nothing is read); both give an empty hold.
template <class T>
HeldObject<T> Required(JNIEnv* env, jlong handle, const char* what) {
    const char* fault = " handle is invalid";
    if (handle == 0) {
        fault = " handle is 0";
    } else {
        HeldObject<T> held(HandleRegistry::Find(FromHandle<const void>(handle), HandleKinds<T>()));
        if (held)
            return held;
    }
    RWCString message(what);
    message += fault;
    throwDICOMProxyException(env, message);
    return HeldObject<T>();
}

// Frees an object the registry owns for Java (HandleRegistry::Free): it goes once no call holds it. True for 0
// (nothing to free) and for a freed object; a handle of no such object of the kinds throws DICOMProxyException
// with the text and gives false.
bool FreeHandle(JNIEnv* env, jlong handle, unsigned kinds, const char* invalidText);

} // namespace tagbridge
