#include "mediaindex/JavaHelpers.h"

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

// True when the call threw; what it threw is cleared.
bool Threw(JNIEnv* env) {
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

} // namespace

bool GetBooleanFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    jmethodID id = Method(env, cls, method, "()Z");
    if (!id || !object)
        return false;
    jboolean value = env->CallBooleanMethod(object, id);
    return !Threw(env) && value == JNI_TRUE;
}

int GetIntFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    jmethodID id = Method(env, cls, method, "()I");
    if (!id || !object)
        return 0;
    jint value = env->CallIntMethod(object, id);
    return Threw(env) ? 0 : value;
}

std::string JavaStringToNative(JNIEnv* env, jstring text) {
    if (!env || !text)
        return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return std::string();
    }
    std::string copy(chars, static_cast<size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

std::string GetStringFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    jmethodID id = Method(env, cls, method, "()Ljava/lang/String;");
    if (!id || !object)
        return std::string();
    auto text = static_cast<jstring>(env->CallObjectMethod(object, id));
    if (Threw(env) || !text)
        return std::string();
    std::string copy = JavaStringToNative(env, text);
    env->DeleteLocalRef(text);
    return copy;
}

jobject GetVectorFromJava(JNIEnv* env, jobject object, jclass cls, const char* method) {
    return GetObjectFromJava(env, object, cls, method, "()Ljava/util/Vector;");
}

jobject GetObjectFromJava(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature) {
    jmethodID id = Method(env, cls, method, signature);
    if (!id || !object)
        return nullptr;
    jobject value = env->CallObjectMethod(object, id);
    return Threw(env) ? nullptr : value;
}

jobject GetObjectFromJava(JNIEnv* env, jobject object, jclass cls, const char* method, const char* signature,
                          int argument) {
    jmethodID id = Method(env, cls, method, signature);
    if (!id || !object)
        return nullptr;
    jobject value = env->CallObjectMethod(object, id, static_cast<jint>(argument));
    return Threw(env) ? nullptr : value;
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
        bool valid = length > 0 && i + length <= size && lead >= 0x01 && lead != 0xC0 && lead != 0xC1;
        for (size_t k = 1; valid && k < length; ++k)
            valid = (bytes[i + k] & 0xC0) == 0x80;
        if (valid && length == 3 && lead == 0xE0 && bytes[i + 1] < 0xA0)
            valid = false; // overlong
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}
