#pragma once

#include <jni.h>

#include <string>

// The text of a Java string as modified UTF-8, for the natives of test probes; empty for null or when the
// characters cannot be had.
inline std::string JniText(JNIEnv* env, jstring text) {
    if (!text)
        return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars)
        return std::string();
    std::string copy(chars);
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}
