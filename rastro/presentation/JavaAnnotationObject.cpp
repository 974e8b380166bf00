#include "rastro/presentation/JavaAnnotationObject.h"

#include "rastro/java/QNUtil.h"

JavaAnnotationObject::LocalFrame::LocalFrame(JNIEnv* env, int capacity)
    : itsEnv(env), itsPushed(env && !env->ExceptionCheck() && env->PushLocalFrame(capacity) == JNI_OK) {
    // A frame that cannot be had leaves an OutOfMemoryError pending, which ends the reading.
}

JavaAnnotationObject::LocalFrame::~LocalFrame() {
    if (itsPushed)
        itsEnv->PopLocalFrame(nullptr);
}

JavaAnnotationObject::JavaAnnotationObject(JNIEnv* env, jobject object, jclass javaClass, jobject overlay)
    : itsEnv(env), itsObject(object), itsOverlay(), itsClass(javaClass),
      itsReadable(QNUtil::isReadable(env, object, javaClass)) {
    itsOverlay.l = overlay;
}

jmethodID JavaAnnotationObject::method(const char* name, const char* signature) const {
    if (!itsReadable || itsEnv->ExceptionCheck())
        return nullptr;
    return itsEnv->GetMethodID(itsClass, name, signature);
}

bool JavaAnnotationObject::flag(jmethodID method) const {
    return itsReadable && QNUtil::callBoolean(itsEnv, itsObject, method);
}

int JavaAnnotationObject::integer(jmethodID method, bool withOverlay) const {
    return itsReadable ? QNUtil::callInt(itsEnv, itsObject, method, arguments(withOverlay)) : 0;
}

jobject JavaAnnotationObject::object(jmethodID method, bool withOverlay) const {
    return itsReadable ? QNUtil::callObject(itsEnv, itsObject, method, arguments(withOverlay)) : nullptr;
}

RWCString JavaAnnotationObject::text(jmethodID method) const {
    return QNUtil::takeString(itsEnv, object(method));
}

bool JavaAnnotationObject::point(jmethodID method, int& x, int& y, bool withOverlay) const {
    jobject point = object(method, withOverlay);
    if (!point)
        return false;
    const jclass pointClass = QNUtil::javaIDs().point.javaClass;
    bool isPoint = pointClass && itsEnv->IsInstanceOf(point, pointClass);
    if (isPoint)
        QNUtil::getPoint(itsEnv, point, x, y);
    itsEnv->DeleteLocalRef(point);
    return isPoint;
}

RECT JavaAnnotationObject::rectangle(jmethodID method, bool* present, bool withOverlay) const {
    jobject rectangle = object(method, withOverlay);
    if (present)
        *present = rectangle != nullptr;
    return QNUtil::takeRectangle(itsEnv, rectangle);
}

jint JavaAnnotationObject::vectorSize(JNIEnv* env, jobject vector) {
    const auto& ids = QNUtil::javaIDs().vector;
    if (!ids.elementAt || !QNUtil::isReadable(env, vector, ids.javaClass))
        return 0;
    return QNUtil::callInt(env, vector, ids.size);
}

jobject JavaAnnotationObject::vectorElement(JNIEnv* env, jobject vector, jint index) {
    jvalue position;
    position.i = index;
    return QNUtil::callObject(env, vector, QNUtil::javaIDs().vector.elementAt, &position);
}
