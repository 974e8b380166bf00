/*
 * Calls Java methods and reads Java fields, arrays and strings through JNI, turning a missing
 * object, method or result into a default value. Named getters pass through MethodToCall, which
 * checks the object and finds the method, then CallById or callObject, which make the call and
 * test for an exception. Java errors are mostly left pending, so later calls see them through
 * MayCall and do nothing. Separately, cacheJavaIDs builds a table of classes and members and
 * publishes it through one atomic pointer; getPoint and getRectangle depend on that table, so it
 * has to run before they can return real values.
 */
#include "rastro/java/QNUtil.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"

namespace {

// The cache readers see: published once filled, never freed (a reader on another thread may hold it).
std::atomic<const QNJavaIDs*> gPublishedIDs{nullptr};

// Whether JNI may be called: no environment, or a Java exception already pending, means it may not.
bool MayCall(JNIEnv* env) {
    // JNI permits only a few functions, such as ExceptionCheck, ExceptionClear and DeleteLocalRef,
    // while an exception is pending. Lookups and calls are not among them, hence this test before
    // each chain of calls.
    return env && !env->ExceptionCheck();
}

// A global reference to a class of the Java platform, looked up once; null when it cannot be had.
jclass PlatformClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local) {
        // Without the clear, a failed lookup would leave an error pending and change what the
        // caller's next JNI call may do.
        env->ExceptionClear();
        return nullptr;
    }
    // A local reference ends with the native call that made it and belongs to one thread. The
    // callers keep the result in a static, so it has to be global.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

bool IsString(JNIEnv* env, jobject object) {
    // The static is filled by the first call, and C++ makes other threads wait for that. Later
    // calls cost only the IsInstanceOf.
    static const jclass stringClass = PlatformClass(env, "java/lang/String");
    return stringClass && env->IsInstanceOf(object, stringClass);
}

bool IsShortArray(JNIEnv* env, jobject object) {
    // "[S" is the JNI name of short[]; FindClass takes array classes in this descriptor form.
    static const jclass shortArrayClass = PlatformClass(env, "[S");
    return shortArrayClass && env->IsInstanceOf(object, shortArrayClass);
}

// The method to call on object: null for a missing argument, a pending exception or an object of another
// class (nothing pending then), and for a method the class lacks (its NoSuchMethodError pending).
jmethodID MethodToCall(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                       const char* signature) {
    // isReadable has to come before GetMethodID: an identifier found in javaClass may only be used
    // on an instance of that class or of a subclass. For such an instance the call still reaches
    // an overriding method of the subclass.
    if (!name || !QNUtil::isReadable(env, object, javaClass))
        return nullptr;
    return env->GetMethodID(javaClass, name, signature);
}

// The result of one call through Call (one of JNIEnv's Call<Type>MethodA), or T's zero when it cannot be
// made or throws.
template <class T, T (JNIEnv::*Call)(jobject, jmethodID, const jvalue*)>
T CallById(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments) {
    // A null method arrives here whenever MethodToCall refused, so the named getters need no check
    // of their own between lookup and call.
    if (!method || !MayCall(env))
        return T();
    T result = (env->*Call)(object, method, arguments);
    // After a throw the returned value has no meaning, so it is replaced by zero. ExceptionCheck
    // leaves the exception pending.
    return env->ExceptionCheck() ? T() : result;
}

// The result of a method without arguments, looked up by name, or T's zero when it cannot be called or throws.
template <class T, T (JNIEnv::*Call)(jobject, jmethodID, const jvalue*)>
T CallWithoutArguments(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                       const char* signature) {
    return CallById<T, Call>(env, object, MethodToCall(env, javaClass, object, name, signature), nullptr);
}

// The object a method looked up by name returns, as a new local reference; null when it cannot be called,
// throws or returns null. arguments holds as many values as the signature takes.
jobject CallObject(JNIEnv* env, jclass javaClass, jobject object, const char* name, const char* signature,
                   const jvalue* arguments) {
    return QNUtil::callObject(env, object, MethodToCall(env, javaClass, object, name, signature), arguments);
}

jobject CallObjectWithoutArguments(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                   const char* signature) {
    return CallObject(env, javaClass, object, name, signature, nullptr);
}

// JNIEnv's Get<Type>ArrayRegion for one kind of Java array.
template <class Element, class Array> using ArrayRegion = void (JNIEnv::*)(Array, jsize, jsize, Element*);

// A copy of a Java array, read through Region; null when memory for it cannot be had.
template <class Element, class Array, ArrayRegion<Element, Array> Region>
std::unique_ptr<Element[]> CopyArray(JNIEnv* env, Array array, jsize length) {
    // A length of 0 still allocates, giving a non-null pointer to no elements. That lets
    // ArrayGetter's callers tell an empty array from a null one.
    std::unique_ptr<Element[]> copy(new (std::nothrow) Element[length > 0 ? length : 0]);
    if (copy && length > 0)
        (env->*Region)(array, 0, length, copy.get());
    return copy;
}

// A copy of the array a method without arguments returns (signature "()[<type>"), count set to its length.
template <class Element, class Array, ArrayRegion<Element, Array> Region>
std::unique_ptr<Element[]> ArrayGetter(JNIEnv* env, jclass javaClass, jobject object, int& count,
                                       const char* name, const char* signature) {
    // The cast is unchecked; it holds because the signature, part of the method lookup, fixes the
    // array type that Java returns.
    auto array = static_cast<Array>(CallObjectWithoutArguments(env, javaClass, object, name, signature));
    if (!array)
        return nullptr;
    jsize length = env->GetArrayLength(array);
    std::unique_ptr<Element[]> copy = CopyArray<Element, Array, Region>(env, array, length);
    // Deleted at once, because local references otherwise pile up until the native method returns
    // to Java, which matters when a getter runs in a loop.
    env->DeleteLocalRef(array);
    // count changes only together with a non-null result, so a caller's earlier value survives a
    // failure.
    if (copy)
        count = length;
    return copy;
}

// The float fields of an object, in order, into values; a field the object's class lacks leaves 0 in its
// place and its NoSuchFieldError pending, and the fields after it are not read.
void ReadFloatFields(JNIEnv* env, jobject object, std::initializer_list<const char*> fields, jfloat* values) {
    // The fields are looked up in the object's own class, which also finds inherited fields. "F"
    // matches only fields declared float.
    jclass objectClass = env->GetObjectClass(object);
    int index = 0;
    for (const char* field : fields) {
        jfieldID id = env->GetFieldID(objectClass, field, "F");
        // GetFieldID must not be called again while its NoSuchFieldError is pending, so the loop
        // ends here. With x found and y missing, the values are x, 0 and zeros for the rest.
        if (!id)
            break;
        values[index++] = env->GetFloatField(object, id);
    }
    // Deleting a local reference is allowed even with the field error pending.
    env->DeleteLocalRef(objectClass);
}

// Shared by getRectangle2D and getPoint2D: calls the getter, then copies the named fields into a
// new array with one place per name, in the order given.
std::unique_ptr<jfloat[]> GeometryGetter(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                         const char* signature, std::initializer_list<const char*> fields) {
    jobject geometry = CallObjectWithoutArguments(env, javaClass, object, name, signature);
    if (!geometry)
        return nullptr;
    // The trailing parentheses set the floats to zero; ReadFloatFields relies on this for the
    // places it never reaches.
    std::unique_ptr<jfloat[]> values(new (std::nothrow) jfloat[fields.size()]());
    if (values)
        ReadFloatFields(env, geometry, fields, values.get());
    env->DeleteLocalRef(geometry);
    return values;
}

// A Java string of the text up to its first NUL: as UTF-8 when it is, else byte by byte as ISO 8859-1.
jstring NewJavaString(JNIEnv* env, const RWCString& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t length = std::strlen(text.data());
    std::u16string units;
    // Each UTF-8 byte yields at most one UTF-16 unit, four bytes giving two, so length is enough
    // for both readings of the text.
    units.reserve(length);
    if (!QNUtil::decodeUtf8(bytes, length, units)) {
        // decodeUtf8 may have appended units before it met the bad byte, so they are dropped
        // before the second reading. The bytes 0x41 0xE9 first give 'A' and then fail; read singly
        // they become U+0041 and U+00E9.
        units.clear();
        for (std::size_t i = 0; i < length; ++i)
            units.push_back(static_cast<char16_t>(bytes[i]));
    }
    // NewString takes an explicit length and UTF-16 units, so the text needs no terminator and
    // avoids NewStringUTF, which accepts modified UTF-8 only.
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// Takes the pending exception aside (cleared) and keeps the first one taken.
void HoldFirstError(JNIEnv* env, jthrowable& first) {
    // ExceptionOccurred hands out a new local reference, so it has to be either kept in first or
    // deleted. The clear that follows is what allows the next member lookup to run.
    jthrowable error = env->ExceptionOccurred();
    if (!error)
        return;
    env->ExceptionClear();
    if (!first)
        first = error;
    else
        env->DeleteLocalRef(error);
}

// The two overloads differ in the type of slot: a jmethodID is looked up as a method, a jfieldID
// as a field. The fetching macro can therefore emit the same call for both kinds.
void FetchMember(JNIEnv* env, jclass javaClass, const char* name, const char* signature, jmethodID& slot,
                 jthrowable& firstError) {
    slot = env->GetMethodID(javaClass, name, signature);
    if (!slot)
        HoldFirstError(env, firstError);
}

// The field counterpart, where signature is the field's type descriptor instead of a method
// signature.
void FetchMember(JNIEnv* env, jclass javaClass, const char* name, const char* signature, jfieldID& slot,
                 jthrowable& firstError) {
    slot = env->GetFieldID(javaClass, name, signature);
    if (!slot)
        HoldFirstError(env, firstError);
}

// Per class: Fetch_<slot> fetches its members (nothing when the class was not found; the classes without
// cached members have no use for theirs), SameAs_<slot> compares two fillings.
#define QN_FETCH_MEMBER(Kind, name, signature)                                                               \
    FetchMember(env, slots.javaClass, #name, signature, slots.name, firstError);
#define QN_SAME_MEMBER(Kind, name, signature) same = same && a.name == b.name;
// MEMBERS is itself a macro that applies its argument to each cached member of the class, so
// fetching and comparing follow one list. Classes are compared with IsSameObject because two
// references to one class may differ as pointers; the member identifiers are compared directly.
#define QN_DEFINE_CLASS_STEPS(slot, javaName, need, MEMBERS)                                                 \
    [[maybe_unused]] void Fetch_##slot(JNIEnv* env, QNJavaIDs::slot##Slots& slots, jthrowable& firstError) { \
        if (slots.javaClass) {                                                                               \
            MEMBERS(QN_FETCH_MEMBER)                                                                         \
        }                                                                                                    \
    }                                                                                                        \
    bool SameAs_##slot(JNIEnv* env, const QNJavaIDs::slot##Slots& a, const QNJavaIDs::slot##Slots& b) {      \
        bool same = (a.javaClass == nullptr) == (b.javaClass == nullptr) &&                                  \
                    (!a.javaClass || env->IsSameObject(a.javaClass, b.javaClass));                           \
        MEMBERS(QN_SAME_MEMBER)                                                                              \
        return same;                                                                                         \
    }
QN_JAVA_ID_CLASSES(QN_DEFINE_CLASS_STEPS)
#undef QN_DEFINE_CLASS_STEPS
#undef QN_SAME_MEMBER
#undef QN_FETCH_MEMBER

enum class ClassNeed { Required, Optional };

// Looks a class up; false when a required class is missing (its error left pending). A missing optional
// class leaves the slot null with its error cleared.
bool LookUpClass(JNIEnv* env, const char* name, ClassNeed need, jclass& slot) {
    // On failure FindClass returns null with an error pending. Only the optional case clears it,
    // so that the next class can be looked up.
    slot = env->FindClass(name);
    if (slot)
        return true;
    if (need == ClassNeed::Required)
        return false;
    env->ExceptionClear();
    return true;
}

bool SameIDs(JNIEnv* env, const QNJavaIDs& a, const QNJavaIDs& b) {
#define QN_SAME_CLASS(slot, javaName, need, MEMBERS) &&SameAs_##slot(env, a.slot, b.slot)
    // Expands to true && SameAs_... && SameAs_..., with one term per cached class, and stops at
    // the first difference.
    return true QN_JAVA_ID_CLASSES(QN_SAME_CLASS);
#undef QN_SAME_CLASS
}

void ReleaseClasses(JNIEnv* env, QNJavaIDs& ids) {
// Each slot is set to null after its release, so a second pass over the same table does nothing.
// The slots must hold global references or null by then.
#define QN_RELEASE(slot, javaName, need, MEMBERS)                                                            \
    if (ids.slot.javaClass) {                                                                                \
        env->DeleteGlobalRef(ids.slot.javaClass);                                                            \
        ids.slot.javaClass = nullptr;                                                                        \
    }
    QN_JAVA_ID_CLASSES(QN_RELEASE)
#undef QN_RELEASE
}

// Replaces the local class references of ids by global ones; false (with none kept) when one cannot be had.
bool GlobaliseClasses(JNIEnv* env, QNJavaIDs& ids) {
    // The copy keeps the local references readable while the slots of ids are overwritten. The
    // locals themselves are not deleted here; cacheJavaIDs ends them with its local frame.
    QNJavaIDs locals = ids;
    bool made = true;
// Once one global reference fails, the remaining slots become null instead of keeping their
// locals. ReleaseClasses then meets only global references, as DeleteGlobalRef requires.
#define QN_GLOBALISE(slot, javaName, need, MEMBERS)                                                          \
    if (locals.slot.javaClass) {                                                                             \
        ids.slot.javaClass = made ? static_cast<jclass>(env->NewGlobalRef(locals.slot.javaClass)) : nullptr; \
        made = made && ids.slot.javaClass;                                                                   \
    }
    QN_JAVA_ID_CLASSES(QN_GLOBALISE)
#undef QN_GLOBALISE
    if (!made)
        ReleaseClasses(env, ids);
    return made;
}

// The number of classes in the cache.
constexpr int kCachedClasses = 0
#define QN_COUNT_CLASS(slot, javaName, need, MEMBERS) +1
    QN_JAVA_ID_CLASSES(QN_COUNT_CLASS);
#undef QN_COUNT_CLASS

} // namespace

bool QNUtil::isReadable(JNIEnv* env, jobject object, jclass javaClass) {
    return MayCall(env) && object && javaClass && env->IsInstanceOf(object, javaClass);
}

jint QNUtil::callInt(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments) {
    return CallById<jint, &JNIEnv::CallIntMethodA>(env, object, method, arguments);
}

bool QNUtil::callBoolean(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments) {
    // Compared with JNI_TRUE because jboolean is an unsigned 8-bit type, while this method returns
    // a C++ bool.
    return CallById<jboolean, &JNIEnv::CallBooleanMethodA>(env, object, method, arguments) == JNI_TRUE;
}

// Written apart from CallById because an object result is a local reference that needs deleting
// when an exception came with it.
jobject QNUtil::callObject(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments) {
    if (!method || !MayCall(env))
        return nullptr;
    jobject result = env->CallObjectMethodA(object, method, arguments);
    if (env->ExceptionCheck()) {
        if (result)
            env->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

jint QNUtil::callIntMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallWithoutArguments<jint, &JNIEnv::CallIntMethodA>(env, javaClass, object, name, "()I");
}

jlong QNUtil::callLongMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallWithoutArguments<jlong, &JNIEnv::CallLongMethodA>(env, javaClass, object, name, "()J");
}

jshort QNUtil::callShortMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallWithoutArguments<jshort, &JNIEnv::CallShortMethodA>(env, javaClass, object, name, "()S");
}

jfloat QNUtil::callFloatMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallWithoutArguments<jfloat, &JNIEnv::CallFloatMethodA>(env, javaClass, object, name, "()F");
}

jdouble QNUtil::callDoubleMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallWithoutArguments<jdouble, &JNIEnv::CallDoubleMethodA>(env, javaClass, object, name, "()D");
}

bool QNUtil::callBooleanMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallWithoutArguments<jboolean, &JNIEnv::CallBooleanMethodA>(env, javaClass, object, name, "()Z") ==
           JNI_TRUE;
}

RWCString QNUtil::callStringMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    // takeString deletes the returned reference after copying, so no Java reference outlives this
    // call.
    return takeString(env, CallObjectWithoutArguments(env, javaClass, object, name, "()Ljava/lang/String;"));
}

jobject QNUtil::callVectorMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name) {
    return CallObjectWithoutArguments(env, javaClass, object, name, "()Ljava/util/Vector;");
}

jobject QNUtil::callObjectMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                 const char* signature, jobject argument) {
    // jvalue is a union; its member l carries object references. A null argument is passed on as
    // Java null.
    jvalue arguments[1];
    arguments[0].l = argument;
    return CallObject(env, javaClass, object, name, signature, arguments);
}

jobject QNUtil::callObjectMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                                 const char* signature) {
    return CallObjectWithoutArguments(env, javaClass, object, name, signature);
}

void QNUtil::callVoidMethod(JNIEnv* env, jclass javaClass, jobject object, const char* name, const char* signature,
                            const jvalue* arguments) {
    jmethodID method = MethodToCall(env, javaClass, object, name, signature);
    if (method && MayCall(env)) {
        env->CallVoidMethodA(object, method, arguments);
        // What the method throws stays pending for the Java caller.
        env->ExceptionCheck();
    }
}

// The signature has to end in V, as JNI treats a constructor as a void method named <init>; one
// taking two ints is "(II)V".
jobject QNUtil::newObject(JNIEnv* env, jclass javaClass, const char* signature, const jvalue* arguments) {
    if (!javaClass || !MayCall(env))
        return nullptr;
    jmethodID constructor = env->GetMethodID(javaClass, "<init>", signature);
    if (!constructor)
        return nullptr;
    jobject made = env->NewObjectA(javaClass, constructor, arguments);
    if (env->ExceptionCheck()) {
        if (made)
            env->DeleteLocalRef(made);
        return nullptr;
    }
    return made;
}

std::unique_ptr<jfloat[]> QNUtil::getFloatArray(JNIEnv* env, jclass javaClass, jobject object, int& count,
                                                const char* name) {
    return ArrayGetter<jfloat, jfloatArray, &JNIEnv::GetFloatArrayRegion>(env, javaClass, object, count, name,
                                                                          "()[F");
}

std::unique_ptr<jbyte[]> QNUtil::getByteArray(JNIEnv* env, jclass javaClass, jobject object, int& count,
                                              const char* name) {
    return ArrayGetter<jbyte, jbyteArray, &JNIEnv::GetByteArrayRegion>(env, javaClass, object, count, name,
                                                                       "()[B");
}

std::unique_ptr<jdouble[]> QNUtil::getDoubleArray(JNIEnv* env, jclass javaClass, jobject object, int& count,
                                                  const char* name) {
    return ArrayGetter<jdouble, jdoubleArray, &JNIEnv::GetDoubleArrayRegion>(env, javaClass, object, count,
                                                                             name, "()[D");
}

std::unique_ptr<jfloat[]> QNUtil::getRectangle2D(JNIEnv* env, jclass javaClass, jobject object,
                                                 const char* name) {
    std::unique_ptr<jfloat[]> box = GeometryGetter(
        env, javaClass, object, name, "()Ljava/awt/geom/Rectangle2D$Float;", {"x", "y", "width", "height"});
    // Turns width and height into the right and bottom edges in place: x 10, y 20, width 30,
    // height 5 becomes 10, 20, 40, 25.
    if (box) {
        box[2] += box[0];
        box[3] += box[1];
    }
    return box;
}

std::unique_ptr<jfloat[]> QNUtil::getPoint2D(JNIEnv* env, jclass javaClass, jobject object,
                                             const char* name) {
    return GeometryGetter(env, javaClass, object, name, "()Ljava/awt/geom/Point2D$Float;", {"x", "y"});
}

void QNUtil::callStringSetter(JNIEnv* env, jclass javaClass, jobject object, const char* name,
                              const RWCString& value) {
    // The setter is looked up before the string is built, so a class without it costs no Java
    // allocation.
    jmethodID method = MethodToCall(env, javaClass, object, name, "(Ljava/lang/String;)V");
    if (!method)
        return;
    jstring text = NewJavaString(env, value);
    if (!text)
        return;
    env->CallVoidMethod(object, method, text);
    // What the setter throws stays pending for the Java caller.
    env->ExceptionCheck();
    // The string was made here and the setter has already run, so the local reference can go, even
    // with the setter's exception pending.
    env->DeleteLocalRef(text);
}

jstring QNUtil::newJavaString(JNIEnv* env, const RWCString& value) {
    return MayCall(env) ? NewJavaString(env, value) : nullptr;
}

RWCString QNUtil::toRWCString(JNIEnv* env, jobject javaString) {
    // The IsString test guards the cast below: GetStringUTFChars on an object of another class is
    // undefined behaviour in JNI.
    if (!MayCall(env) || !javaString || !IsString(env, javaString))
        return RWCString();
    auto text = static_cast<jstring>(javaString);
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars)
        return RWCString();
    // The copy is made before the release, after which chars is invalid. Modified UTF-8 writes
    // U+0000 as 0xC0 0x80, so the copy holds no zero byte, and newJavaString can turn the whole
    // text back into the same characters.
    RWCString copy(chars, static_cast<std::size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

RWCString QNUtil::getObjectArrayString(JNIEnv* env, jobjectArray objectArray, int index) {
    // The index is tested here because GetObjectArrayElement would otherwise leave an
    // ArrayIndexOutOfBoundsException pending.
    if (!MayCall(env) || !objectArray || index < 0 || index >= env->GetArrayLength(objectArray))
        return RWCString();
    return takeString(env, env->GetObjectArrayElement(objectArray, index));
}

// Deletes the reference even when toRWCString gives an empty text because an exception is pending
// or the object is no string. The caller must not use the reference afterwards.
RWCString QNUtil::takeString(JNIEnv* env, jobject javaString) {
    if (!javaString)
        return RWCString();
    RWCString copy = toRWCString(env, javaString);
    env->DeleteLocalRef(javaString);
    return copy;
}

std::unique_ptr<jshort[]> QNUtil::getShortArray(JNIEnv* env, jshortArray shortArray, int* count) {
    // The jshortArray type is only a C++ label on a reference, so the real Java class is tested
    // before elements are copied.
    if (!MayCall(env) || !shortArray || !IsShortArray(env, shortArray))
        return nullptr;
    jsize length = env->GetArrayLength(shortArray);
    if (length <= 0)
        return nullptr;
    std::unique_ptr<jshort[]> copy =
        CopyArray<jshort, jshortArray, &JNIEnv::GetShortArrayRegion>(env, shortArray, length);
    if (copy && count)
        *count = length;
    return copy;
}

void QNUtil::getPoint(JNIEnv* env, jobject pointObject, int& x, int& y) {
    const auto& point = javaIDs().point;
    // The identifiers are tested first: the class may be cached while one of its fields was not
    // found. x and y are written both or not at all.
    if (!point.x || !point.y || !isReadable(env, pointObject, point.javaClass))
        return;
    x = env->GetIntField(pointObject, point.x);
    y = env->GetIntField(pointObject, point.y);
}

RECT QNUtil::getRectangle(JNIEnv* env, jobject rectangleObject) {
    RECT box{0, 0, 0, 0};
    const auto& rectangle = javaIDs().rectangle;
    if (!rectangle.x || !rectangle.y || !rectangle.width || !rectangle.height ||
        !isReadable(env, rectangleObject, rectangle.javaClass))
        return box;
    jint x = env->GetIntField(rectangleObject, rectangle.x);
    jint y = env->GetIntField(rectangleObject, rectangle.y);
    jint width = env->GetIntField(rectangleObject, rectangle.width);
    jint height = env->GetIntField(rectangleObject, rectangle.height);
    // As Java's own int arithmetic: a sum beyond the int range wraps.
    box.left = x;
    box.top = y;
    // Added as unsigned because signed overflow is undefined in C++. For ordinary values the
    // result is the plain sum: x 10 and width 30 give right 40.
    box.right = static_cast<LONG>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(width));
    box.bottom = static_cast<LONG>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(height));
    return box;
}

// Suits a rectangle that comes straight from callObject, whose result is a local reference the
// caller has to delete.
RECT QNUtil::takeRectangle(JNIEnv* env, jobject rectangleObject) {
    RECT box = getRectangle(env, rectangleObject);
    if (rectangleObject)
        env->DeleteLocalRef(rectangleObject);
    return box;
}

bool QNUtil::isPointInside(int x1, int y1, int x2, int y2, int px, int py) {
    // Sorting the corners lets them come in either order: (10, 10) and (0, 0) bound the same area
    // as (0, 0) and (10, 10). The point (5, 5) is inside, (0, 5) is not, and equal corners contain
    // no point.
    int left = x1 < x2 ? x1 : x2;
    int right = x1 < x2 ? x2 : x1;
    int top = y1 < y2 ? y1 : y2;
    int bottom = y1 < y2 ? y2 : y1;
    return left < px && px < right && top < py && py < bottom;
}

bool QNUtil::isRectangleCrossing(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2) {
    // In 64 bits, so that no difference or sum of ints overflows.
    auto extent = [](std::int64_t from, std::int64_t to) { return to > from ? to - from : from - to; };
    std::int64_t wa = extent(ax1, ax2), ha = extent(ay1, ay2), wb = extent(bx1, bx2), hb = extent(by1, by2);
    if (wa == 0 || ha == 0 || wb == 0 || hb == 0)
        return false;
    // With B from (0, 0) to (80, 80) the margin is 80 / 8 = 10. A from (20, 20) to (40, 40) is at
    // most 40 wide and high and keeps clear of the margin, so it does not count as crossing. A
    // from (5, 5) to (25, 25) fails 5 > 10 and goes on to the overlap test.
    bool smallInside = wa <= wb / 2 && ha <= hb / 2 && ax1 > bx1 + wb / 8 && ay1 > by1 + hb / 8 &&
                       ax2 < bx2 - wb / 8 && ay2 < by2 - hb / 8;
    if (smallInside)
        return false;
    // The comparisons are strict, so rectangles that merely share an edge do not cross: with B
    // ending at 80 and A starting at 80, 80 > 80 is false.
    return bx1 + wb > ax1 && by1 + hb > ay1 && ax1 + wa > bx1 && ay1 + ha > by1;
}

void QNUtil::cacheJavaIDs(JNIEnv* env) {
    // The frame has room for one local reference per class and a few for the errors held during
    // the fetches. The early exits and the normal path below pop it again.
    if (!MayCall(env) || env->PushLocalFrame(kCachedClasses + 4) != JNI_OK)
        throw QNException("Failed to get class");
    QNJavaIDs fresh;
// Popping the frame before the throw frees the classes found so far; nothing has been made global
// or published yet. The pending class-not-found error survives the pop.
#define QN_LOOK_UP_CLASS(slot, javaName, need, MEMBERS)                                                      \
    if (!LookUpClass(env, javaName, ClassNeed::need, fresh.slot.javaClass)) {                                \
        env->PopLocalFrame(nullptr);                                                                         \
        throw QNException("Failed to get class");                                                            \
    }
    QN_JAVA_ID_CLASSES(QN_LOOK_UP_CLASS)
#undef QN_LOOK_UP_CLASS

    jthrowable firstError = nullptr;
    // Classes with cached members each need a line here; Fetch steps left out belong to classes
    // cached for their reference alone. A class added to the list with members would keep empty
    // slots without its own line.
    Fetch_point(env, fresh.point, firstError);
    Fetch_rectangle(env, fresh.rectangle, firstError);
    Fetch_vector(env, fresh.vector, firstError);
    Fetch_probeAnnotation(env, fresh.probeAnnotation, firstError);
    Fetch_crossReferenceLine(env, fresh.crossReferenceLine, firstError);
    Fetch_threeDCursorIcon(env, fresh.threeDCursorIcon, firstError);
    Fetch_roiAnnotation(env, fresh.roiAnnotation, firstError);
    Fetch_textAnnotation(env, fresh.textAnnotation, firstError);
    Fetch_textObject(env, fresh.textObject, firstError);
    Fetch_lineAnnotation(env, fresh.lineAnnotation, firstError);
    Fetch_plumbLineAnnotation(env, fresh.plumbLineAnnotation, firstError);
    Fetch_transicialLineAnnotation(env, fresh.transicialLineAnnotation, firstError);
    Fetch_jointLineAnnotation(env, fresh.jointLineAnnotation, firstError);
    Fetch_cutLines(env, fresh.cutLines, firstError);
    Fetch_cutLineAnnotation(env, fresh.cutLineAnnotation, firstError);
    Fetch_angleAnnotation(env, fresh.angleAnnotation, firstError);
    Fetch_cobbAngleAnnotation(env, fresh.cobbAngleAnnotation, firstError);
    Fetch_graphicAnnotationObject(env, fresh.graphicAnnotationObject, firstError);

    // Has to precede the pop, which ends the local class references. The global ones also keep the
    // classes loaded, and the method and field identifiers stay valid only as long as their class
    // does.
    bool globalised = GlobaliseClasses(env, fresh);
    // PopLocalFrame ends the frame's references but returns a new one to firstError in the outer
    // frame, so the error can still be thrown below. A null goes through as null.
    firstError = static_cast<jthrowable>(env->PopLocalFrame(firstError));
    if (!globalised) {
        if (firstError)
            env->DeleteLocalRef(firstError);
        throw QNException("Failed to get class");
    }

    // Every filling of one Java VM gives the same values: the first stays published, later equal ones go.
    const QNJavaIDs* published = gPublishedIDs.load(std::memory_order_acquire);
    // Releasing the fresh references leaves the published table usable, as it holds global
    // references of its own.
    if (published && SameIDs(env, *published, fresh)) {
        ReleaseClasses(env, fresh);
    } else {
        // The table is complete before the release store, which pairs with the acquire load in
        // javaIDs: a reader that sees the pointer also sees the filled slots.
        auto* filled = new (std::nothrow) QNJavaIDs(fresh);
        if (filled)
            gPublishedIDs.store(filled, std::memory_order_release);
        else
            ReleaseClasses(env, fresh);
    }

    // The table is already published here, so members that were found can be used despite the
    // error. The method returns normally, and a caller learns of the missing member from the
    // pending Java exception, not from a QNException.
    if (firstError) {
        QNLog::writeLine(QNR_LOG_ERROR, "Exception initializing QNUtil", env);
        // Thrown again only after the log line, because the error was cleared when it was taken
        // aside and Throw makes it pending once more.
        env->Throw(firstError);
        env->DeleteLocalRef(firstError);
    }
}

// The reference stays valid for good, since published tables are not freed, but it keeps showing
// the same table if a later filling publishes another one.
const QNJavaIDs& QNUtil::javaIDs() {
    static const QNJavaIDs kEmpty;
    const QNJavaIDs* published = gPublishedIDs.load(std::memory_order_acquire);
    return published ? *published : kEmpty;
}

void QNUtil::log(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    QNLog::vwrite(level, "QNUtil", format, arguments);
    va_end(arguments);
}

// Appends the UTF-16 units of one code point.
void QNUtil::appendCodePoint(std::u16string& units, char32_t code) {
    if (code < 0x10000) {
        units.push_back(static_cast<char16_t>(code));
    } else {
        // Beyond 0xFFFF the code is split into two surrogates of ten bits each. For 0x1F600 the
        // rest is 0xF600: its upper bits 0x3D give 0xD83D, its lower bits 0x200 give 0xDE00.
        code -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// Decodes UTF-8 in its standard and its modified form (a NUL as 0xC0 0x80, supplementary characters as two
// encoded surrogates); false for anything that is neither.
bool QNUtil::decodeUtf8(const unsigned char* bytes, std::size_t length, std::u16string& units) {
    for (std::size_t i = 0; i < length;) {
        unsigned char lead = bytes[i];
        // The lead byte tells how many continuation bytes follow. The value 4 marks a byte that
        // cannot start a character: a stray continuation byte (0x80 to 0xBF) or 0xF5 and above.
        std::size_t extra = lead < 0x80                   ? 0
                            : lead >= 0xC0 && lead < 0xE0 ? 1
                            : lead >= 0xE0 && lead < 0xF0 ? 2
                            : lead >= 0xF0 && lead < 0xF5 ? 3
                                                          : 4;
        // A character needs extra + 1 bytes, so a sequence cut off by the end of the text is
        // refused before bytes beyond it are read.
        if (extra == 4 || length - i <= extra)
            return false;
        // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes. For 0xC3 0xA9 that leaves 3, and the loop gives 3 * 64 + 0x29 = 0xE9.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Refuses codes written with more bytes than they need, such as 0xC1 0x80 for 0x40; the
        // exception for 0 admits the modified form's 0xC0 0x80. Surrogates in three bytes pass, so
        // an encoded pair comes out as its two units.
        bool overlong = (extra == 1 && code < 0x80 && code != 0) || (extra == 2 && code < 0x800) ||
                        (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF)
            return false;
        appendCodePoint(units, code);
        i += extra + 1;
    }
    return true;
}
