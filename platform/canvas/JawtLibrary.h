#pragma once

#include <jawt.h>
#include <jni.h>

// The AWT native interface of the Java VM the process runs: JAWT_GetAWT of the VM's own libjawt.so, which
// no library links (the VM is loaded at run time). The library is taken when the process already holds it,
// else from the VM's boot library path (its lib folder), else by name; it stays loaded.
class JawtLibrary {
public:
    // JAWT_GetAWT(env, awt); false when the library or the function cannot be found, or when AWT refuses
    // (a headless VM, a version it does not know). A Java exception pending on entry stays pending.
    static bool getAWT(JNIEnv* env, JAWT* awt);
};
