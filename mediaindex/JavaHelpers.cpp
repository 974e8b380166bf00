/*
 * Calls Java getters by name and converts strings between Java and native code. A getter looks up
 * its method, answers a default when there is none, makes the call, and has RaiseIfJavaThrew check
 * it before the value is used. That check turns a Java exception into a C++ one, leaving none
 * pending for the next JNI call.
 */
#include "mediaindex/JavaHelpers.h"

#include "mediaindex/DDRObject.h"
#include "mediaindex/logbridge/JniLocalRef.h"

namespace {

// The method, or null with the look-up's error cleared.
jmethodID Method(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (!env || !cls)
        return nullptr;
    jmethodID method = env->GetMethodID(cls, name, signature);
    if (!method)
        env->ExceptionClear();
    return method;
}

// The text of a Java throwable: its toString(), or "a Java exception" when that fails too.
std::string ThrowableText(JNIEnv* env, jthrowable thrown) {
    JniLocalRef cls(env, env->GetObjectClass(thrown));
    jmethodID toString = env->GetMethodID(cls.cls(), "toString", "()Ljava/lang/String;");
    JniLocalRef text(env, toString ? env->CallObjectMethod(thrown, toString) : nullptr);
    // Covers both a failed look-up and a toString() that itself threw; either leaves text null,
    // which selects the fixed wording.
    if (env->ExceptionCheck())
        env->ExceptionClear();
    return text.get() ? JavaStringToNative(env, static_cast<jstring>(text.get())) : std::string("a Java exception");
}

} // namespace

void RaiseIfJavaThrew(JNIEnv* env, const char* method) {
    JniLocalRef thrown(env, env->ExceptionOccurred());
    if (!thrown.get())
        return;
    // Must precede ThrowableText, whose JNI calls may not run with an exception pending. The
    // reference in thrown keeps the throwable alive after the clear.
    env->ExceptionClear();
    const std::string text = ThrowableText(env, static_cast<jthrowable>(thrown.get()));
    const std::string message = std::string("The Java method ") + method + " threw " + text;
    throw DDRException(message.c_str());
}

bool GetBooleanFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    jmethodID id = Method(env, cls, method, "()Z");
    if (!id || !object)
        return false;
    jboolean value = env->CallBooleanMethod(object, id);
    RaiseIfJavaThrew(env, method);
    return value == JNI_TRUE;
}

int GetIntFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    jmethodID id = Method(env, cls, method, "()I");
    if (!id || !object)
        return 0;
    jint value = env->CallIntMethod(object, id);
    RaiseIfJavaThrew(env, method);
    return value;
}

std::string JavaStringToNative(JNIEnv* env, jstring text) {
    if (!env || !text)
        return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return std::string();
    }
    // The length is in bytes, not characters ("é" counts 2), and the copy must be made before the
    // release ends the life of chars.
    std::string copy(chars, static_cast<size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

std::string GetStringFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    jmethodID id = Method(env, cls, method, "()Ljava/lang/String;");
    if (!id || !object)
        return std::string();
    JniLocalRef text(env, env->CallObjectMethod(object, id));
    // The holder already owns the reference, so it is freed even when this raises.
    RaiseIfJavaThrew(env, method);
    return JavaStringToNative(env, static_cast<jstring>(text.get()));
}

jobject GetVectorFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    return GetObjectFromJava(env, object, cls, method, "()Ljava/util/Vector;");
}

jobject GetObjectFromJava(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature) {
    jmethodID id = Method(env, cls, method, signature);
    if (!id || !object)
        return nullptr;
    jobject value = env->CallObjectMethod(object, id);
    RaiseIfJavaThrew(env, method);
    // The caller receives a local reference and may delete it early; otherwise it lasts until the
    // native call returns.
    return value;
}

jobject GetObjectFromJava(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature,
                          int argument) {
    jmethodID id = Method(env, cls, method, signature);
    if (!id || !object)
        return nullptr;
    // The signature must declare exactly one int, as in "(I)Ljava/lang/Object;", since varargs are
    // not checked against it.
    jobject value = env->CallObjectMethod(object, id, static_cast<jint>(argument));
    RaiseIfJavaThrew(env, method);
    return value;
}

std::string ConcatStrings(const char* first, const char* second, const char* third) {
    return std::string(first ? first : "") + (second ? second : "") + (third ? third : "");
}

std::string ToJavaUTF(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        // The size test keeps the loop below from reading past the end. A zero byte is refused
        // because it would end the C string early, and 0xC0 and 0xC1 can only start overlong
        // forms.
        bool valid = length > 0 && i + length <= size && lead >= 0x01 && lead != 0xC0 && lead != 0xC1;
        for (size_t k = 1; valid && k < length; ++k)
            valid = (bytes[i + k] & 0xC0) == 0x80;
        // After 0xE0 a second byte below 0xA0 encodes a value under 0x800, which belongs in two
        // bytes. Encoded surrogates (0xED, then 0xA0 or more) pass, as Java uses them.
        if (valid && length == 3 && lead == 0xE0 && bytes[i + 1] < 0xA0)
            valid = false; // overlong
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += '?';
            // Skipping one byte, not the whole expected length, saves a good character after a
            // broken lead: C3 41 becomes "?A".
            ++i;
        }
    }
    return out;
}
