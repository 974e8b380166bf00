#pragma once

#include <jni.h>

#include "cadtrans/src/CadtransApi.h"

// The exporter's logger: the five levels, with or without a Java throwable, through this library's own copy
// of the native-to-Java log bridge (class com/quorin/nativelogger/NativeLogger). env may be null.
class CADTRANS_API QNStructRepLogger {
public:
    QNStructRepLogger();
    virtual ~QNStructRepLogger();

    void Info(const char* text, JNIEnv* env = nullptr);
    void Debug(const char* text, JNIEnv* env = nullptr);
    void Warn(const char* text, JNIEnv* env = nullptr);
    void Error(const char* text, JNIEnv* env = nullptr);
    void Fatal(const char* text, JNIEnv* env = nullptr);

    void Info(const char* text, jthrowable throwable, JNIEnv* env = nullptr);
    void Debug(const char* text, jthrowable throwable, JNIEnv* env = nullptr);
    void Warn(const char* text, jthrowable throwable, JNIEnv* env = nullptr);
    void Error(const char* text, jthrowable throwable, JNIEnv* env = nullptr);
    void Fatal(const char* text, jthrowable throwable, JNIEnv* env = nullptr);
};
