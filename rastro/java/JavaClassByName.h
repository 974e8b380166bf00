#pragma once

#include <jni.h>

// A class looked up by name for the length of one read, its local reference deleted on every way out; null
// (its NoClassDefFoundError pending) when the Java application lacks it, and null without a lookup for a
// null environment or while a Java exception is already pending.
class JavaClassByName {
public:
    JavaClassByName(JNIEnv* env, const char* name);
    ~JavaClassByName();
    JavaClassByName(const JavaClassByName&) = delete;
    JavaClassByName& operator=(const JavaClassByName&) = delete;
    jclass get() const { return itsClass; }

private:
    JNIEnv* itsEnv;
    jclass itsClass;
};
