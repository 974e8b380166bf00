#include "rastro/glass/JavaGlassObject.h"

#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/java/QNUtil.h"

JavaGlassObject::JavaGlassObject(JNIEnv* env, jobject glass, const char* className)
    : itsEnv(env), itsGlass(glass),
      itsState(env && glass && !env->ExceptionCheck() ? State::MissingClass : State::NoObject),
      itsClass(itsState == State::NoObject ? nullptr : env, className) {
    if (itsClass.get())
        itsState = QNUtil::isReadable(env, glass, itsClass.get()) ? State::Readable : State::OtherClass;
}

bool JavaGlassObject::readable(const char* readerClass, const char* missingClassText,
                               const char* otherClassText) const {
    if (itsState == State::MissingClass)
        QNLog::write(QNR_LOG_WARNING, readerClass, "%s", missingClassText);
    else if (itsState == State::OtherClass)
        QNLog::write(QNR_LOG_WARNING, readerClass, "%s", otherClassText);
    return itsState == State::Readable;
}

int JavaGlassObject::callInt(const char* name) const {
    return QNUtil::callIntMethod(itsEnv, itsClass.get(), itsGlass, name);
}

double JavaGlassObject::callDouble(const char* name) const {
    return QNUtil::callDoubleMethod(itsEnv, itsClass.get(), itsGlass, name);
}

bool JavaGlassObject::callBoolean(const char* name) const {
    return QNUtil::callBooleanMethod(itsEnv, itsClass.get(), itsGlass, name);
}

RECT JavaGlassObject::callArea(const char* name, jobject overlay) const {
    return QNUtil::takeRectangle(
        itsEnv, QNUtil::callObjectMethod(itsEnv, itsClass.get(), itsGlass, name, QN_JAVA_RECTANGLE_GETTER, overlay));
}
