#pragma once

// A Java VM started inside the calling program (a test or a benchmark): the JDK's libjvm loaded by path and
// global, so that the JNI libraries the program loads and the log bridge's look-up of the created VM find
// it, then created with the options given. A process can create one VM only.

#include <dlfcn.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Where the VM writes its own messages (JNI check warnings among them): the "vfprintf" hook of the VM's
// start-up options.
using JavaVmOutput = jint(JNICALL*)(FILE* stream, const char* format, va_list arguments);

// The environment of the calling thread in the new VM, or null (the reason is printed to stderr).
inline JNIEnv* StartJavaVm(const std::string& javaHome, const std::vector<std::string>& options, JavaVM** vm,
                           JavaVmOutput output = nullptr) {
    std::string libjvm = javaHome + "/lib/server/libjvm.so";
    void* library = dlopen(libjvm.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", libjvm.c_str(), dlerror());
        return nullptr;
    }
    using Create = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<Create>(dlsym(library, "JNI_CreateJavaVM"));
    std::vector<JavaVMOption> vmOptions;
    for (const std::string& option : options)
        vmOptions.push_back({const_cast<char*>(option.c_str()), nullptr});
    if (output)
        vmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(output)});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    JNIEnv* env = nullptr;
    if (!create || create(vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot create the Java VM\n");
        return nullptr;
    }
    return env;
}

// True when the last Java call returned normally; otherwise the pending Java exception is printed and cleared.
inline bool JavaCallSucceeded(JNIEnv* env) {
    if (!env->ExceptionCheck())
        return true;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return false;
}

// A global reference to what a local reference names; the local one is deleted. Null stays null.
inline jobject JavaGlobal(JNIEnv* env, jobject local) {
    if (!local)
        return nullptr;
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return global;
}

// A benchmark program's one Java set-up: a Setup whose Start() starts the VM and finds what the program uses,
// made at first use. The program ends when it cannot be made.
template <class Setup> Setup& StartedOnce() {
    static Setup setup;
    static bool started = setup.Start();
    if (!started) {
        std::fprintf(stderr, "no Java VM\n");
        std::exit(1);
    }
    return setup;
}
