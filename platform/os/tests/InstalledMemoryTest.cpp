#include "platform/os/InstalledMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class InstalledMemoryTest : public ::testing::Test {
protected:
    // Runs even when a test body ends early on a fatal assertion.
    void TearDown() override {
        unsetenv("QN_INSTALLED_MEMORY_MIB");
        unsetenv("QN_PHYSICAL_MEMORY_MIB");
    }
};

TEST_F(InstalledMemoryTest, MachineAnswersAreConsistent) {
    const auto physical = InstalledMemory::physicalMiB();
    EXPECT_GT(physical, 0u);
    // The installed blocks include what the kernel keeps for itself, so they are never fewer.
    const auto installed = InstalledMemory::installedMiB();
    // Zero means that the installed size could not be found, so there is nothing to compare.
    if (installed != 0) {
        EXPECT_GE(installed, physical);
        EXPECT_LT(installed, physical * 2);
    }
}

TEST_F(InstalledMemoryTest, EnvironmentStandsInForEachQuery) {
    struct Case {
        const char* text;
        std::uint64_t expected;
    };
    // Text that is not wholly a number in range gives 0: "12x" is not cut to 12, and the overlong
    // number is not capped at the maximum.
    const Case cases[] = {{"768", 768}, {"4096", 4096}, {"0", 0}, {"", 0}, {"12x", 0}, {"-5", 0},
                          {"99999999999999999999999", 0}};
    for (const auto& c : cases) {
        setenv("QN_INSTALLED_MEMORY_MIB", c.text, 1);
        setenv("QN_PHYSICAL_MEMORY_MIB", c.text, 1);
        EXPECT_EQ(InstalledMemory::installedMiB(), c.expected) << c.text;
        EXPECT_EQ(InstalledMemory::physicalMiB(), c.expected) << c.text;
    }
}

}  // namespace
