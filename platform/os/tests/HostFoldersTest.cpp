/*
 * Checks which path HostFolders answers for a folder, when it creates that folder and when it
 * answers nothing. SetUp saves and clears the variables that steer the look-up and moves into an
 * empty "work" folder inside a new scratch folder; TearDown undoes this. Most tests then walk a
 * table of variable values and expected paths. A relative value wrongly used as a path would leave
 * something in the working folder, which WorkingFolderEmpty() reveals. Environment and working
 * folder belong to the whole process, so these tests must not run in parallel threads.
 */
#include "platform/os/HostFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Path = std::optional<std::string>;

// SetUp saves and clears just these names. A variable missing here would keep its outside value
// during a test, and a change to it would outlive the test.
const char* const kVariables[] = {"HOME",
                                  "XDG_CONFIG_HOME",
                                  "XDG_DATA_HOME",
                                  "XDG_DOCUMENTS_DIR",
                                  "ProgramFiles",
                                  "ProgramFiles(x86)",
                                  "ProgramW6432",
                                  "QN_COMMON_APPDATA",
                                  "QN_COMMON_DOCUMENTS"};

// Each test runs with the folder variables cleared and a scratch folder of its own as working folder.
class HostFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Unset is kept as nullopt, distinct from an empty string, so TearDown can tell
            // whether to restore a value or remove the variable.
            itsSaved.emplace_back(name, value ? Path(value) : std::nullopt);
            unsetenv(name);
        }
        std::string pattern = (fs::temp_directory_path() / "hostfolders-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        itsRoot = pattern;
        itsOldWorking = fs::current_path();
        fs::create_directory(itsRoot / "work");
        fs::current_path(itsRoot / "work");
    }
    void TearDown() override {
        // Leaves the scratch folder before deleting it, so the process does not stay in a working
        // folder that no longer exists.
        fs::current_path(itsOldWorking);
        fs::remove_all(itsRoot);
        for (const auto& [name, value] : itsSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::string At(const std::string& relative) const { return (itsRoot / relative).string(); }
    void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
    bool WorkingFolderEmpty() const { return fs::is_empty(itsRoot / "work"); }

    fs::path itsRoot;

private:
    fs::path itsOldWorking;
    std::vector<std::pair<std::string, Path>> itsSaved;
};

constexpr int kCreate = HostFolders::kCreate;

TEST_F(HostFoldersTest, EachFolderComesFromItsVariableOrBelowHome) {
    Set("HOME", At("home"));
    Set("QN_COMMON_APPDATA", At("shared/settings"));
    Set("QN_COMMON_DOCUMENTS", At("shared/documents"));
    Set("ProgramFiles", At("programs"));
    Set("ProgramFiles(x86)", At("programs32"));
    Set("ProgramW6432", At("programs64"));
    struct Case {
        int number;
        std::string expected;
    };
    const Case cases[] = {{HostFolders::kAppData, At("home/.config")},
                          {HostFolders::kLocalAppData, At("home/.local/share")},
                          {HostFolders::kPersonal, At("home/Documents")},
                          {HostFolders::kCommonAppData, At("shared/settings")},
                          {HostFolders::kCommonDocuments, At("shared/documents")},
                          {HostFolders::kProgramFiles, At("programs")}};
    for (const Case& c : cases) {
        // Asked without the create flag a missing folder is not found; with it, it is made.
        EXPECT_EQ(HostFolders::folder(c.number), std::nullopt) << c.expected;
        EXPECT_EQ(HostFolders::folder(c.number | kCreate), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        EXPECT_EQ(HostFolders::folder(c.number), c.expected);
    }
    EXPECT_EQ(HostFolders::knownFolder(HostFolders::Known::LocalAppDataLow, true),
              At("home/.local/share/LocalLow"));
    EXPECT_EQ(HostFolders::knownFolder(HostFolders::Known::ProgramFilesX86, true), At("programs32"));
    EXPECT_EQ(HostFolders::knownFolder(HostFolders::Known::ProgramFilesX64, true), At("programs64"));
    EXPECT_EQ(HostFolders::folder(0x07 | kCreate), std::nullopt);

    // Per-user folders are private to their user; shared ones are not.
    struct stat info {};
    // Looks at the parent .local rather than the last folder, so folders made on the way are
    // covered too. A mode of 0700 passes; 0755 leaves 0055 and fails.
    ASSERT_EQ(stat(At("home/.local").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    ASSERT_EQ(stat(At("programs").c_str(), &info), 0);
    // Asserts the owner's bits alone, since the others may depend on the umask.
    EXPECT_EQ(info.st_mode & 0700, 0700u);
    EXPECT_TRUE(WorkingFolderEmpty());
}

TEST_F(HostFoldersTest, OnlyAbsoluteValuesCount) {
    // The trailing slashes must vanish: the cases below expect "home/.config", not
    // "home///.config".
    Set("HOME", At("home") + "///");
    struct Case {
        const char* variable;
        std::string value;
        int number;
        std::string expected;
    };
    // An absolute value is used, without its trailing slash; a relative or empty one counts as
    // unset and gives the default. For the program and common folders that default lies outside
    // the scratch folder.
    const Case cases[] = {
        {"XDG_CONFIG_HOME", At("config"), HostFolders::kAppData, At("config")},
        {"XDG_CONFIG_HOME", "config", HostFolders::kAppData, At("home/.config")},
        {"XDG_CONFIG_HOME", "", HostFolders::kAppData, At("home/.config")},
        {"XDG_DATA_HOME", At("data") + "/", HostFolders::kLocalAppData, At("data")},
        {"XDG_DATA_HOME", "./data", HostFolders::kLocalAppData, At("home/.local/share")},
        {"ProgramFiles", "programs", HostFolders::kProgramFiles, HostFolders::kDefaultProgramFiles},
        {"ProgramFiles", "", HostFolders::kProgramFiles, HostFolders::kDefaultProgramFiles},
        {"QN_COMMON_APPDATA", "lib", HostFolders::kCommonAppData, "/var/lib"},
    };
    for (const Case& c : cases) {
        Set(c.variable, c.value);
        EXPECT_EQ(HostFolders::folder(c.number | kCreate), c.expected) << c.variable << "=" << c.value;
        unsetenv(c.variable);
    }
    EXPECT_TRUE(WorkingFolderEmpty());
}

TEST_F(HostFoldersTest, NoHomeAndUnusableValuesAnswerNothing) {
    // A regular file stands where a folder is needed, so neither it nor a path below it can become
    // one.
    std::ofstream(At("file")) << "not a folder";
    // Far beyond the 4096 bytes of Linux's PATH_MAX, so no such folder can be made.
    const std::string longValue = At(std::string(100000, 'a'));
    struct Case {
        const char* variable;
        std::string value;
        int number;
    };
    // The first three rows set nothing, which leaves the per-user folders without a HOME to start
    // from. An absolute value that cannot be used must give nothing, with no fall back to the
    // default: ProgramFiles naming a file does not lead to kDefaultProgramFiles, as a relative
    // value does.
    const Case cases[] = {
        {nullptr, "", HostFolders::kAppData},
        {nullptr, "", HostFolders::kLocalAppData},
        {nullptr, "", HostFolders::kPersonal},
        {"HOME", "home", HostFolders::kAppData},
        {"HOME", "", HostFolders::kLocalAppData},
        {"HOME", longValue, HostFolders::kAppData},
        {"HOME", At("file/home"), HostFolders::kPersonal},
        {"XDG_DATA_HOME", At("file"), HostFolders::kLocalAppData},
        {"ProgramFiles", At("file"), HostFolders::kProgramFiles},
        {"ProgramFiles", longValue, HostFolders::kProgramFiles},
        {"QN_COMMON_DOCUMENTS", At("file/documents"), HostFolders::kCommonDocuments},
    };
    for (const Case& c : cases) {
        if (c.variable)
            Set(c.variable, c.value);
        EXPECT_EQ(HostFolders::folder(c.number | kCreate), std::nullopt)
            << (c.variable ? c.variable : "none");
        if (c.variable)
            unsetenv(c.variable);
    }
    EXPECT_EQ(HostFolders::knownFolder(HostFolders::Known::LocalAppDataLow, true), std::nullopt);
    Set("ProgramFiles(x86)", At("file"));
    EXPECT_EQ(HostFolders::knownFolder(HostFolders::Known::ProgramFilesX86, true), std::nullopt);
    // Nothing was made anywhere: the scratch folder holds only what the test put there.
    EXPECT_TRUE(WorkingFolderEmpty());
    // The two entries are "file" and the "work" folder from SetUp.
    EXPECT_EQ(std::distance(fs::directory_iterator(itsRoot), fs::directory_iterator()), 2);
}

TEST_F(HostFoldersTest, DocumentsFolderFromTheUserDirsFile) {
    Set("HOME", At("home"));
    fs::create_directories(At("home/.config"));
    struct Case {
        std::string file;                    // the user-dirs file; "" for none
        std::optional<std::string> variable; // XDG_DOCUMENTS_DIR
        std::string expected;
    };
    // $HOME counts only as a whole word, so $HOMEX is refused; an escaped quote loses its
    // backslash, a carriage return at the end is ignored, and of two entries the later wins. When
    // the file gives no usable entry, an absolute XDG_DOCUMENTS_DIR is expected, else Documents
    // below HOME. In the last row a well-formed entry behind 200000 characters must have no
    // effect.
    const Case cases[] = {
        {"", std::nullopt, At("home/Documents")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", std::nullopt, At("home/Papers")},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n  XDG_DOCUMENTS_DIR=\"" + At("abs") + "\"\n",
         std::nullopt, At("abs")},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt, At("home")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\r\n", std::nullopt, At("home/My \"Docs\"")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/One\"\nXDG_DOCUMENTS_DIR=\"$HOME/Two\"\n", std::nullopt, At("home/Two")},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt, At("home/Documents")},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", std::nullopt, At("home/Documents")},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", std::nullopt, At("home/Documents")},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", At("fromvariable"), At("fromvariable")},
        {"", "relative", At("home/Documents")},
        {std::string(200000, 'x') + "\nXDG_DOCUMENTS_DIR=\"$HOME/late\"\n", std::nullopt,
         At("home/Documents")},
    };
    for (const Case& c : cases) {
        // Removes the previous row's file, so a row with empty text runs with none. Removing a
        // missing file is no error.
        fs::remove(At("home/.config/user-dirs.dirs"));
        // The temporary stream closes at the end of its statement, so the text is written out
        // before the look-up reads it.
        if (!c.file.empty())
            std::ofstream(At("home/.config/user-dirs.dirs"), std::ios::binary) << c.file;
        if (c.variable)
            Set("XDG_DOCUMENTS_DIR", *c.variable);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
        EXPECT_EQ(HostFolders::folder(HostFolders::kPersonal | kCreate), c.expected) << c.file;
    }
}

TEST_F(HostFoldersTest, KnownFolderLookupIsPresentUnlessTheEnvironmentSaysSo) {
    // This program never sets QN_KNOWN_FOLDER_LOOKUP; the Folderscout tests run without the look-up.
    EXPECT_TRUE(HostFolders::knownFolderLookup());
    // The call above has already fixed the answer for this process, so setting the variable now
    // must not change it. The name is not in kVariables, so the test has to clear it itself.
    Set("QN_KNOWN_FOLDER_LOOKUP", "absent");
    EXPECT_TRUE(HostFolders::knownFolderLookup()); // decided once per process
    unsetenv("QN_KNOWN_FOLDER_LOOKUP");
}

} // namespace
