#pragma once

#include <jni.h>

// The native-to-Java log bridge: hands a log line to one of the static methods info, debug, warn, error and
// fatal of the Java class com/quorin/nativelogger/NativeLogger, with a (String) or a (String, Throwable)
// signature. The Java application decides where the line goes.
//
// Every JNI library that logs compiles these sources into itself. The functions are hidden, so each library
// keeps its own cached Java VM and none sees another's copy. No library links the Java VM: the VM is looked
// up in the process at run time, and a process without one drops every line.
//
// A caller that holds its thread's JNIEnv passes it; with none, the bridge finds the VM and the calling
// thread's environment, attaching a thread the VM does not know yet (and detaching it again when the thread
// ends). Every failure is silent: the line is dropped. A Java exception pending when a line is logged is
// still pending afterwards; whatever the logging itself raises (a missing class or method, an exception
// thrown by the Java logger) is cleared. Text is handed to Java with control bytes and bytes of 0x80 and
// above escaped, so any byte string arrives as valid text.
#define QN_LOG_BRIDGE_LOCAL __attribute__((visibility("hidden")))

// The level names, each also the name of the Java method that receives the line.
extern QN_LOG_BRIDGE_LOCAL const char* const kLogLevelInfo;  // "info"
extern QN_LOG_BRIDGE_LOCAL const char* const kLogLevelDebug; // "debug"
extern QN_LOG_BRIDGE_LOCAL const char* const kLogLevelWarn;  // "warn"
extern QN_LOG_BRIDGE_LOCAL const char* const kLogLevelError; // "error"
extern QN_LOG_BRIDGE_LOCAL const char* const kLogLevelFatal; // "fatal"

// Calls the level's (String) method with the text. env may be null.
QN_LOG_BRIDGE_LOCAL void LogMessageToJava(JNIEnv* env, const char* level, const char* text);
// Calls the level's (String, Throwable) method with the text and the throwable (null allowed; an object
// that is no Throwable is passed as null). env may be null.
QN_LOG_BRIDGE_LOCAL void LogThrowableToJava(JNIEnv* env, const char* level, const char* text, jthrowable throwable);

QN_LOG_BRIDGE_LOCAL void LogInfo(const char* text, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogDebug(const char* text, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogWarn(const char* text, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogError(const char* text, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogFatal(const char* text, JNIEnv* env);

QN_LOG_BRIDGE_LOCAL void LogInfo(const char* text, jthrowable throwable, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogDebug(const char* text, jthrowable throwable, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogWarn(const char* text, jthrowable throwable, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogError(const char* text, jthrowable throwable, JNIEnv* env);
QN_LOG_BRIDGE_LOCAL void LogFatal(const char* text, jthrowable throwable, JNIEnv* env);

QN_LOG_BRIDGE_LOCAL void LogInfo(const char* text);
QN_LOG_BRIDGE_LOCAL void LogDebug(const char* text);
QN_LOG_BRIDGE_LOCAL void LogWarn(const char* text);
QN_LOG_BRIDGE_LOCAL void LogError(const char* text);
QN_LOG_BRIDGE_LOCAL void LogFatal(const char* text);

// The level name of a level number: 0 info, 1 warn, 2 error, 3 fatal, 4 debug, any other number fatal.
QN_LOG_BRIDGE_LOCAL const char* LogLevelName(int level);

// Formats the arguments into a line of at most 511 characters (a longer line is cut) and logs it at the
// level of the number, without an environment. The format is the program's own text, never text from
// outside (pass such text as a "%s" argument). Formatting runs under the C locale and knows the integer,
// character, string and pointer conversions (d i u o x X c s p, the flags - + space # 0, a width and a
// precision, the sizes hh h l ll z j t, and %%); a format that uses any other conversion (floating point,
// %n, wide characters ...) is logged as it stands, with no argument read.
QN_LOG_BRIDGE_LOCAL void LogFormatted(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
