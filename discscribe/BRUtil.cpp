/*
 * Gives the burner its way into the Java VM. GetJNIEnv finds the VM, caches it in a process-wide
 * atomic and attaches the calling thread; GetBoolean builds on it, while the other helpers take an
 * environment from their caller. Inside the helpers a BRException often serves as a jump to a
 * single handler that logs and returns false or null. GetBoolean prints its failures instead of
 * logging them, because the logger itself uses it to read its debug switch.
 */
#include "discscribe/BRUtil.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "discscribe/BRException.h"
#include "discscribe/BRLogger.h"

namespace {

std::atomic<JavaVM*> gVm{nullptr};

using GetCreatedJavaVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);

// Appends a code point as UTF-8.
void PutUtf8(std::string& out, unsigned point) {
    // The lead byte tells the length and each later byte carries six bits. U+00E9 gives C3 A9,
    // U+20AC gives E2 82 AC, and U+1F600 gives F0 9F 98 80.
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

} // namespace

JNIEnv* BRUtil::GetJNIEnv() {
    JavaVM* vm = gVm.load();
    if (!vm) {
        // The function is looked up at run time, so this code needs no link-time reference to the
        // VM library. At most one VM is asked for, and a count of 0 means that none has been
        // created yet.
        auto lookup = reinterpret_cast<GetCreatedJavaVMs>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
        jsize count = 0;
        if (!lookup || lookup(&vm, 1, &count) != JNI_OK || count < 1 || !vm)
            throw BRException("while creating Java VMs");
        gVm.store(vm);
    }
    JNIEnv* env = nullptr;
    // For a thread that is already attached this only returns its existing environment. An
    // environment belongs to one thread, which is why the VM is cached and the environment is not.
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env)
        throw BRException("while attaching Current Thread with JVM");
    return env;
}

// The next GetJNIEnv after this looks the VM up again.
void BRUtil::Forget() { gVm.store(nullptr); }

bool BRUtil::GetBoolean(const char* className, const char* methodName) {
    try {
        JNIEnv* env = GetJNIEnv();
        jclass owner = env->FindClass(className);
        if (!owner) {
            // A failed lookup leaves a Java exception pending, which has to be cleared before
            // further JNI calls or the return to Java.
            env->ExceptionClear();
            throw BRException("while finding the Java Class");
        }
        jmethodID method = env->GetStaticMethodID(owner, methodName, "()Z");
        if (!method) {
            env->ExceptionClear();
            env->DeleteLocalRef(owner);
            throw BRException("while finding the Java Method");
        }
        const jboolean answer = env->CallStaticBooleanMethod(owner, method);
        env->DeleteLocalRef(owner);
        // The answer means nothing if the method threw, so this check comes before it is used.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            throw BRException("while calling the Java Method");
        }
        return answer == JNI_TRUE;
    } catch (const BRException& e) {
        std::printf("BRUtil::GetBoolean: Caught exception %s.\n", e.getMessage());
        std::fflush(stdout);
        return false;
    }
}

std::string BRUtil::GetCString(JNIEnv* env, jstring javaString) {
    if (!env)
        throw BRException("Invalid Argument theEnv == NULL");
    if (!javaString)
        throw BRException("Invalid Argument theJavaString == NULL");
    const jsize length = env->GetStringLength(javaString);
    // The UTF-16 units are converted here because JNI's own UTF strings use a modified form that
    // writes a character above U+FFFF as two three-byte sequences.
    const jchar* units = env->GetStringChars(javaString, nullptr);
    if (!units)
        throw BRException("Invalid Argument theJavaString == NULL");
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        unsigned unit = units[i];
        // A high surrogate counts only when a low one follows within the string. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra increment skips the second unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            PutUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            PutUtf8(text, 0xFFFD);
        } else {
            PutUtf8(text, unit);
        }
    }
    // The units must be given back to the VM once the copy is complete.
    env->ReleaseStringChars(javaString, units);
    return text;
}

jmethodID BRUtil::GetJavaMethodID(JNIEnv* env, jobject object, const char* methodName, const char* signature) {
    try {
        if (!env)
            throw BRException("Invalid Argument theEnv == NULL");
        if (!object)
            throw BRException("Invalid Argument theObject == NULL");
        if (!methodName)
            throw BRException("Invalid Argument theMethodName == NULL");
        if (!signature)
            throw BRException("Invalid Argument theMethodSignature == NULL");
        jclass owner = env->GetObjectClass(object);
        if (!owner)
            throw BRException("Failed to get the callback class");
        jmethodID method = env->GetMethodID(owner, methodName, signature);
        // The method ID stays valid without this local reference as long as the class stays
        // loaded.
        env->DeleteLocalRef(owner);
        if (!method) {
            env->ExceptionClear();
            throw BRException("Failed to get the callback method");
        }
        return method;
    } catch (const BRException& e) {
        TheBRLogger().error("BRUtil::GetJavaMethodID: Caught exception %s", e.getMessage());
        return nullptr;
    }
}

bool BRUtil::CallJavaVoidMethod(JNIEnv* env, jobject object, jmethodID method, const char* message, int value) {
    try {
        if (!env)
            throw BRException("Invalid Argument theEnv == NULL");
        if (!object)
            throw BRException("Invalid Data theObject == NULL");
        if (!method)
            throw BRException("Invalid Data theMethodID == NULL");
        if (!message)
            throw BRException("Invalid Data theMsg == NULL");
        jstring text = env->NewStringUTF(message);
        if (!text) {
            env->ExceptionClear();
            throw BRException("Failed to construct the progress message");
        }
        env->CallVoidMethod(object, method, text, static_cast<jint>(value));
        env->DeleteLocalRef(text);
        if (env->ExceptionCheck()) {
            // Clearing what the Java method threw lets the native caller carry on; it learns of
            // the failure from the false result.
            env->ExceptionClear();
            throw BRException("The progress method threw an exception");
        }
        return true;
    } catch (const BRException& e) {
        TheBRLogger().error("BRUtil::CallJavaVoidMethod: Caught exception %s", e.getMessage());
        return false;
    }
}
