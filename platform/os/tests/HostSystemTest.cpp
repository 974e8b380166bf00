/*
 * Checks two host queries steered by environment variables: one takes the kernel's machine name,
 * the other the path of a file of product states. Both tests change a variable or the file and
 * call the static query again, so an answer cached from an earlier call would fail them. The
 * environment belongs to the whole process, so both tests unset their variable at the end.
 */
#include "platform/os/HostSystem.h"
#include "platform/os/InstalledProducts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HostSystemTest, KernelMachineDecidesTheSystemKind) {
    // This machine runs a 64-bit kernel, and this build is a 64-bit program.
    unsetenv("QN_KERNEL_MACHINE");
    EXPECT_TRUE(HostSystem::sixtyFourBitSystem());
    EXPECT_FALSE(HostSystem::thirtyTwoBitProcessOnSixtyFourBitSystem());
    struct Case {
        const char* machine;
        bool sixtyFourBit;
    };
    // The name must match exactly: a trailing space turns "x86_64 " into a 32-bit answer, and an
    // empty value counts as an answer instead of falling back to the real kernel.
    const Case cases[] = {{"x86_64", true},  {"aarch64", true}, {"ppc64le", true}, {"i686", false},
                          {"armv7l", false}, {"", false},       {"x86_64 ", false}};
    for (const Case& c : cases) {
        setenv("QN_KERNEL_MACHINE", c.machine, 1);
        EXPECT_EQ(HostSystem::sixtyFourBitSystem(), c.sixtyFourBit) << c.machine;
        // Stays false even for "i686", because a 64-bit build is never a 32-bit process.
        EXPECT_FALSE(HostSystem::thirtyTwoBitProcessOnSixtyFourBitSystem());
    }
    unsetenv("QN_KERNEL_MACHINE");
}

TEST(InstalledProductsTest, StatesComeFromTheProductFile) {
    const std::string code = "{350AA351-21FA-3270-8B7A-835434E766AD}";
    // The process id keeps parallel test runs from sharing a file. Nothing is created yet, so the
    // first query with the variable set meets a missing file.
    const fs::path file = fs::temp_directory_path() / ("installed-products-" + std::to_string(getpid()));
    unsetenv("QN_INSTALLED_PRODUCTS");
    EXPECT_EQ(InstalledProducts::state(code), InstalledProducts::kUnknown);
    setenv("QN_INSTALLED_PRODUCTS", file.c_str(), 1);
    EXPECT_EQ(InstalledProducts::state(code), InstalledProducts::kUnknown); // no file

    struct Case {
        std::string contents;
        int expected;
    };
    // The first readable entry for the code wins, so -1 beats a later 5, while "five" is passed
    // over and the next line counts. Letter case, blanks and a carriage return don't matter, but
    // the code must start its line and be separated from the number.
    const Case cases[] = {
        {code + " 5\n", 5},
        {"{350aa351-21fa-3270-8b7a-835434e766ad}\t5", 5},
        {"  " + code + "   2  \r\n", 2},
        {code + " -1\n" + code + " 5\n", -1},
        {"{8220EEFE-38CD-377E-8595-13398D740ACE} 5\n" + code + " 3\n", 3},
        {code + " five\n" + code + " 5\n", 5},
        {code + "5\n", InstalledProducts::kUnknown},
        {code + "\n", InstalledProducts::kUnknown},
        {code + " 99999999999999999999\n", InstalledProducts::kUnknown},
        {std::string(5000, 'x') + code + " 5\n", InstalledProducts::kUnknown},
        {std::string(5000, 'x') + "\n" + code + " 5", 5},
        {"", InstalledProducts::kUnknown},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the contents are on file
        // before state() reads them.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.contents;
        EXPECT_EQ(InstalledProducts::state(code), c.expected) << c.contents.substr(0, 80);
    }
    EXPECT_EQ(InstalledProducts::state(""), InstalledProducts::kUnknown);
    fs::remove(file);
    unsetenv("QN_INSTALLED_PRODUCTS");
}

} // namespace
