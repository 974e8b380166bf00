/*
 * Finds JAWT_GetAWT on first need and passes each request on to it. getAWT runs OpenLibrary under
 * the lock while the shared pointer is still null, then calls through its own copy once the lock
 * is released. A failed search leaves the pointer null, so the next call searches again.
 */
#include "platform/canvas/JawtLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

using GetAWT = jboolean(JNICALL*)(JNIEnv*, JAWT*);

std::mutex gLookupLock;
GetAWT gGetAWT = nullptr;

// System.getProperty("sun.boot.library.path"): the VM's lib folder(s); "" when it cannot be read. Runs
// only with no Java exception pending and leaves none behind.
std::string BootLibraryPath(JNIEnv* env) {
    std::string path;
    jclass system = env->FindClass("java/lang/System");
    jmethodID getProperty =
        system ? env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;") : nullptr;
    jstring name = getProperty ? env->NewStringUTF("sun.boot.library.path") : nullptr;
    auto value = name ? static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, name)) : nullptr;
    // A failed step leaves null, which skips the later calls, so its exception is cleared only
    // here. After a throw the call's result is not usable, hence the null.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        value = nullptr;
    }
    if (value) {
        if (const char* chars = env->GetStringUTFChars(value, nullptr)) {
            path = chars;
            env->ReleaseStringUTFChars(value, chars);
        }
        env->DeleteLocalRef(value);
    }
    if (name)
        env->DeleteLocalRef(name);
    if (system)
        env->DeleteLocalRef(system);
    return path;
}

void* OpenLibrary(JNIEnv* env) {
    // RTLD_NOLOAD loads nothing: it gives a handle only when the library is already in the
    // process.
    if (void* held = dlopen("libjawt.so", RTLD_NOW | RTLD_NOLOAD))
        return held;
    // FindClass and the calls after it must not run with an exception pending, so the folder
    // search is then skipped.
    if (!env->ExceptionCheck()) {
        const std::string folders = BootLibraryPath(env);
        std::size_t start = 0;
        // "/a::/b" tries /a, skips the empty entry and tries /b; start then passes the size and
        // ends the loop.
        while (start <= folders.size()) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            if (end > start) {
                const std::string candidate = folders.substr(start, end - start) + "/libjawt.so";
                if (void* opened = dlopen(candidate.c_str(), RTLD_NOW))
                    return opened;
            }
            start = end + 1;
        }
    }
    return dlopen("libjawt.so", RTLD_NOW);
}

} // namespace

bool JawtLibrary::getAWT(JNIEnv* env, JAWT* awt) {
    if (!env || !awt)
        return false;
    GetAWT function = nullptr;
    {
        std::lock_guard<std::mutex> hold(gLookupLock);
        if (!gGetAWT) {
            if (void* library = OpenLibrary(env))
                gGetAWT = reinterpret_cast<GetAWT>(dlsym(library, "JAWT_GetAWT"));
        }
        function = gGetAWT;
    }
    return function && function(env, awt) == JNI_TRUE;
}
