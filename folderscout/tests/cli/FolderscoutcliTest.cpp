// Folderscoutcli run as a process in made-up environments: its thirteen lines, its exit code, and what it
// creates.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string>;

// What one run left behind: the exit code and the output split into lines, without their line
// feeds.
struct Outcome {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// Runs the program with exactly the given environment, in the given working folder.
Outcome RunProgram(const Environment& environment, const fs::path& working) {
    const test_support::ProgramRun run =
        test_support::RunWithEnvironment(FOLDERSCOUTCLI, environment, working);
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    const std::string& output = run.output;
    std::size_t at = 0;
    // For "a\nb\n" the finds are at 1 and 3, which gives "a" and "b" and leaves at on 4, the size
    // of the output. An empty line is kept as an empty entry.
    for (std::size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
        outcome.lines.push_back(output.substr(at, end - at));
    // Text after the last line feed is marked, so that a missing final line feed fails the
    // comparison instead of passing as a normal line.
    if (at != output.size())
        outcome.lines.push_back("<unterminated>" + output.substr(at));
    return outcome;
}

// In the order the program prints them. Lines pairs by position and one test reads entries 10 to
// 12 directly, so a line moved or added in the program has to be changed here too.
const char* const kKeys[] = {"UserSpecificRoamingSettingsPath=",
                             "UserSpecificLocalSettingsPath=",
                             "UserSpecificLocalLowSettingsPath=",
                             "SharedLocalSettingsPath=",
                             "UserSpecificDocumentPath=",
                             "SharedLocalDocumentPath=",
                             "SharedProgramFilesPath=",
                             "SharedProgramFilesX64Path=",
                             "SharedProgramFilesX86Path=",
                             "USER_JPI_PROFILE=",
                             "IsWow64Process=",
                             "Is64BitOS=",
                             "IsVs2008CrtInstalled="};

// Puts each value behind the key at the same position. There is no bounds check, so values may
// hold at most thirteen entries.
std::vector<std::string> Lines(const std::vector<std::string>& values) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < values.size(); ++i)
        lines.push_back(kKeys[i] + values[i]);
    return lines;
}

// Gives each test a scratch folder of its own, with the program's working folder as a subfolder,
// so that anything made from a relative path shows up there.
class FolderscoutcliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, which
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "folderscoutcli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        itsRoot = pattern;
        fs::create_directory(itsRoot / "work");
    }
    void TearDown() override { fs::remove_all(itsRoot); }

    std::string At(const std::string& relative) const { return (itsRoot / relative).string(); }
    fs::path Working() const { return itsRoot / "work"; }

    // Every folder variable pointing into the scratch folder, no product file.
    Environment Full() const {
        // XDG_DATA_HOME is left out, so the local settings come from HOME as .local/share. The
        // product file is named but not made.
        return {{"HOME", At("home")},
                {"XDG_CONFIG_HOME", At("config")},
                {"QN_COMMON_APPDATA", At("shared/settings")},
                {"QN_COMMON_DOCUMENTS", At("shared/documents")},
                {"ProgramFiles", At("pf")},
                {"ProgramFiles(x86)", At("pf86")},
                {"ProgramW6432", At("pf64")},
                {"QN_INSTALLED_PRODUCTS", At("products.txt")}};
    }

    fs::path itsRoot;
};

TEST_F(FolderscoutcliTest, ThirteenLinesFromTheEnvironment) {
    Environment environment = Full();
    environment["USER_JPI_PROFILE"] = At("jpi profile");
    const Outcome outcome = RunProgram(environment, Working());
    EXPECT_EQ(outcome.exitCode, 0);
    // Three values derive from HOME: the local settings, LocalLow beneath them, and Documents. The
    // others each follow a variable of their own.
    EXPECT_EQ(outcome.lines,
              Lines({At("config"), At("home/.local/share"), At("home/.local/share/LocalLow"),
                     At("shared/settings"), At("home/Documents"), At("shared/documents"), At("pf"),
                     At("pf64"), At("pf86"), At("jpi profile"), "false", "true", "false"}));
    for (const char* folder : {"config", "home/.local/share/LocalLow", "shared/settings", "home/Documents",
                               "shared/documents", "pf", "pf64", "pf86"})
        EXPECT_TRUE(fs::is_directory(At(folder))) << folder;
    // The profile variable is only reported; unlike the folders above, it is not created.
    EXPECT_FALSE(fs::exists(At("jpi profile")));
    EXPECT_TRUE(fs::is_empty(Working()));
}

TEST_F(FolderscoutcliTest, ControlCharactersInValuesAreEscaped) {
    // A folder or variable whose text holds a line feed would otherwise add lines of its own making.
    Environment environment = Full();
    environment["HOME"] = At("home\nIsVs2008CrtInstalled=true");
    environment["ProgramW6432"] = At("pf64\r\t\x1B[2J\x7F");
    // The space after \x01 ends the hex escape, which would otherwise take in the letters "caf".
    // The backslash has to come out as \x5C, or a literal \x0A in a value would look like an
    // escaped line feed. The two UTF-8 bytes at the end pass unchanged.
    environment["USER_JPI_PROFILE"] = "C:\\jpi\n\x01 caf\xC3\xA9";
    const Outcome outcome = RunProgram(environment, Working());
    EXPECT_EQ(outcome.exitCode, 0);
    const std::string home = At("home\\x0AIsVs2008CrtInstalled=true");
    EXPECT_EQ(outcome.lines, Lines({At("config"), home + "/.local/share", home + "/.local/share/LocalLow",
                                    At("shared/settings"), home + "/Documents", At("shared/documents"),
                                    At("pf"), At("pf64\\x0D\\x09\\x1B[2J\\x7F"), At("pf86"),
                                    "C:\\x5Cjpi\\x0A\\x01 caf\xC3\xA9", "false", "true", "false"}));
    // The folders are made under their real names.
    EXPECT_TRUE(fs::is_directory(At("home\nIsVs2008CrtInstalled=true/Documents")));
    EXPECT_TRUE(fs::is_directory(At("pf64\r\t\x1B[2J\x7F")));
}

// With the lookup absent, LocalLow and the x86 folder come out empty, while the x64 line falls
// back to ProgramW6432.
TEST_F(FolderscoutcliTest, WithoutTheKnownFolderLookup) {
    struct Case {
        const char* programW6432; // null: unset
        std::string line8;
    };
    // The fallback prints the variable as it stands: a path that does not exist and a relative one
    // are both repeated, and an unset variable gives an empty value.
    const Case cases[] = {
        {"/no/such/x64 folder", "/no/such/x64 folder"}, {"relative", "relative"}, {nullptr, ""}};
    for (const Case& c : cases) {
        Environment environment = Full();
        environment["QN_KNOWN_FOLDER_LOOKUP"] = "absent";
        environment.erase("ProgramW6432");
        if (c.programW6432)
            environment["ProgramW6432"] = c.programW6432;
        const Outcome outcome = RunProgram(environment, Working());
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.lines, Lines({At("config"), At("home/.local/share"), "", At("shared/settings"),
                                        At("home/Documents"), At("shared/documents"), At("pf"), c.line8, "",
                                        "", "false", "true", "false"}));
    }
    EXPECT_FALSE(fs::exists(At("home/.local/share/LocalLow")));
    EXPECT_FALSE(fs::exists(At("pf86")));
}

TEST_F(FolderscoutcliTest, RuntimeLibrariesOfTheSystemsKind) {
    const std::string first64 = "{350AA351-21FA-3270-8B7A-835434E766AD}";
    const std::string last64 = "{4B6C7001-C7D6-3710-913E-5BC23FCE91E6}";
    const std::string first32 = "{FF66E9F6-83E7-3A3E-AF14-8DE9A809A6A4}";
    const std::string last32 = "{1F1C2DFC-2D24-3E06-BCB8-725134ADF989}";
    struct Case {
        const char* machine;  // null: the real one
        std::string products; // "" : no file
        const char* is64;
        const char* installed;
    };
    // The second case shows the search going on past a product in state 3 to the last of the list.
    // The fourth has only 32-bit products on a 64-bit system, which do not count, and the i686
    // cases turn this round. Cases without a machine name expect the tests to run on a 64-bit
    // system.
    const Case cases[] = {
        {nullptr, first64 + " 5\n", "true", "true"},
        {nullptr, first64 + " 3\n" + last64 + " 5\n", "true", "true"},
        {nullptr, first64 + " 2\n" + last64 + " -1\n", "true", "false"},
        {nullptr, first32 + " 5\n" + last32 + " 5\n", "true", "false"},
        {nullptr, "", "true", "false"},
        {"i686", last32 + " 5\n", "false", "true"},
        {"i686", first64 + " 5\n", "false", "false"},
    };
    for (const Case& c : cases) {
        Environment environment = Full();
        if (c.machine)
            environment["QN_KERNEL_MACHINE"] = c.machine;
        // The cases share one scratch folder; without this the case with no file would read the
        // products of the case before it.
        fs::remove(At("products.txt"));
        if (!c.products.empty())
            std::ofstream(At("products.txt")) << c.products;
        const Outcome outcome = RunProgram(environment, Working());
        EXPECT_EQ(outcome.exitCode, 0);
        // Stops the test here, since the checks below index the lines directly.
        ASSERT_EQ(outcome.lines.size(), 13u);
        EXPECT_EQ(outcome.lines[10], "IsWow64Process=false");
        EXPECT_EQ(outcome.lines[11], std::string("Is64BitOS=") + c.is64) << c.products;
        EXPECT_EQ(outcome.lines[12], std::string("IsVs2008CrtInstalled=") + c.installed) << c.products;
    }
}

TEST_F(FolderscoutcliTest, UnusableEnvironmentLeavesValuesEmpty) {
    std::ofstream(At("file")) << "a file, not a folder";
    // Far too long for a file name, so no such folder can be made, yet short enough for Linux to
    // pass as one environment string.
    const std::string huge = At(std::string(100000, 'h'));
    struct Case {
        Environment environment;
        std::vector<std::string> values;
    };
    // Folder values are empty when the path is a plain file, lies beneath one, is relative or is
    // too long. Entry 7 still shows ProgramW6432, because the fallback does not test the path. In
    // the last case the overlong HOME empties only the four values built on it, and three lines
    // may share folder p.
    const Case cases[] = {
        {{{"QN_COMMON_APPDATA", At("file")},
          {"QN_COMMON_DOCUMENTS", At("file/documents")},
          {"ProgramFiles", At("file")},
          {"ProgramFiles(x86)", At("file")},
          {"ProgramW6432", At("file")}},
         {"", "", "", "", "", "", "", At("file"), "", "", "false", "true", "false"}},
        {{{"HOME", "home"},
          {"XDG_CONFIG_HOME", "config"},
          {"XDG_DATA_HOME", ""},
          {"ProgramFiles", huge},
          {"QN_COMMON_APPDATA", huge},
          {"QN_COMMON_DOCUMENTS", huge},
          {"ProgramFiles(x86)", huge},
          {"ProgramW6432", huge},
          {"USER_JPI_PROFILE", huge}},
         {"", "", "", "", "", "", "", huge, "", huge, "false", "true", "false"}},
        {{{"HOME", huge},
          {"USER_JPI_PROFILE", ""},
          {"QN_COMMON_APPDATA", At("c")},
          {"QN_COMMON_DOCUMENTS", At("d")},
          {"ProgramFiles", At("p")},
          {"ProgramFiles(x86)", At("p")},
          {"ProgramW6432", At("p")}},
         {"", "", "", At("c"), "", At("d"), At("p"), At("p"), At("p"), "", "false", "true", "false"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunProgram(c.environment, Working());
        // A value that cannot be found is not a failure, so the exit code stays 0.
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.lines, Lines(c.values));
    }
    // Nothing was made but the folders the last case named.
    EXPECT_TRUE(fs::is_empty(Working()));
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(itsRoot))
        made.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"c", "d", "file", "p", "work"}));
}

} // namespace
