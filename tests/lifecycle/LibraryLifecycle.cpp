// Loads libTagcore.so, uses it (dictionary set-up, a file load, a save), and unloads it, three times over:
// every process-wide object is built at load and destroyed at unload, so the process ends with nothing
// leaked (the test build checks that with LeakSanitizer) and the library really leaves the process.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rw/RWCString.h"
#include "tests/lifecycle/LibrarySymbol.h"

namespace {

using lifecycle::Symbol;

int UseOnce(const std::string& libraryPath, const std::string& file, const std::string& saved) {
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    auto setDictionary = Symbol<int (*)(const RWCString&)>(library, "_ZN14TCKInitializer17SetDataDictionaryERK9RWCString");
    auto construct = Symbol<void (*)(void*, int)>(library, "_ZN15DICOMDataObjectC1EN8TCEndian10EndianTypeE");
    auto destroy = Symbol<void (*)(void*)>(library, "_ZN15DICOMDataObjectD1Ev");
    auto load = Symbol<int (*)(void*, const char*, unsigned short, unsigned short)>(
        library, "_ZN11DICOMObject12LoadFromFileEPKctt");
    auto save = Symbol<int (*)(void*, const char*, int, unsigned, const void*)>(
        library, "_ZN11DICOMObject10SaveToFileEPKc13DICOMFileTypejPK3UID");
    int failures = 0;
    if (setDictionary(RWCString(QN_SOURCE_DIR "/data/datadict.txt")) != 1)
        ++failures;
    alignas(16) unsigned char storage[4096];
    construct(storage, 1);
    if (load(storage, file.c_str(), 0, 0) != 1)
        ++failures;
    if (save(storage, saved.c_str(), 2, 0, nullptr) != 1)
        ++failures;
    destroy(storage);
    if (dlclose(library) != 0)
        ++failures;
    // Whether it left the process at once (a library with unique symbols stays until the process ends;
    // its objects are then destroyed at exit, which LeakSanitizer checks as well).
    if (void* still = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        std::printf("the library stays loaded until the process ends\n");
        dlclose(still);
    } else {
        std::printf("the library left the process\n");
    }
    return failures;
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string library = QN_BINARY_DIR "/lib/libTagcore.so";
    const std::string file = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    const std::string saved = QN_BINARY_DIR "/lifecycle-saved.dcm";
    int failures = 0;
    for (int round = 0; round < 3; ++round)
        failures += UseOnce(library, file, saved);
    std::remove(saved.c_str());
    std::printf("%s\n", failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
