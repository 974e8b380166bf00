/*
 * Forwards each call to the log bridge function of the same level, with the arguments unchanged
 * and a null env passed on as it is. The logger keeps no state of its own, so calls need no
 * particular order.
 */
#include "cadtrans/src/QNStructRepLogger.h"

#include "mediaindex/logbridge/NativeLogBridge.h"

QNStructRepLogger::QNStructRepLogger() = default;
QNStructRepLogger::~QNStructRepLogger() = default;

void QNStructRepLogger::Info(const char* text, JNIEnv* env) { LogInfo(text, env); }
void QNStructRepLogger::Debug(const char* text, JNIEnv* env) { LogDebug(text, env); }
void QNStructRepLogger::Warn(const char* text, JNIEnv* env) { LogWarn(text, env); }
void QNStructRepLogger::Error(const char* text, JNIEnv* env) { LogError(text, env); }
void QNStructRepLogger::Fatal(const char* text, JNIEnv* env) { LogFatal(text, env); }

// A bare nullptr as second argument would fit both this set and the one above and not compile; it
// needs a typed pointer.
void QNStructRepLogger::Info(const char* text, jthrowable throwable, JNIEnv* env) { LogInfo(text, throwable, env); }
void QNStructRepLogger::Debug(const char* text, jthrowable throwable, JNIEnv* env) { LogDebug(text, throwable, env); }
void QNStructRepLogger::Warn(const char* text, jthrowable throwable, JNIEnv* env) { LogWarn(text, throwable, env); }
void QNStructRepLogger::Error(const char* text, jthrowable throwable, JNIEnv* env) { LogError(text, throwable, env); }
void QNStructRepLogger::Fatal(const char* text, jthrowable throwable, JNIEnv* env) { LogFatal(text, throwable, env); }
