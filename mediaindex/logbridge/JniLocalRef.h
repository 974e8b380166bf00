#pragma once

#include <jni.h>

// A Java local reference deleted when the holder goes out of scope (null: nothing). Header only, for every
// JNI library that compiles the log bridge in.
class JniLocalRef {
public:
    JniLocalRef(JNIEnv* env, jobject object) : itsEnv(env), itsObject(object) {}
    ~JniLocalRef() {
        if (itsObject)
            itsEnv->DeleteLocalRef(itsObject);
    }
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;
    jobject get() const { return itsObject; }
    jclass cls() const { return static_cast<jclass>(itsObject); }
    // Hands the reference over: the holder no longer deletes it.
    jobject release() {
        jobject object = itsObject;
        itsObject = nullptr;
        return object;
    }

private:
    JNIEnv* itsEnv;
    jobject itsObject;
};
