#pragma once

#include <jni.h>

#include <string>

// Calls of Java getters for the DICOMDIR library. Each takes the environment, the object and its class; a
// method that cannot be found gives the default (the look-up's error is cleared) and nothing further is
// called. A method that throws raises DDRException "The Java method <name> threw <exception>", the text
// of the Java exception being its toString(); the Java exception is cleared.
bool GetBooleanFromJava(JNIEnv* env, jobject object, jclass cls, const char* method);             // false
int GetIntFromJava(JNIEnv* env, jobject object, jclass cls, const char* method);                  // 0
std::string GetStringFromJava(JNIEnv* env, jobject object, jclass cls, const char* method);       // "" (also null)
jobject GetVectorFromJava(JNIEnv* env, jobject object, jclass cls, const char* method);           // null
jobject GetObjectFromJava(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature);
jobject GetObjectFromJava(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature,
                          int argument);
// Raises that DDRException when the last call into Java (of the method named) threw; what it threw is cleared.
void RaiseIfJavaThrew(JNIEnv* env, const char* method);
// The characters of a Java string (modified UTF-8); empty for null.
std::string JavaStringToNative(JNIEnv* env, jstring text);
// "()L" + class path + ";".
std::string ConcatStrings(const char* first, const char* second, const char* third);
// The text as Java's modified UTF-8 accepts it: bytes that are no part of a well-formed UTF-8 sequence
// become '?', so that text from a file can never be refused by the VM.
std::string ToJavaUTF(const std::string& text);
