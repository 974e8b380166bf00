#include "launchers/vmhost/VmHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(VmHostSizeParser, ReadsDigitsWithOneUnitLetter) {
    struct Case {
        const char* text;
        bool parses;
        std::int32_t count;
    };
    const Case cases[] = {
        {"320k", true, 327680},
        {"1m", true, 1048576},
        {"512", true, 512},
        {"7K", true, 7168},
        {"3M", true, 3145728},
        {"1g", true, 1073741824},
        {"1G", true, 1073741824},
        {"0t", true, 0},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"000000000000000000000000001k", true, 1024},
        // Counts that do not fit a positive 32-bit value.
        {"2147483648", false, 0},
        {"2g", false, 0},
        {"32g", false, 0},
        {"1t", false, 0},
        {"2097152k", false, 0},
        {"99999999999999999999", false, 0},
        // Not a size.
        {"5kb", false, 0},
        {"-5", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"k", false, 0},
        {"", false, 0},
        {"5x", false, 0},
        {"5.5m", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t count = -1;
        EXPECT_EQ(VmHost::parseSize(c.text, count), c.parses) << '"' << c.text << '"';
        EXPECT_EQ(count, c.count) << '"' << c.text << '"';
    }
}

TEST(VmHostPath, PutsTheRuntimeFolderFirstOnce) {
    struct Case {
        const char* path;
        const char* library;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/usr/bin:/bin", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/usr/bin:/bin"},
        {"/v/privatejre/lib:/usr/bin", "/v/privatejre/lib/server/libjvm.so", std::nullopt},
        {"/v/privatejre/lib", "/v/privatejre/lib/server/libjvm.so", std::nullopt},
        // Whole elements are compared: listed further on, the folder moves to the front (once), and a longer
        // folder that ends or starts with it is another folder.
        {"/usr/bin:/v/privatejre/lib:/bin", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/usr/bin:/bin"},
        {"/usr/bin:/v/privatejre/lib", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/usr/bin"},
        {"/v/privatejre/lib:/bin:/v/privatejre/lib", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/bin"},
        {"/v/privatejre/lib:/v/privatejre/lib", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib"},
        {"/x/v/privatejre/lib:/bin", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/x/v/privatejre/lib:/bin"},
        {"/v/privatejre/lib2:/bin", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/v/privatejre/lib2:/bin"},
        {"/v/privatejre/lib/:/bin", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/v/privatejre/lib/:/bin"},
        // Empty elements already there stay where they are.
        {"/bin::/v/privatejre/lib", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:/bin:"},
        // The list is always joined with ":", whatever the list already holds; ";" is part of a name here.
        {"a;b", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib:a;b"},
        {"/usr/bin", "/v;w/lib/server/libjvm.so", "/v;w/lib:/usr/bin"},
        // Only "/" separates: a backslash is part of a name.
        {"/usr/bin", "/v/a\\b/server/libjvm.so", "/v/a\\b:/usr/bin"},
        {"C:\\Windows", "C:\\v\\privatejre\\bin\\client\\jvm.dll", std::nullopt},
        // No empty element (the current folder) is ever added.
        {"", "/v/privatejre/lib/server/libjvm.so", "/v/privatejre/lib"},
        // No folder to add, or one that would depend on the working folder.
        {"/usr/bin", "relative/lib/server/libjvm.so", std::nullopt},
        {"/usr/bin", "./lib/server/libjvm.so", std::nullopt},
        {"/usr/bin", "libjvm.so", std::nullopt},
        {"/usr/bin", "server/libjvm.so", std::nullopt},
        {"/usr/bin", "/server/libjvm.so", std::nullopt},
        {"/usr/bin", "/libjvm.so", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VmHost::pathWithRuntimeFolder(c.path, c.library), c.expected) << c.path << " + " << c.library;
    }
    const std::string longFolder = "/" + std::string(2046, 'f');
    EXPECT_EQ(VmHost::pathWithRuntimeFolder("/bin", longFolder + "/server/libjvm.so"), longFolder + ":/bin");
    EXPECT_EQ(VmHost::pathWithRuntimeFolder("/bin", longFolder + "g/server/libjvm.so"), std::nullopt);
}

TEST(VmHostText, BecomesModifiedUtf8) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain ASCII -verbose=false", "plain ASCII -verbose=false"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        // U+1D11E as a surrogate pair of two three-byte sequences.
        {"\xF0\x9D\x84\x9E", "\xED\xA0\xB4\xED\xB4\x9E"},
        {std::string("a\0b", 3), std::string("a\xC0\x80" "b")},
        // Bytes that are not UTF-8 become U+FFFD each.
        {"\xFF", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VmHost::toModifiedUtf8(c.text), c.expected);
    }
}

TEST(VmHostRecord, JavaCommandOptionListsTheProgramArguments) {
    VmHost host;
    host.addProgramArgument("cache.path=");
    host.addProgramArgument("two words");
    host.addProgramArgument("ProcessID=7");
    host.addJavaCommandOption("com.quorin.viewer.service.ViewerApplication");
    ASSERT_EQ(host.jvmOptions().size(), 1u);
    EXPECT_EQ(host.jvmOptions()[0],
              "-Dsun.java.command=com.quorin.viewer.service.ViewerApplication cache.path= two words ProcessID=7");
    VmHost empty;
    empty.addJavaCommandOption("Main");
    EXPECT_EQ(empty.jvmOptions()[0], "-Dsun.java.command=Main");
}

}  // namespace
