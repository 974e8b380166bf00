// The typed getters of com.quorin.dicomproxy.DICOMObjectProxy: one value by keyword, one private value by
// creator and keyword, and every value of an element by keyword.

#include <memory>
#include <vector>

#include "com_quorin_dicomproxy_DICOMObjectProxy.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/element/VR.h"
#include "tagcore/element/VRAccessBE.h"
#include "tagcore/element/VRAccessLE.h"

using namespace tagbridge;

namespace {

// Label passed to Required along with each handle the getters resolve, so all of them name the
// expected kind of object with the same text.
const char* const kObject = "DICOMObject";
// Ends in "::" because the name of the failing function is appended directly, giving for example
// "...DICOMObjectProxy::GetUINT16ArrayFromVR".
const char* const kAllocationFailure = "Unable to allocate memory for Java return value array in DICOMObjectProxy::";

// Resolves the keyword through the object's own data dictionary to a group and element number,
// then asks the object for that element. An unknown keyword gives null, and callers also have to
// expect null from GetVR, so each tests the pointer before dereferencing it. The pointer is
// borrowed from the object: nobody here deletes it, and it is used only while the caller's
// HeldObject is still in scope.
VR* ElementByName(DICOMObject& object, const RWCString& name) {
    // The second argument is left empty because the array getters take no creator; only the
    // single-value getters have a variant with one.
    const MDDEntry* entry = object.GetDataDictionary().Find(name, RWCString());
    return entry ? object.GetVR(entry->GetGroup(), entry->GetElement()) : nullptr;
}

// Reads every whole value of the element through the accessor of the object's byte order into a vector;
// false when the element has no value of that kind.
template <class T>
bool ReadAll(const DICOMObject& object, const VR& element, std::vector<T>& values,
             int (VRAccess::*read)(T*, unsigned int)) {
    // The length is in bytes, not values. An element of undefined length or without data is
    // refused here, before the division below could turn the length into a vector size.
    unsigned int length = element.GetLength();
    if (length == VR::UndefinedLength || !element.GetData())
        return false;
    // Integer division drops a trailing partial value: 7 bytes read as 2-byte values give 3
    // entries, and 3 bytes read as 4-byte values give none. The vector must be sized before the
    // read because the accessor writes straight into its storage.
    values.resize(length / sizeof(T));
    // Data too short for one whole value counts as success with no values, so the Java caller gets
    // an array of length 0. A null result is kept for a missing element, one without readable
    // data, or a failed read.
    if (values.empty())
        return true;
    // Held through the base type because read is a pointer to a VRAccess member; one call then
    // serves both byte orders, and the accessor is freed on return.
    std::unique_ptr<VRAccess> access;
    // The byte order comes from the object, not from the host or the element. The bytes 01 00 are
    // 1 as a little-endian 16-bit value but 256 as a big-endian one, so the wrong accessor would
    // give plausible but false numbers.
    if (object.GetEndian() == TCEndian::LittleEndian)
        access.reset(new VRAccessLE(element));
    else
        access.reset(new VRAccessBE(element));
    // The accessor copies only whole values; the capacity it checks is the element's length.
    return ((*access).*read)(values.data(), length) != 0;
}

// A value read by keyword (or by creator and keyword) into element 0 of the out array.
template <class T, class Store>
jboolean StoreFirst(JNIEnv* env, jarray out, int found, const T& value, Store store) {
    // The order matters: GetArrayLength must not be called on a null array, so out is tested
    // first. A missing value, a null array and an empty array all give JNI_FALSE with no Java
    // exception raised here, and the caller's array keeps its old contents.
    if (!found || !out || env->GetArrayLength(out) < 1)
        return JNI_FALSE;
    // Writing is left to the callback because this template sees only a jarray, which is enough to
    // ask for the length, while the SetXxxArrayRegion calls need the typed array that the caller
    // captured. Index 0 is known to exist by now, so the write cannot go out of bounds.
    store(value);
    return JNI_TRUE;
}

// Copies the values into a new Java int array, with failure naming the function to report if
// allocation fails. The cast to jsize holds for the vectors built here: the narrowest value read
// is 2 bytes and an element's length is 32-bit unsigned, so there are at most 2147483647 values.
jintArray ToIntArray(JNIEnv* env, const std::vector<jint>& values, const char* failure) {
    jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
    if (!array) {
        // A failed NewIntArray leaves an OutOfMemoryError pending. It has to be cleared first,
        // since most JNI calls are not allowed while an exception is pending, and the DICOM
        // exception is to take its place.
        env->ExceptionClear();
        // The first operand is wrapped in RWCString because two plain C strings cannot be joined
        // with +.
        throwDICOMProxyException(env, RWCString(kAllocationFailure) + failure);
        return nullptr;
    }
    // An empty vector may have a null data pointer, so the copy is skipped; the new array of
    // length 0 is still returned.
    if (!values.empty())
        env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return array;
}

// The 64-bit counterpart of ToIntArray, used for both signed and unsigned 32-bit values, with the
// same handling of failure and of empty input.
jlongArray ToLongArray(JNIEnv* env, const std::vector<jlong>& values, const char* failure) {
    jlongArray array = env->NewLongArray(static_cast<jsize>(values.size()));
    if (!array) {
        env->ExceptionClear();
        throwDICOMProxyException(env, RWCString(kAllocationFailure) + failure);
        return nullptr;
    }
    if (!values.empty())
        env->SetLongArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return array;
}

// Every US value of an element, zero-extended; null when it has none.
jintArray GetUINT16ArrayFromVR(JNIEnv* env, const DICOMObject& object, const VR* element) {
    std::vector<unsigned short> values;
    // The null test must come first, as ReadAll takes the element by reference. Callers can
    // therefore pass the result of a lookup without checking it.
    if (!element || !ReadAll<unsigned short>(object, *element, values, &VRAccess::GetUINT16))
        return nullptr;
    // Converts value by value, because SetIntArrayRegion reads 4-byte jints and could not take the
    // 2-byte storage directly. 65535 stays 65535, where a Java short would show -1.
    std::vector<jint> widened(values.begin(), values.end());
    return ToIntArray(env, widened, "GetUINT16ArrayFromVR");
}

} // namespace

extern "C" {

// ---- UINT16 ----

JNIEXPORT jintArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT16Array(JNIEnv* env, jclass,
                                                                                            jlong handle, jint group,
                                                                                            jint element) {
    // Guarded receives the value to hand back and the message for an unknown exception; the work
    // is done in the lambda so that it runs under that guard.
    return Guarded<jintArray>(env, nullptr, "Unknown exception in nativeGetUINT16Array", [&]() -> jintArray {
        // The holder stays in scope until the Java array is filled, which matters because the
        // element pointer used below belongs to the object. It can come back empty, so it is
        // tested before use.
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return nullptr;
        // Java has no unsigned 16-bit type, so the tag arrives as two ints and only the low 16
        // bits of each count: 0x0028 passes unchanged, while 0x10028 would also look up 0x0028.
        return GetUINT16ArrayFromVR(env, *object,
                                    object->GetVR(static_cast<unsigned short>(group), static_cast<unsigned short>(element)));
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT16Attribute(JNIEnv* env, jclass,
                                                                                               jlong handle, jstring name,
                                                                                               jintArray out) {
    // Declared outside the lambda, which captures it by reference, so the text stays valid for the
    // whole lookup. A null Java string is detected later through IsNull.
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetUINT16Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return JNI_FALSE;
        // Starts at 0 so that it is defined even when nothing is found; StoreFirst ignores it in
        // that case.
        unsigned short value = 0;
        int found = object->GetUINT16(nameText.Text(), value);
        // The value goes through a jint local because SetIntArrayRegion copies from an address and
        // needs a full 4-byte source.
        return StoreFirst(env, out, found, value, [&](unsigned short v) {
            jint widened = v;
            env->SetIntArrayRegion(out, 0, 1, &widened);
        });
    });
}

// Differs from the plain getter in taking a creator as well, which selects the overload of
// GetUINT16 with two texts. A null creator gives JNI_FALSE; it does not fall back to a lookup by
// keyword alone.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateUINT16Attribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name, jintArray out) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetPrivateUINT16Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return JNI_FALSE;
        unsigned short value = 0;
        // The creator goes first and the keyword second. Both are the same type, so swapping them
        // would still compile and merely look up the wrong thing.
        int found = object->GetUINT16(creatorText.Text(), nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](unsigned short v) {
            jint widened = v;
            env->SetIntArrayRegion(out, 0, 1, &widened);
        });
    });
}

JNIEXPORT jintArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT16AttributeArray(JNIEnv* env, jclass,
                                                                                                      jlong handle,
                                                                                                      jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jintArray>(env, nullptr, "Unknown exception in nativeGetUINT16AttributeArray", [&]() -> jintArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        // A keyword that resolves to nothing reaches the helper as a null element and comes back
        // as a null array, without an exception being raised here.
        return GetUINT16ArrayFromVR(env, *object, ElementByName(*object, nameText.Text()));
    });
}

// ---- INT16 ----

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetINT16Attribute(JNIEnv* env, jclass,
                                                                                              jlong handle, jstring name,
                                                                                              jintArray out) {
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetINT16Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return JNI_FALSE;
        short value = 0;
        int found = object->GetINT16(nameText.Text(), value);
        // Widening from short keeps the sign: the bit pattern 0xFFFB is -5 here, while the UINT16
        // getters would report 65531.
        return StoreFirst(env, out, found, value, [&](short v) {
            jint widened = v;
            env->SetIntArrayRegion(out, 0, 1, &widened);
        });
    });
}

// Either text being null ends the call before the object is searched, and out is then left
// untouched.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateINT16Attribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name, jintArray out) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetPrivateINT16Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return JNI_FALSE;
        short value = 0;
        int found = object->GetINT16(creatorText.Text(), nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](short v) {
            jint widened = v;
            env->SetIntArrayRegion(out, 0, 1, &widened);
        });
    });
}

JNIEXPORT jintArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetINT16AttributeArray(JNIEnv* env, jclass,
                                                                                                     jlong handle,
                                                                                                     jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jintArray>(env, nullptr, "Unknown exception in nativeGetINT16AttributeArray", [&]() -> jintArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        VR* element = ElementByName(*object, nameText.Text());
        std::vector<short> values;
        // The explicit template argument fixes the type of both the vector and the accessor
        // method, so the two must be changed together.
        if (!element || !ReadAll<short>(*object, *element, values, &VRAccess::GetINT16))
            return nullptr;
        std::vector<jint> widened(values.begin(), values.end());
        // Passes its full JNI name for the error text, so an allocation failure here can be told
        // apart from one in the shared UINT16 helper.
        return ToIntArray(env, widened, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetINT16AttributeArray");
    });
}

// ---- UINT32 ----

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT32Attribute(JNIEnv* env, jclass,
                                                                                               jlong handle, jstring name,
                                                                                               jlongArray out) {
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetUINT32Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return JNI_FALSE;
        unsigned int value = 0;
        int found = object->GetUINT32(nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](unsigned int v) {
            // Unsigned 32-bit values need a Java long: 4294967295 is kept as such, while a jint
            // would turn it into -1. This is why out is a long array in this group.
            jlong widened = static_cast<jlong>(v);
            env->SetLongArrayRegion(out, 0, 1, &widened);
        });
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateUINT32Attribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name, jlongArray out) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetPrivateUINT32Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return JNI_FALSE;
        // Must be an unsigned int, as GetUINT32 fills it by reference; the change to 64 bits
        // happens only when it is stored.
        unsigned int value = 0;
        int found = object->GetUINT32(creatorText.Text(), nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](unsigned int v) {
            jlong widened = static_cast<jlong>(v);
            env->SetLongArrayRegion(out, 0, 1, &widened);
        });
    });
}

JNIEXPORT jlongArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT32AttributeArray(JNIEnv* env, jclass,
                                                                                                       jlong handle,
                                                                                                       jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jlongArray>(env, nullptr, "Unknown exception in nativeGetUINT32AttributeArray", [&]() -> jlongArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        VR* element = ElementByName(*object, nameText.Text());
        std::vector<unsigned int> values;
        if (!element || !ReadAll<unsigned int>(*object, *element, values, &VRAccess::GetUINT32))
            return nullptr;
        // Zero-extends each value while copying, so values from 2147483648 upwards stay positive
        // in the Java array.
        std::vector<jlong> widened(values.begin(), values.end());
        return ToLongArray(env, widened, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT32AttributeArray");
    });
}

// ---- INT32 ----

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetINT32Attribute(JNIEnv* env, jclass,
                                                                                              jlong handle, jstring name,
                                                                                              jlongArray out) {
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetINT32Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return JNI_FALSE;
        int value = 0;
        int found = object->GetINT32(nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](int v) {
            // A jint would hold any INT32 value, but the Java signature uses long arrays here as
            // for UINT32. The sign is kept, so -1 is stored as the long -1.
            jlong widened = v;
            env->SetLongArrayRegion(out, 0, 1, &widened);
        });
    });
}

// The out array must be a long array although the values are 32-bit; the Java declaration has to
// match, because the array is written with SetLongArrayRegion.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateINT32Attribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name, jlongArray out) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetPrivateINT32Attribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return JNI_FALSE;
        int value = 0;
        int found = object->GetINT32(creatorText.Text(), nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](int v) {
            jlong widened = v;
            env->SetLongArrayRegion(out, 0, 1, &widened);
        });
    });
}

JNIEXPORT jlongArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetINT32AttributeArray(JNIEnv* env, jclass,
                                                                                                      jlong handle,
                                                                                                      jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jlongArray>(env, nullptr, "Unknown exception in nativeGetINT32AttributeArray", [&]() -> jlongArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        VR* element = ElementByName(*object, nameText.Text());
        std::vector<int> values;
        // One value per 4 bytes, so an element of 10 bytes yields 2 values and its last 2 bytes
        // are left out.
        if (!element || !ReadAll<int>(*object, *element, values, &VRAccess::GetINT32))
            return nullptr;
        std::vector<jlong> widened(values.begin(), values.end());
        return ToLongArray(env, widened, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetINT32AttributeArray");
    });
}

// ---- FLOAT ----

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetFLOATAttribute__JLjava_lang_String_2_3F(
    JNIEnv* env, jclass, jlong handle, jstring name, jfloatArray out) {
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetFLOATAttribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return JNI_FALSE;
        float value = 0;
        int found = object->GetFLOAT(nameText.Text(), value);
        // No widening is needed, as jfloat is a plain C++ float. Taking the address of the
        // parameter is fine because the JNI call copies the value before returning.
        return StoreFirst(env, out, found, value, [&](float v) { env->SetFloatArrayRegion(out, 0, 1, &v); });
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateFLOATAttribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name, jfloatArray out) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetPrivateFLOATAttribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return JNI_FALSE;
        float value = 0;
        // Only the value found under this creator and keyword is passed on; a zero result from
        // GetFLOAT leaves the caller's array as it was.
        int found = object->GetFLOAT(creatorText.Text(), nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](float v) { env->SetFloatArrayRegion(out, 0, 1, &v); });
    });
}

// The suffix encodes the Java parameter types, long and String, because the Java class overloads
// this native name; the single-value version adds _3F for its float array. JNI finds overloaded
// methods by these suffixes, so a change to the Java parameters must be matched here or the call
// fails to link.
JNIEXPORT jfloatArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetFLOATAttribute__JLjava_lang_String_2(
    JNIEnv* env, jclass, jlong handle, jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jfloatArray>(env, nullptr, "Unknown exception in nativeGetFLOATAttribute", [&]() -> jfloatArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        VR* element = ElementByName(*object, nameText.Text());
        std::vector<float> values;
        if (!element || !ReadAll<float>(*object, *element, values, &VRAccess::GetFLOAT))
            return nullptr;
        // Built in place, without a helper like ToIntArray, since this is the one getter that
        // returns a float array. An element with no whole value still gives an array of length 0.
        jfloatArray array = env->NewFloatArray(static_cast<jsize>(values.size()));
        if (!array) {
            // The pending OutOfMemoryError must go before the DICOM exception can be raised in its
            // place.
            env->ExceptionClear();
            throwDICOMProxyException(env, RWCString(kAllocationFailure) +
                                              "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetFLOATAttribute");
            return nullptr;
        }
        if (!values.empty())
            env->SetFloatArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    });
}

// ---- DOUBLE ----

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetDOUBLEAttribute(JNIEnv* env, jclass,
                                                                                               jlong handle, jstring name,
                                                                                               jdoubleArray out) {
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetDOUBLEAttribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return JNI_FALSE;
        double value = 0;
        int found = object->GetDOUBLE(nameText.Text(), value);
        // The double is stored at full precision. JNI_TRUE tells the caller that element 0 is
        // valid, which is how a stored 0.0 differs from a missing value.
        return StoreFirst(env, out, found, value, [&](double v) { env->SetDoubleArrayRegion(out, 0, 1, &v); });
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetPrivateDOUBLEAttribute(
    JNIEnv* env, jclass, jlong handle, jstring creator, jstring name, jdoubleArray out) {
    JavaUTF creatorText(env, creator);
    JavaUTF nameText(env, name);
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetPrivateDOUBLEAttribute", [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || creatorText.IsNull() || nameText.IsNull())
            return JNI_FALSE;
        double value = 0;
        // The overload is picked by the number of arguments; dropping the creator would still
        // compile but search by keyword alone.
        int found = object->GetDOUBLE(creatorText.Text(), nameText.Text(), value);
        return StoreFirst(env, out, found, value, [&](double v) { env->SetDoubleArrayRegion(out, 0, 1, &v); });
    });
}

JNIEXPORT jdoubleArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetDOUBLEAttributeArray(JNIEnv* env,
                                                                                                         jclass,
                                                                                                         jlong handle,
                                                                                                         jstring name) {
    JavaUTF nameText(env, name);
    return Guarded<jdoubleArray>(env, nullptr, "Unknown exception in nativeGetDOUBLEAttributeArray", [&]() -> jdoubleArray {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || nameText.IsNull())
            return nullptr;
        VR* element = ElementByName(*object, nameText.Text());
        std::vector<double> values;
        // Reads 8 bytes per value, so an element of 20 bytes gives 2 doubles. The test on element
        // guards the dereference in the same condition.
        if (!element || !ReadAll<double>(*object, *element, values, &VRAccess::GetDOUBLE))
            return nullptr;
        jdoubleArray array = env->NewDoubleArray(static_cast<jsize>(values.size()));
        if (!array) {
            env->ExceptionClear();
            throwDICOMProxyException(env, RWCString(kAllocationFailure) +
                                              "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetDOUBLEAttributeArray");
            return nullptr;
        }
        // The vector's doubles can be copied in one call because jdouble has the same layout,
        // unlike the integer getters, which need a widened copy first.
        if (!values.empty())
            env->SetDoubleArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    });
}

} // extern "C"
