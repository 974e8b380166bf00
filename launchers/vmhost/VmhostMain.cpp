// Vmhost: starts the Java viewer in this process on its private Java runtime.
#include "launchers/vmhost/JavaLauncher.h"

#if defined(__SANITIZE_ADDRESS__)
// The Java VM handles SIGSEGV itself and keeps memory to the end by design (see cmake/QnJava.cmake).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}
#endif

int main(int argc, char** argv) {
    JavaLauncher launcher;
    return launcher.run(argc, argv);
}
