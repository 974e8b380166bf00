// The natives of com.quorin.dicomproxy.VRProxy: free-standing elements, their tags and values.

#include <cstring>
#include <memory>

#include "com_quorin_dicomproxy_VRProxy.h"
#include "tagbridge/src/BridgeElements.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/element/VR.h"

using namespace tagbridge;

namespace {

// Passed to Required along with the handle to name the kind of object in its error text;
// nativeFreeInstance spells out the full message itself.
const char* const kElement = "VR";

// The element named by the Java object's field nativeHandle, held; empty when there is none (0 or no field),
// and with "VR handle is invalid" thrown when the handle names no live element.
HeldObject<VR> ElementOf(JNIEnv* env, jobject self) {
    if (!self)
        return HeldObject<VR>();
    jclass type = env->GetObjectClass(self);
    if (!type)
        return HeldObject<VR>();
    jfieldID field = env->GetFieldID(type, "nativeHandle", "J");
    // The field ID does not depend on this local reference, so the reference can go before the ID
    // is used.
    env->DeleteLocalRef(type);
    if (!field) {
        // GetFieldID leaves a NoSuchFieldError pending when the field is missing. It is cleared so
        // that the case counts as "no element" and later JNI calls are allowed.
        env->ExceptionClear();
        return HeldObject<VR>();
    }
    const jlong handle = env->GetLongField(self, field);
    // A handle of 0 never reaches Required here, so an object without an element gives an empty
    // result and no exception.
    return handle ? Required<VR>(env, handle, kElement) : HeldObject<VR>();
}

// The element's value replaced by count bytes (an odd count padded with a blank).
void SetValue(VR& element, const unsigned char* bytes, unsigned int count) {
    // A count of 0 goes to Reset and the bytes are not read. An empty array range and a direct
    // buffer range with start equal to end both come this way.
    if (count == 0) {
        element.Reset();
        return;
    }
    element.SetData(bytes, count, ' ');
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeCreateInstance(JNIEnv* env, jclass, jint code) {
    TCEndian::EndianType endian;
    if (!EndianFromCode(code, TCEndian::itsNativeEndian, endian)) {
        // The Java exception is only pending after this call, so the return is needed to keep the
        // unset endian from being used.
        throwDICOMProxyException(env, RWCString("Invalid endian type"));
        return 0;
    }
    return Guarded<jlong>(env, 0, "Unknown exception while creating an element",
                          [&]() -> jlong {
        // The unique_ptr owns the element until release, so it is freed if HandOut throws.
        std::unique_ptr<VR> element(new VR(endian, VR::itsDefaultMemoryAllocater));
        // The element is handed out under the kind Element before its handle leaves for Java;
        // nativeFreeInstance asks FreeHandle for the same kind.
        element->HandOut(HandleRegistry::Element);
        return ToHandle(element.release());
    });
}

// Frees only an element Java owns: one it made and no object has taken, or one an object handed back.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeFreeInstance(JNIEnv* env, jclass, jlong handle) {
    // Freeing handle 0 is a quiet no-op that answers false.
    if (handle == 0)
        return JNI_FALSE;
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception while freeing an element", [&]() -> jboolean {
        return FreeHandle(env, handle, HandleRegistry::Element, "VR handle is invalid") ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeSetGroup(JNIEnv* env, jclass, jlong handle,
                                                                             jint group) {
    if (handle == 0)
        return JNI_FALSE;
    HeldObject<VR> element = Required<VR>(env, handle, kElement);
    // False has two meanings for Java: with handle 0 nothing is thrown, while a handle that names
    // no live element also leaves an exception pending.
    if (!element)
        return JNI_FALSE;
    // Only the low 16 bits count: 0x10010 sets group 0x0010, and a Java short of -1 sets 0xFFFF.
    element->SetGroup(static_cast<unsigned short>(group & 0xFFFF));
    return JNI_TRUE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeSetElement(JNIEnv* env, jclass, jlong handle,
                                                                               jint number) {
    if (handle == 0)
        return JNI_FALSE;
    HeldObject<VR> element = Required<VR>(env, handle, kElement);
    if (!element)
        return JNI_FALSE;
    // Cut to 16 bits in the same way as the group.
    element->SetElement(static_cast<unsigned short>(number & 0xFFFF));
    return JNI_TRUE;
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetGroup(JNIEnv* env, jclass, jlong handle) {
    HeldObject<VR> element = Required<VR>(env, handle, kElement);
    // 0 is returned both for a missing element and for a group that is 0, so the number alone does
    // not tell Java that the call failed.
    return element ? static_cast<jint>(element->GetGroup()) : 0;
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetElement(JNIEnv* env, jclass, jlong handle) {
    HeldObject<VR> element = Required<VR>(env, handle, kElement);
    return element ? static_cast<jint>(element->GetElement()) : 0;
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetTypeCode(JNIEnv* env, jclass, jlong handle) {
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetTypeCode", [&]() -> jstring {
        // The hold lasts until the Java string has been made, so the text is read while the
        // element is held.
        HeldObject<VR> element = Required<VR>(env, handle, kElement);
        return element ? ToJavaString(env, element->GetTypeCodeAsString()) : nullptr;
    });
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetEndian(JNIEnv* env, jclass, jlong handle) {
    HeldObject<VR> element = Required<VR>(env, handle, kElement);
    // The value is the toolkit's enum number as it stands, with 0 also standing in when there is
    // no element.
    return element ? static_cast<jint>(element->GetEndian()) : 0;
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetPrintableString(JNIEnv* env, jclass, jlong handle) {
    if (handle == 0)
        return nullptr;
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetPrintableString", [&]() -> jstring {
        HeldObject<VR> element = Required<VR>(env, handle, kElement);
        if (!element)
            return nullptr;
        // The whole value text is built first and cut afterwards: 3000 characters become the first
        // 2047, while exactly 2047 stay untouched.
        RWCString text = ValueText(*element);
        // The text buffer of the printable string holds 2047 characters.
        if (text.length() > 2047)
            text = RWCString(text.data(), 2047);
        return ToJavaString(env, text);
    });
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeSetData(JNIEnv* env, jobject self, jbyteArray data,
                                                                        jint offset, jint length) {
    GuardedVoid(env, "Unknown exception in nativeSetData", [&]() {
        HeldObject<VR> element = ElementOf(env, self);
        if (!element)
            return;
        // Checked before GetArrayLength, which must not be given a null array.
        if (!data) {
            throwJavaException(env, "java/lang/NullPointerException", "VRProxy.nativeSetData: data is null");
            return;
        }
        jsize size = env->GetArrayLength(data);
        // The length is compared with size - offset because offset + length could overflow. With
        // 20 bytes, offset 10 and length 2147483647, the test is against 10 and refuses. The
        // earlier tests ensure that the difference is not negative.
        if (offset < 0 || length < 0 || offset > size || length > size - offset) {
            RWCString message("VRProxy.nativeSetData: offset ");
            message += RWCString(std::to_string(offset).c_str());
            message += " and length ";
            message += RWCString(std::to_string(length).c_str());
            message += " are outside the array of ";
            message += RWCString(std::to_string(size).c_str());
            message += " bytes";
            throwDICOMProxyException(env, message);
            return;
        }
        // From here to the release no other JNI call may be made, so all checks and message
        // building come before it.
        void* bytes = env->GetPrimitiveArrayCritical(data, nullptr);
        if (!bytes)
            return;
        try {
            SetValue(*element, static_cast<const unsigned char*>(bytes) + offset, static_cast<unsigned int>(length));
        } catch (...) {
            // The array must be released before the exception leaves this block, as nothing
            // further out knows of the pointer.
            env->ReleasePrimitiveArrayCritical(data, bytes, JNI_ABORT);
            throw;
        }
        // JNI_ABORT skips copying back to the Java array, since the bytes were only read.
        env->ReleasePrimitiveArrayCritical(data, bytes, JNI_ABORT);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetData(JNIEnv* env, jobject self) {
    HeldObject<VR> element = ElementOf(env, self);
    if (!element)
        return nullptr;
    // An undefined length has no value bytes here: an empty array.
    unsigned int length = element->GetLength();
    // Missing data is treated like an undefined length, so Java gets an empty array. A null result
    // is left for no element or a failed allocation.
    if (length == VR::UndefinedLength || !element->GetData())
        length = 0;
    jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    // The copy is skipped when the allocation failed, and for length 0, where GetData may be null.
    if (array && length)
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte*>(element->GetData()));
    return array;
}

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeDirectSetData(JNIEnv* env, jobject self, jobject buffer,
                                                                              jint start, jint end) {
    GuardedVoid(env, "Unknown exception in nativeDirectSetData", [&]() {
        HeldObject<VR> element = ElementOf(env, self);
        if (!element)
            return;
        // GetDirectBufferAddress gives null for a buffer that is not direct, so that case and a
        // null buffer end in the same message.
        void* address = buffer ? env->GetDirectBufferAddress(buffer) : nullptr;
        if (!address) {
            throwDICOMProxyException(env, RWCString("no direct buffer found"));
            return;
        }
        jlong capacity = env->GetDirectBufferCapacity(buffer);
        // The range is half open: start 4 and end 10 take the six bytes 4 to 9. Only the capacity
        // limits it; the buffer's own position and limit are not consulted. A VM that reports
        // capacity -1 has every range refused here.
        if (start < 0 || end < start || end > capacity) {
            RWCString message("VRProxy.nativeDirectSetData: start ");
            message += RWCString(std::to_string(start).c_str());
            message += " and end ";
            message += RWCString(std::to_string(end).c_str());
            message += " are outside the buffer of ";
            message += RWCString(std::to_string(capacity).c_str());
            message += " bytes";
            throwDICOMProxyException(env, message);
            return;
        }
        SetValue(*element, static_cast<const unsigned char*>(address) + start, static_cast<unsigned int>(end - start));
    });
}

JNIEXPORT jobject JNICALL Java_com_quorin_dicomproxy_VRProxy_nativeGetDirectByteBuffer(JNIEnv* env, jobject self) {
    HeldObject<VR> element = ElementOf(env, self);
    // An empty value gives null here, whereas nativeGetData answers it with an empty array.
    if (!element || !element->GetData() || element->GetLength() == 0 || element->GetLength() == VR::UndefinedLength)
        return nullptr;
    // The buffer is a view of the element's own memory, not a copy: writes through it change the
    // value, and Java must not use it once that memory has been replaced or freed.
    return env->NewDirectByteBuffer(element->GetData(), static_cast<jlong>(element->GetLength()));
}

} // extern "C"
