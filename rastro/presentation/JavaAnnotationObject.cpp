/*
 * Reads values out of Java objects through JNI and gives plain C++ values back. The constructor
 * decides once whether the object may be read, and each getter then goes through callable, which
 * looks for a pending exception again before any call. The text, point and rectangle getters build
 * on object, and delete the local reference it gives them once the value is copied. Two small
 * guards tie a class reference and a local frame to a scope, and the vector helpers serve
 * forEachElement.
 */
#include "rastro/presentation/JavaAnnotationObject.h"

#include "rastro/java/QNUtil.h"

// FindClass may not be called while an exception is pending, so the class then stays null and the
// destructor has nothing to delete.
JavaAnnotationObject::ClassByName::ClassByName(JNIEnv* env, const char* name) : itsEnv(env), itsClass(nullptr) {
    if (env && !env->ExceptionCheck())
        itsClass = env->FindClass(name);
}

JavaAnnotationObject::ClassByName::~ClassByName() {
    if (itsClass)
        itsEnv->DeleteLocalRef(itsClass);
}

JavaAnnotationObject::LocalFrame::LocalFrame(JNIEnv* env, int capacity)
    : itsEnv(env), itsPushed(env && !env->ExceptionCheck() && env->PushLocalFrame(capacity) == JNI_OK) {
    // A frame that cannot be had leaves an OutOfMemoryError pending, which ends the reading.
}

JavaAnnotationObject::LocalFrame::~LocalFrame() {
    // Popping without a successful push would discard the caller's frame and the references in it.
    if (itsPushed)
        itsEnv->PopLocalFrame(nullptr);
}

// The null test on the object is needed because IsInstanceOf answers true for a null reference.
// The result is not renewed later, so an exception raised by one getter is caught by callable in
// the next.
JavaAnnotationObject::JavaAnnotationObject(JNIEnv* env, jobject object, jclass javaClass, jobject overlay)
    : itsEnv(env), itsObject(object), itsOverlay(overlay), itsClass(javaClass),
      itsReadable(env && object && javaClass && !env->ExceptionCheck() && env->IsInstanceOf(object, javaClass)) {}

jmethodID JavaAnnotationObject::method(const char* name, const char* signature) const {
    if (!itsReadable || itsEnv->ExceptionCheck())
        return nullptr;
    return itsEnv->GetMethodID(itsClass, name, signature);
}

bool JavaAnnotationObject::callable(jmethodID method) const {
    return itsReadable && method && !itsEnv->ExceptionCheck();
}

bool JavaAnnotationObject::flag(jmethodID method) const {
    if (!callable(method))
        return false;
    jboolean value = itsEnv->CallBooleanMethod(itsObject, method);
    // The value a call returns is meaningless once the method has thrown, so the exception is
    // checked before it is used.
    return !itsEnv->ExceptionCheck() && value == JNI_TRUE;
}

int JavaAnnotationObject::integer(jmethodID method) const {
    if (!callable(method))
        return 0;
    jint value = itsEnv->CallIntMethod(itsObject, method);
    return itsEnv->ExceptionCheck() ? 0 : value;
}

// The flag must match the signature the identifier was looked up with, since JNI does not check
// the arguments of a variadic call.
jobject JavaAnnotationObject::object(jmethodID method, bool withOverlay) const {
    if (!callable(method))
        return nullptr;
    jobject result = withOverlay ? itsEnv->CallObjectMethod(itsObject, method, itsOverlay)
                                 : itsEnv->CallObjectMethod(itsObject, method);
    if (itsEnv->ExceptionCheck()) {
        if (result)
            itsEnv->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

RWCString JavaAnnotationObject::text(jmethodID method) const {
    jobject string = object(method);
    if (!string)
        return RWCString();
    RWCString copy = QNUtil::toRWCString(itsEnv, string);
    itsEnv->DeleteLocalRef(string);
    return copy;
}

bool JavaAnnotationObject::point(jmethodID method, int& x, int& y, bool withOverlay) const {
    jobject point = object(method, withOverlay);
    if (!point)
        return false;
    const jclass pointClass = QNUtil::javaIDs().point.javaClass;
    // The class is checked before the fields are read, so an object of another class leaves x and
    // y untouched and counts as no point.
    bool isPoint = pointClass && itsEnv->IsInstanceOf(point, pointClass);
    if (isPoint)
        QNUtil::getPoint(itsEnv, point, x, y);
    itsEnv->DeleteLocalRef(point);
    return isPoint;
}

RECT JavaAnnotationObject::rectangle(jmethodID method, bool* present, bool withOverlay) const {
    jobject rectangle = object(method, withOverlay);
    RECT box = QNUtil::getRectangle(itsEnv, rectangle);
    // Taken from the reference and not from the box, so a caller can tell a missing rectangle from
    // one whose sides are all 0.
    if (present)
        *present = rectangle != nullptr;
    if (rectangle)
        itsEnv->DeleteLocalRef(rectangle);
    return box;
}

jint JavaAnnotationObject::vectorSize(JNIEnv* env, jobject vector) {
    const auto& ids = QNUtil::javaIDs().vector;
    // elementAt is tested here though only size is called: vectorElement uses it unchecked, and a
    // count of 0 keeps forEachElement from getting there.
    if (!env || !vector || env->ExceptionCheck() || !ids.javaClass || !ids.size || !ids.elementAt ||
        !env->IsInstanceOf(vector, ids.javaClass))
        return 0;
    jint count = env->CallIntMethod(vector, ids.size);
    return env->ExceptionCheck() ? 0 : count;
}

// Needs a vector that vectorSize has accepted. An index beyond the end raises a Java exception,
// which stays pending for the caller to check.
jobject JavaAnnotationObject::vectorElement(JNIEnv* env, jobject vector, jint index) {
    return env->CallObjectMethod(vector, QNUtil::javaIDs().vector.elementAt, index);
}
