// The entry points of libRastro.so itself (not of the object library the tests link): what happens when the
// library is loaded into a Java process and when it leaves the process.
#include <jni.h>

#include "rastro/base/QNLog.h"
#include "rastro/drawing/QNIconCache.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/natives/RastroNatives.h"

namespace {

// The library leaves the process: the overlay icons, then the unused window-level tables, are freed. A
// failure shows the fatal message and the library still goes.
__attribute__((destructor)) void RastroUnloaded() {
    try {
        QNIconCache::getInstance()->freeOverlayIconHD();
    } catch (...) {
        RastroNatives::fatal(nullptr,
                             "Unhandled Exception : (exitInstance) While trying to clear and destroy the Overlay Icons "
                             "Hash Dictionary.",
                             "exitInstance");
    }
    try {
        QNLUTCache::freeLUTCache();
    } catch (...) {
        RastroNatives::fatal(nullptr, "Unhandled Exception : (freeLUTCache).", "freeLUTCache");
    }
}

} // namespace

extern "C" {

// The library enters a Java process.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK)
        env = nullptr;
    QNLog::writeLine(0, "initInstance", env);
    return JNI_VERSION_1_6;
}

} // extern "C"
