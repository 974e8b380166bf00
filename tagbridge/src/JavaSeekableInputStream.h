#pragma once

#include <jni.h>

#include "platform/rw/RWCString.h"

// Helpers of the Java stream adapters.
class JavaSeekableInputStream {
public:
    // The throwable with its causes as the Java application's ThrowableFormatter writes it. Whatever goes
    // wrong on the way is noted after the text instead; a Java exception pending on entry is pending again
    // on return.
    static RWCString FormatJavaThrowable(JNIEnv* env, jthrowable throwable);
};
