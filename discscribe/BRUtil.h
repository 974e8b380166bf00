#pragma once

#include <jni.h>

#include <string>

// The burner's access to the Java VM: the calling thread's environment, a static boolean of a Java class,
// Java strings as native text, and the progress method of a Java object.
class BRUtil {
public:
    // The calling thread's environment in the process's Java VM (found once, then kept), attaching the
    // thread when the VM does not know it. Raises BRException "while creating Java VMs" or "while attaching
    // Current Thread with JVM".
    static JNIEnv* GetJNIEnv();
    // The result of a static "()Z" method; false when the class, the method or the call fails.
    static bool GetBoolean(const char* className, const char* methodName);
    // The Java string as UTF-8 text of this machine's file names (unpaired surrogates become U+FFFD). Raises
    // "Invalid Argument theEnv == NULL" or "Invalid Argument theJavaString == NULL".
    static std::string GetCString(JNIEnv* env, jstring javaString);
    // An instance method of the object's class; null (logged) when any argument is missing or the method is.
    static jmethodID GetJavaMethodID(JNIEnv* env, jobject object, const char* methodName, const char* signature);
    // Calls a "(Ljava/lang/String;I)V" method; false (logged) when an argument is missing, the string cannot
    // be made or the method throws (what it threw is cleared).
    static bool CallJavaVoidMethod(JNIEnv* env, jobject object, jmethodID method, const char* message, int value);

    // Drops the cached VM (the library is unloading).
    static void Forget();
};
