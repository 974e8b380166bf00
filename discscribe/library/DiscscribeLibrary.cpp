// libDiscscribe.so's load and unload: the debug switch of the Java logger is read once, when Java loads the
// library.
#include <jni.h>

#include "discscribe/BRLogger.h"
#include "discscribe/BRUtil.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    BRLogger::ReadDebugSwitch();
    TheBRLogger();
    return JNI_VERSION_1_8;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) { BRUtil::Forget(); }
