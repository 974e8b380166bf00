// The natives of com.quorin.dicomproxy.Tagbridge (toolkit set-up and heap diagnostics) and of
// com.quorin.dicomproxy.MUIDFactoryProxy.

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "com_quorin_dicomproxy_MUIDFactoryProxy.h"
#include "com_quorin_dicomproxy_Tagbridge.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDFactory.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/foundation/HeapDebug.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/toolkit/TCKInitializer.h"

using namespace tagbridge;

namespace {

// Used twice in nativeValidateAllHeaps: as the RuntimeException's message, and as the tail of the
// fatal text when that exception's class cannot be found.
const char* const kValidateFailure =
    "Tagbridge::nativeValidateAllHeaps: ::ValidateHeap threw exception, C runtime heap is likely corrupted";

// Dictionary loaders report failure by false only.
template <class Load>
jboolean LoadQuietly(JNIEnv* env, jstring path, Load load) {
    // A path that yields no text ends as false before the loader runs.
    JavaUTF pathText(env, path);
    if (pathText.IsNull())
        return JNI_FALSE;
    try {
        // The loader's result is reduced to exactly JNI_TRUE or JNI_FALSE, whatever type the
        // lambda returns.
        return load(pathText.Text()) ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        // A C++ exception must not cross into the Java VM, so it is swallowed here and Java sees
        // the same false as for a loader that refused the file.
        return JNI_FALSE;
    }
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeSetDefaultDataDictionary(JNIEnv* env, jclass,
                                                                                              jstring path) {
    // Loads into the static default dictionary itself, so the effect reaches all code that uses
    // that object, not just this caller.
    return LoadQuietly(env, path, [](const RWCString& p) { return MDataDictionary::itsDefaultDataDictionary.Load(p); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeSetDefaultUIDDictionary(JNIEnv* env, jclass,
                                                                                             jstring path) {
    return LoadQuietly(env, path, [](const RWCString& p) { return MUIDDictionary::itsDefaultUIDDictionary.Load(p); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeSetDefaultPrivateDictionary(JNIEnv* env, jclass,
                                                                                                 jstring path) {
    // The toolkit takes private dictionaries as a list, so the single path is passed as a list of
    // one. A non-zero result counts as success.
    return LoadQuietly(env, path, [](const RWCString& p) {
        RWTValOrderedVector<RWCString> list;
        list.insert(p);
        return TCKInitializer::SetDefaultPrivateDataDictionaryList(list) != 0;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeSetDefaultMaxPDUSendLength(JNIEnv*, jclass,
                                                                                                jint length) {
    // The cast comes before the lower bound is applied: 0 to 13 are raised to 14 and 16384 stays
    // 16384, while -1 turns into 4294967295 and passes the bound unchanged.
    unsigned int value = static_cast<unsigned int>(length);
    PDUOutputStream::itsDefaultMaxPDUSendLength = value < 14 ? 14u : value;
    return JNI_TRUE;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeSetLowFragmentationHeapForCRTHeap(JNIEnv*, jclass,
                                                                                                       jboolean on) {
    try {
        return HeapDebug::setLowFragmentationHeap(HeapDebug::getCRTHeap(), on == JNI_TRUE) ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeValidateAllHeaps(JNIEnv* env, jclass,
                                                                                      jboolean throwOnFailure) {
    try {
        return HeapDebug::validateAllHeaps(throwOnFailure == JNI_TRUE) ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        // If a Java exception is already pending it is left to reach the caller, since FindClass
        // and ThrowNew must not be called on top of it.
        if (env->ExceptionCheck())
            return JNI_FALSE;
        jclass type = env->FindClass(kRuntimeException);
        if (!type) {
            RWCString fatal("Tagbridge::nativeValidateAllHeaps: theEnv->FindClass(\"java/lang/RuntimeException\") "
                            "failed while throwing: ");
            fatal += kValidateFailure;
            // FatalError ends the VM and does not come back; the return below only completes the
            // path for the compiler.
            env->FatalError(fatal.data());
            return JNI_FALSE;
        }
        env->ThrowNew(type, kValidateFailure);
        // ThrowNew merely marks the exception as pending and execution goes on, so the local
        // reference is still released and a value returned.
        env->DeleteLocalRef(type);
        return JNI_FALSE;
    }
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeCalculateHeapSizes(JNIEnv* env, jclass) {
    std::uint64_t defaultSize = 0;
    unsigned long defaultBlocks = 0;
    std::uint64_t crtSize = 0;
    unsigned long crtBlocks = 0;
    // Measures one heap on its own, so a missing or failing heap reads as 0 while the other is
    // still reported.
    auto measure = [](void* heap, std::uint64_t& size, unsigned long& blocks) {
        if (!heap)
            return;
        try {
            HeapDebug::calculateHeapSize(heap, size, blocks);
        } catch (...) {
            // The call may have written part of its totals before it threw, so both are set back
            // to 0.
            size = 0;
            blocks = 0;
        }
    };
    measure(HeapDebug::getProcessHeap(), defaultSize, defaultBlocks);
    measure(HeapDebug::getCRTHeap(), crtSize, crtBlocks);
    // The fixed text has 74 characters and each of the four numbers at most 20 digits, so 154
    // characters and the final NUL fit.
    char text[256];
    std::snprintf(text, sizeof text,
                  "DefaultHeapSize=%" PRIu64 "; DefaultHeapBlockCount=%lu; CRTHeapSize=%" PRIu64 "; CRTHeapBlockCount=%lu",
                  defaultSize, defaultBlocks, crtSize, crtBlocks);
    return env->NewStringUTF(text);
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_Tagbridge_nativeGetHeapHandles(JNIEnv* env, jclass) {
    std::ostringstream text;
    // The handles are printed as pointers, in whatever notation the stream library uses for them.
    text << "DefaultHeap=" << HeapDebug::getProcessHeap() << "; CRTHeap=" << HeapDebug::getCRTHeap();
    return env->NewStringUTF(text.str().c_str());
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_MUIDFactoryProxy_nativeGetUID(JNIEnv* env, jclass) {
    return Guarded<jstring>(env, nullptr, "Unknown exception in nativeGetUID", [&]() -> jstring {
        UID uid(MUIDFactory::GetInstance().GetUID());
        // The UID is turned into toolkit text first, because ToJavaString is given a string and
        // not a UID.
        return ToJavaString(env, static_cast<RWCString>(uid));
    });
}

} // extern "C"
