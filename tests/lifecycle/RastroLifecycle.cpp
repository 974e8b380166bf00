// Loads libRastro.so into a process without a Java VM, makes and deletes a renderer of each kind through the
// natives, asks for the removed study's tables to be freed, and unloads the library, three times over: the
// library's unload step (overlay icons, window-level tables) runs without a Java VM to log to, and nothing is
// left behind (LeakSanitizer in the test build).

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>

#include "tests/lifecycle/LibrarySymbol.h"

namespace {

using lifecycle::Symbol;

int UseOnce(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    using Create = jlong (*)(JNIEnv*, jclass);
    using Delete = void (*)(JNIEnv*, jclass, jlong);
    using Version = jint (*)(JNIEnv*, jclass);
    using StudyRemoved = void (*)(JNIEnv*, jclass, jint);
    const char* creators[] = {"Java_com_quorin_renderer_QuorinNativeRenderer_createBufferRenderer",
                              "Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRenderer",
                              "Java_com_quorin_renderer_QuorinNativeRenderer_createFileRenderer"};
    auto remove = Symbol<Delete>(library, "Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer");
    int failures = 0;
    for (const char* creator : creators) {
        const jlong renderer = Symbol<Create>(library, creator)(nullptr, nullptr);
        if (renderer == 0)
            ++failures;
        remove(nullptr, nullptr, renderer);
    }
    if (Symbol<Version>(library, "Java_com_quorin_renderer_QuorinNativeRenderer_getBodyPartEdgeDetectorVersion")(
            nullptr, nullptr) != 8)
        ++failures;
    Symbol<StudyRemoved>(library, "Java_com_quorin_renderer_QuorinNativeRenderer_studyRemoved")(nullptr, nullptr, 0);
    if (dlclose(library) != 0)
        ++failures;
    return failures;
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int failures = 0;
    for (int round = 0; round < 3; ++round)
        failures += UseOnce(QN_BINARY_DIR "/lib/libRastro.so");
    std::printf("%s\n", failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
