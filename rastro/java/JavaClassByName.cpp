/*
 * Brackets a class lookup with its release, both through the constructor's JNIEnv and so on one
 * thread.
 */
#include "rastro/java/JavaClassByName.h"

JavaClassByName::JavaClassByName(JNIEnv* env, const char* name) : itsEnv(env), itsClass(nullptr) {
    if (env && !env->ExceptionCheck())
        itsClass = env->FindClass(name);
}

JavaClassByName::~JavaClassByName() {
    if (itsClass)
        itsEnv->DeleteLocalRef(itsClass);
}
