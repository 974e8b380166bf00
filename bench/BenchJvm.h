#pragma once

// A Java VM started inside a benchmark program: the JDK's libjvm loaded by path (global, so that the
// libraries under test find the VM as they do in a Java process), then created with the options given.

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

// The environment of the calling thread in the new VM, or null (the reason is printed).
inline JNIEnv* StartBenchJvm(const std::string& javaHome, const std::vector<std::string>& options, JavaVM** vm) {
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
