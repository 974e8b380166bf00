// The container generator: the same tables always give the same files, byte for byte, and a table that
// names an unknown kind, repeats a name or a tag within a class, or embeds an item class that no table
// defines stops it with a message naming the table file, the class and the row.
#include <gtest/gtest.h>

#include "modulon/tests/ContainerTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using GeneratorRun = containers::CommandResult;

// Runs the script and returns its exit status together with its output. The "2>&1" sends error
// messages into the same output, which the failure cases below compare as one whole string. The
// arguments are pasted in as they stand, split at blanks, so a path given here must hold none.
GeneratorRun Generate(const std::string& arguments) {
    return containers::RunCommand(std::string("/usr/bin/python3 ") + QN_SOURCE_DIR +
                                  "/modulon/generator/containergen.py " + arguments + " 2>&1");
}

// Each path gets a blank in front, so the result can follow the output directory directly: "
// a.toml b.toml". With no table found the result is empty.
std::string Tables() {
    std::vector<std::string> tables;
    for (const auto& entry : fs::directory_iterator(fs::path(QN_SOURCE_DIR) / "modulon/definitions"))
        if (entry.path().extension() == ".toml")
            tables.push_back(entry.path().string());
    // A directory iterator gives its entries in no fixed order. Sorting gives both runs the same
    // command line, so a difference between them comes from the generator and not from the order
    // of its input.
    std::sort(tables.begin(), tables.end());
    std::string out;
    for (const std::string& table : tables)
        out += " " + table;
    return out;
}

// Keys are paths relative to the root, so trees in two different directories compare equal when
// they hold the same files. Comparing two such maps finds a missing file, an extra file and a
// changed byte at once.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        // Binary mode keeps line ends as they are on disk, as a comparison byte for byte needs.
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Removes what an earlier run left under this name, so a stale file cannot satisfy a check. Two
// directories needed at the same time must have different names, since the second call would wipe
// the first.
fs::path WorkDir(const std::string& name) {
    fs::path dir = fs::path(QN_BINARY_DIR) / "containergen-tests" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(ContainerGenerator, TwoRunsGiveTheSameBytesAsTheBuild) {
    const fs::path first = WorkDir("first");
    const fs::path second = WorkDir("second");
    // The two runs differ only in the output directory. A file that mentioned this directory in
    // its text would therefore fail the comparison too.
    GeneratorRun a = Generate("--out " + first.string() + Tables());
    GeneratorRun b = Generate("--out " + second.string() + Tables());
    ASSERT_EQ(0, a.status) << a.output;
    ASSERT_EQ(0, b.status) << b.output;
    std::map<std::string, std::string> one = Files(first);
    EXPECT_EQ(one, Files(second));
    // Two empty maps would also be equal; the lower bound makes the comparison above mean
    // something.
    EXPECT_GT(one.size(), 50u);

    // The build's own output is the same.
    const fs::path built = fs::path(QN_BINARY_DIR) / "generated";
    // Walks the files of the fresh run, so further files that only the build's directory holds
    // play no part here.
    for (const auto& [path, text] : one) {
        SCOPED_TRACE(path);
        std::ifstream in(built / path, std::ios::binary);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // The listing names exactly the files a run writes.
    GeneratorRun listed = Generate("--list --out " + first.string() + Tables());
    ASSERT_EQ(0, listed.status);
    // Counts line ends, so the last name must end its line too. Messages share this output, so a
    // warning would also raise the count.
    size_t lines = 0;
    for (char c : listed.output)
        lines += c == '\n';
    EXPECT_EQ(one.size(), lines);
}

TEST(ContainerGenerator, BadTablesStopWithTheirPlace) {
    const std::string good = R"(
folder = "codes"

[[item]]
class = "ACodeSequenceItem"
rows = [ { name = "CodeValue", tag = "0008,0100", kind = "text" } ]
)";
    // The message is only the part after the table's path, which is known once the file is
    // written.
    struct Case {
        const char* name;
        std::string table;
        std::string message;
    };
    // Rows count from 1, after the named lists are expanded. In the repeated tag case the list
    // "code" gives rows 1 and 2, so the item's own entry is row 3 and clashes with row 2.
    const std::vector<Case> cases = {
        {"an unknown kind", R"(
folder = "codes"

[[item]]
class = "BCodeSequenceItem"
rows = [
  { name = "CodeValue", tag = "0008,0100", kind = "text" },
  { name = "CodeMeaning", tag = "0008,0104", kind = "txet" },
]
)",
         ": class BCodeSequenceItem, row 2 (CodeMeaning): unknown kind \"txet\""},
        {"a tag repeated", R"(
folder = "codes"

[lists]
code = [
  { name = "CodeValue", tag = "0008,0100", kind = "text" },
  { name = "CodeMeaning", tag = "0008,0104", kind = "text" },
]

[[item]]
class = "BCodeSequenceItem"
rows = ["code", { name = "Meaning", tag = "0008,0104", kind = "text" }]
)",
         ": class BCodeSequenceItem, row 3 (Meaning): tag (0008,0104) repeats row 2"},
        {"a name repeated", R"(
folder = "codes"

[[module]]
class = "BModule"
rows = [
  { name = "CodeValue", tag = "0008,0100", kind = "text" },
  { name = "CodeValue", tag = "0008,0104", kind = "text", always = true },
]
)",
         ": class BModule, row 2 (CodeValue): name CodeValue repeats row 1"},
        {"an item class nobody defines", R"(
folder = "codes"

[[item]]
class = "BCodeSequenceItem"
rows = [
  { name = "CodeValue", tag = "0008,0100", kind = "text" },
  { name = "MissingCodeSequence", tag = "0008,0101", kind = "sequence" },
]
)",
         ": class BCodeSequenceItem, row 2 (MissingCodeSequence): embeds item class MissingCodeSequenceItem, "
         "which no table defines"},
        {"a list row", R"(
folder = "codes"

[lists]
code = [ { name = "CodeValue", tag = "0008,100", kind = "text" } ]

[[item]]
class = "BCodeSequenceItem"
rows = ["code"]
)",
         ": class BCodeSequenceItem, row 1 (CodeValue, from list code): tag \"0008,100\" is not of the form gggg,eeee"},
        {"a module nobody defines", R"(
folder = "codes"

[[entity]]
class = "BInformationEntity"
modules = ["NoSuchModule"]
)",
         ": class BInformationEntity, row 1 (NoSuchModule): module NoSuchModule is defined by no table"},
        {"a hand-written item with rows", R"(
folder = "codes"

[[item]]
class = "BSequenceItem"
written = true
rows = [ { name = "CodeValue", tag = "0008,0100", kind = "text" } ]
)",
         ": class BSequenceItem: a hand-written item has no rows, only its sequence is generated"},
        {"an indexed item without referenced images", R"(
folder = "codes"

[[item]]
class = "BSequenceItem"
indexed = true
rows = [ { name = "SeriesInstanceUID", tag = "0020,000E", kind = "text" } ]
)",
         ": class BSequenceItem: an indexed item has a sequence row ReferencedImageSequence"},
        {"a module saved unless empty that the entity does not hold", R"(
folder = "codes"

[[module]]
class = "BModule"
rows = [ { name = "CodeValue", tag = "0008,0100", kind = "text" } ]

[[entity]]
class = "BInformationEntity"
modules = ["BModule"]
saved_unless_empty = ["CModule"]
)",
         ": class BInformationEntity: saved_unless_empty names CModule, which is not one of its modules"},
    };
    const fs::path dir = WorkDir("bad");
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the generator starts.
        std::ofstream(dir / "good.toml") << good;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path table = dir / "bad.toml";
        {
            std::ofstream(table, std::ios::trunc) << c.table;
        }
        // The good table is passed along with each bad one, so a case also shows that one bad
        // table stops the whole run.
        GeneratorRun run = Generate("--out " + (dir / "out").string() + " " + (dir / "good.toml").string() + " " +
                           table.string());
        EXPECT_EQ(1, run.status);
        // The table as the generator shows it: from the repository root when it lies inside.
        const std::string root = std::string(QN_SOURCE_DIR) + "/";
        // The search starts at position 0 only and so tests for a prefix: with root "/src/", the
        // table "/src/build/bad.toml" is shown as "build/bad.toml", while a table outside keeps
        // its full path.
        const std::string shown =
            table.string().rfind(root, 0) == 0 ? table.string().substr(root.size()) : table.string();
        // Compares the entire output: a second message or a stack trace beside the expected line
        // fails the case.
        EXPECT_EQ("containergen: " + shown + c.message + "\n", run.output);
        // Nothing may be written, not even for the good table. The cases share this directory, so
        // a leftover would show in the later ones as well.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }

    // A hand-written item gets only its sequence class, which includes the item's own header.
    {
        std::ofstream(dir / "written.toml") << "folder = \"codes\"\n\n[[item]]\nclass = \"HeldSequenceItem\"\nwritten = true\n";
    }
    GeneratorRun written = Generate("--out " + (dir / "written").string() + " " + (dir / "written.toml").string());
    ASSERT_EQ(0, written.status) << written.output;
    EXPECT_FALSE(fs::exists(dir / "written/modulon/codes/HeldSequenceItem.h"));
    std::ifstream sequence(dir / "written/modulon/codes/HeldSequence.h");
    // If the file was not written, the stream is not open and the text is empty, so both searches
    // below fail.
    const std::string text((std::istreambuf_iterator<char>(sequence)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("#include \"modulon/codes/HeldSequenceItem.h\""));
    EXPECT_NE(std::string::npos, text.find("class MODULON_API HeldSequence : public Sequence<HeldSequenceItem>"));

    // The good table alone goes through.
    GeneratorRun run = Generate("--out " + (dir / "out").string() + " " + (dir / "good.toml").string());
    // Writes to the directory that the failing cases must have left absent, so the header checked
    // next comes from this run.
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_TRUE(fs::exists(dir / "out/modulon/codes/ACodeSequenceItem.h"));
}

}  // namespace
