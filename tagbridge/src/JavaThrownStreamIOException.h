#pragma once

#include <jni.h>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/StreamIOException.h"

// A stream failure caused by a Java exception that a Java stream call raised. It carries the Java throwable
// (a local reference, valid only within the native call that met it) and the JNI environment of that call;
// a copy keeps the throwable but not the environment.
class JavaThrownStreamIOException : public StreamIOException {
public:
    JavaThrownStreamIOException(const char* message, TCResultCode resultCode, int systemErrorCode,
                                jthrowable throwable, JNIEnv* env);
    JavaThrownStreamIOException(const JavaThrownStreamIOException& other);
    JavaThrownStreamIOException& operator=(const JavaThrownStreamIOException& other);
    ~JavaThrownStreamIOException() override;

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
    // The text of a stream failure; with the stored environment the Java throwable's text follows.
    RWCString ToString() const override;
    // The text of a stream failure, then, when an environment is given and a throwable is held, a line feed
    // and the throwable formatted by the Java application's formatter.
    virtual RWCString ToString(JNIEnv* env) const;

    jthrowable GetThrowable() const { return itsThrowable; }

private:
    jthrowable itsThrowable;
    JNIEnv* itsEnv;
};
