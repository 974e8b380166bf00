// The natives of com.quorin.dicomdir.NativeBurner: each turns its handle into the burner, runs the burner's
// operation and answers Java; a burner failure becomes a BurnerException, anything else is logged as fatal
// and shown to the user, and the native answers its failure value.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "com_quorin_dicomdir_NativeBurner.h"
#include "discscribe/BRException.h"
#include "discscribe/BRLogger.h"
#include "discscribe/BRUtil.h"
#include "discscribe/CBurner.h"
#include "platform/os/HandleTable.h"
#include "platform/os/MessageSink.h"

namespace {

// The burners Java holds, so that a handle of no burner is refused instead of used. Each call holds its burner:
// kept alive (a burner deleted by one thread while another uses it goes when the other is done) and locked
// (calls on one burner run one after another). Never destroyed: burners Java still holds when the process ends
// are not torn down behind its back.
HandleTable& Burners() {
    static HandleTable* const burners = new HandleTable();
    return *burners;
}

const unsigned kBurner = 1;

const void* Address(jlong handle) { return reinterpret_cast<const void*>(static_cast<std::intptr_t>(handle)); }

// The burner of a live handle, held for the call; any other handle raises "Burner Instance is NULL".
HeldObject<CBurner> GetBurner(jlong handle) {
    HeldObject<CBurner> burner(Burners().hold(Address(handle), kBurner));
    if (!burner)
        throw BRException("Burner Instance is NULL");
    return burner;
}

void ShowFatalErrorBox(const char* nativeName) { MessageSink::showFatalError("Discscribe - Fatal Error", nativeName, 204); }

void ThrowBurnerException(JNIEnv* env, const BRException& e) {
    jclass thrown = env->FindClass("com/quorin/dicomdir/BurnerException");
    if (!thrown)
        return; // the failed look-up's error is what reaches Java
    env->ThrowNew(thrown, e.getMessage());
    env->DeleteLocalRef(thrown);
}

// Keeps the progress target for the length of one native call.
class ProgressTargetScope {
public:
    ProgressTargetScope(CBurner& burner, JNIEnv* env, jobject target) : itsBurner(burner) {
        itsBurner.SetProgressTarget(env, target);
    }
    ~ProgressTargetScope() { itsBurner.ClearProgressTarget(); }
    ProgressTargetScope(const ProgressTargetScope&) = delete;
    ProgressTargetScope& operator=(const ProgressTargetScope&) = delete;

private:
    CBurner& itsBurner;
};

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_dicomdir_NativeBurner_createBurner(JNIEnv*, jobject) {
    try {
        auto burner = std::make_unique<CBurner>();
        Burners().addOwned(burner.get(), kBurner, burner.get(),
                           [](void* owned) { delete static_cast<CBurner*>(owned); }, true);
        return static_cast<jlong>(reinterpret_cast<std::intptr_t>(burner.release()));
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_createBurner Caught unhandled exception while allocating memory for burner");
        ShowFatalErrorBox("NativeBurner_createBurner");
        return 0;
    }
}

JNIEXPORT void JNICALL Java_com_quorin_dicomdir_NativeBurner_deleteBurner(JNIEnv*, jobject, jlong handle) {
    try {
        // Not waiting for a call in progress: the burner goes when that call is done.
        if (!Burners().free(Address(handle), kBurner))
            throw BRException("Burner Instance is NULL");
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_deleteBurner Caught unhandled exception while freeing for burner");
        ShowFatalErrorBox("NativeBurner_deleteBurner");
    }
}

JNIEXPORT void JNICALL Java_com_quorin_dicomdir_NativeBurner_initializeBurner(JNIEnv* env, jobject, jlong handle) {
    try {
        GetBurner(handle)->Initialize();
    } catch (const BRException& e) {
        TheBRLogger().error("NativeBurner_initializeBurner Caught exception %s", e.getMessage());
        ThrowBurnerException(env, e);
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_initializeBurner Caught unhandled exception while initializing for burner");
        ShowFatalErrorBox("NativeBurner_initializeBurner");
    }
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeBurner_isLocationBurner(JNIEnv* env, jobject, jlong handle,
                                                                                  jstring location) {
    try {
        const auto burner = GetBurner(handle);
        std::string path = BRUtil::GetCString(env, location);
        return burner->IsLocationBurner(path) ? JNI_TRUE : JNI_FALSE;
    } catch (const BRException& e) {
        TheBRLogger().error("NativeBurner_isLocationBurner Caught exception %s", e.getMessage());
        ThrowBurnerException(env, e);
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_isLocationBurner Caught unhandled exception while validating for burner");
        ShowFatalErrorBox("NativeBurner_isLocationBurner");
    }
    return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeBurner_getDiscInfo(JNIEnv* env, jobject, jlong handle,
                                                                             jintArray values) {
    try {
        const auto burner = GetBurner(handle);
        if (!values)
            throw BRException("Invalid Argument theValues == NULL");
        if (env->GetArrayLength(values) < 3)
            throw BRException("Invalid Argument theValues holds fewer than 3 elements");
        jint* elements = env->GetIntArrayElements(values, nullptr);
        if (!elements) {
            env->ExceptionClear();
            throw BRException("Invalid Argument theValues == NULL");
        }
        bool answer = false;
        try {
            answer = burner->GetDiscInfo(elements);
        } catch (...) {
            env->ReleaseIntArrayElements(values, elements, 0);
            throw;
        }
        env->ReleaseIntArrayElements(values, elements, 0);
        return answer ? JNI_TRUE : JNI_FALSE;
    } catch (const BRException& e) {
        TheBRLogger().error("NativeBurner_getDiscInfo Caught exception %s", e.getMessage());
        ThrowBurnerException(env, e);
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_getDiscInfo Caught unhandled exception while getting the disc information");
        ShowFatalErrorBox("NativeBurner_getDiscInfo");
    }
    return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeBurner_burnCD(JNIEnv* env, jobject, jlong handle,
                                                                        jobject progress, jstring stageFolder,
                                                                        jboolean withCache, jstring cacheFile) {
    try {
        const auto burner = GetBurner(handle);
        const std::string stage = BRUtil::GetCString(env, stageFolder);
        std::string cache;
        if (withCache)
            cache = BRUtil::GetCString(env, cacheFile);
        ProgressTargetScope target(*burner, env, progress);
        return burner->BurnCD(stage, withCache == JNI_TRUE, cache) ? JNI_TRUE : JNI_FALSE;
    } catch (const BRException& e) {
        TheBRLogger().error("NativeBurner_burnCD Caught exception %s", e.getMessage());
        ThrowBurnerException(env, e);
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_burnCD Caught unhandled exception while burning the CD");
        ShowFatalErrorBox("NativeBurner_burnCD");
    }
    return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomdir_NativeBurner_updateCache(JNIEnv* env, jobject, jlong handle,
                                                                             jobject progress, jstring cacheFolder) {
    try {
        const auto burner = GetBurner(handle);
        const std::string folder = BRUtil::GetCString(env, cacheFolder);
        ProgressTargetScope target(*burner, env, progress);
        return burner->UpdateCache(folder) ? JNI_TRUE : JNI_FALSE;
    } catch (const BRException& e) {
        TheBRLogger().error("NativeBurner_updateCache Caught exception %s", e.getMessage());
        ThrowBurnerException(env, e);
    } catch (...) {
        TheBRLogger().fatal("NativeBurner_updateCache Caught unhandled exception while updating the cache");
        ShowFatalErrorBox("NativeBurner_updateCache");
    }
    return JNI_FALSE;
}

} // extern "C"
