/*
 * Looks up a Java class, checks a glass object against it once at construction, and then calls
 * getters on that object. The outcome is kept as a state, which readable reports and logs. The
 * getters do not test the state themselves, so callers must ask readable or newGlass first.
 */
#include "rastro/glass/JavaGlassObject.h"

#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/java/QNUtil.h"

JavaGlassObject::JavaGlassObject(JNIEnv* env, jobject glass, const char* className)
    : itsEnv(env), itsGlass(glass), itsClass(nullptr), itsState(State::NoObject) {
    // JNI does not allow FindClass while an exception is pending, so the class stays null and the
    // state NoObject.
    if (!env || !glass || env->ExceptionCheck())
        return;
    itsClass = env->FindClass(className);
    if (!itsClass)
        itsState = State::MissingClass;
    else if (!env->IsInstanceOf(glass, itsClass))
        itsState = State::OtherClass;
    else
        itsState = State::Readable;
}

JavaGlassObject::~JavaGlassObject() {
    if (itsClass)
        itsEnv->DeleteLocalRef(itsClass);
}

bool JavaGlassObject::readable(const char* readerClass, const char* missingClassText,
                               const char* otherClassText) const {
    // NoObject answers false without a log entry.
    if (itsState == State::MissingClass)
        QNLog::write(QNR_LOG_WARNING, readerClass, "%s", missingClassText);
    else if (itsState == State::OtherClass)
        QNLog::write(QNR_LOG_WARNING, readerClass, "%s", otherClassText);
    return itsState == State::Readable;
}

int JavaGlassObject::callInt(const char* name) const {
    return QNUtil::callIntMethod(itsEnv, itsClass, itsGlass, name);
}

double JavaGlassObject::callDouble(const char* name) const {
    return QNUtil::callDoubleMethod(itsEnv, itsClass, itsGlass, name);
}

bool JavaGlassObject::callBoolean(const char* name) const {
    return QNUtil::callBooleanMethod(itsEnv, itsClass, itsGlass, name);
}

RECT JavaGlassObject::callArea(const char* name, jobject overlay) const {
    jobject area =
        QNUtil::callObjectMethod(itsEnv, itsClass, itsGlass, name, QN_JAVA_RECTANGLE_GETTER, overlay);
    RECT box = QNUtil::getRectangle(itsEnv, area);
    // The rectangle's numbers are already in box, so the local reference can go now instead of
    // piling up until the native call returns.
    if (area)
        itsEnv->DeleteLocalRef(area);
    return box;
}
