#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "tergum/interface/Tergum.h"
#include "tergum/tests/TergumTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

const std::string kLibrary = std::string(QN_BINARY_DIR) + "/lib/libTergum.so";

// The names of the symbols the library defines in its dynamic symbol table, as binutils' nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    ::pclose(pipe);
    return names;
}

TEST(ExportedLibraryTest, OnlyTheThreeFunctionsAreExported) {
    EXPECT_EQ(DefinedDynamicSymbols(kLibrary), (std::set<std::string>{"TgmA", "TgmDetect", "TgmFreeResult"}));
}

// The library as the renderer uses it: loaded by name, its functions found by dlsym, a phantom detected
// through them and the result returned.
TEST(ExportedLibraryTest, TheLoadedLibraryDetects) {
    tergum_test::LoadWithoutSettings(); // the library reads QN_TERGUM_SETTINGS when it loads
    void* library = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    using Detect = int (*)(TgmImage*, TgmAlgorithm*, TgmResult*);
    using Timed = int (*)(TgmImage*, TgmAlgorithm*, TgmResult*, double*);
    using Free = int (*)(TgmResult*);
    const auto detect = reinterpret_cast<Detect>(::dlsym(library, "TgmDetect"));
    const auto timed = reinterpret_cast<Timed>(::dlsym(library, "TgmA"));
    const auto release = reinterpret_cast<Free>(::dlsym(library, "TgmFreeResult"));
    ASSERT_NE(detect, nullptr);
    ASSERT_NE(timed, nullptr);
    ASSERT_NE(release, nullptr);

    tergum_test::PhantomOptions options;
    options.width = 1000;
    options.height = 1300;
    tergum_test::MammogramPhantom phantom(options);
    TgmImage image = phantom.Record();
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
    TgmResult result{};
    double seconds = 0.0;
    EXPECT_EQ(timed(&image, &algorithm, &result, &seconds), TGM_OK);
    EXPECT_GT(seconds, 0.0);
    EXPECT_EQ(result.numAnatomicalPoints, 5);
    EXPECT_GT(result.numSkinLinePoints, 100);
    EXPECT_EQ(release(&result), 0);
    EXPECT_EQ(detect(&image, nullptr, &result), TGM_PARAM_ERROR);
    EXPECT_EQ(release(nullptr), 0);
    EXPECT_EQ(::dlclose(library), 0);
}

} // namespace
