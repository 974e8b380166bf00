// The disc stand-ins on their own: names as a compound file and a Joliet disc take them, the recorder
// table's lines, and compound files written and read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/disc/CompoundFile.h"
#include "platform/disc/DiscNames.h"
#include "platform/disc/DriveMap.h"
#include "platform/disc/RecorderTable.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps runs that overlap apart, and removing old contents first gives the test an
// empty folder. Nothing here deletes the folder afterwards.
fs::path Scratch(const char* name) {
    fs::path folder = fs::temp_directory_path() / ("discsim-" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Each case pairs a name with the verdict expected from the compound file check and from the
// Joliet check; a null problem means the name is accepted. Lengths count UTF-16 units, not UTF-8
// bytes: 31 'x' and one character beyond the basic plane make 31 + 2 = 33 units, too many for a
// compound file but well within Joliet's 64.
TEST(DiscNames, CompoundAndJolietNames) {
    struct Case {
        std::string name;
        bool compound;
        bool joliet;
    };
    // The longest names each side accepts; the cases that append one more letter step just past
    // the limit.
    const std::string thirtyOne(31, 'a'), sixtyFour(64, 'b');
    const std::vector<Case> cases = {
        {"viewer.jar", true, true},
        {thirtyOne, true, true},
        {thirtyOne + "a", false, true},
        {"\xC3\xA9t\xC3\xA9.txt", true, true},          // 7 characters in 9 bytes
        {std::string(30, 'x') + "\xC3\xA9", true, true}, // 31 units
        {std::string(31, 'x') + "\xF0\x9F\x98\x80", false, true}, // a surrogate pair makes 33 units
        {sixtyFour, false, true},
        {sixtyFour + "b", false, false},
        {"a!b", false, true},
        {"a:b", false, false},
        {"a\\b", false, false},
        {"a;1", true, false},
        {"what?", true, false},
        {"tab\tname", false, false},
        {"bad\xC3", false, false},
        {"\xC0\xAF", false, false},          // overlong '/'
        {"\xED\xA0\x80", false, false},      // a surrogate in UTF-8
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disc_names::CompoundNameProblem(c.name) == nullptr, c.compound) << c.name;
        EXPECT_EQ(disc_names::JolietNameProblem(c.name) == nullptr, c.joliet) << c.name;
    }
    EXPECT_TRUE(disc_names::SameIgnoringCase("Cache.TMP", "cache.tmp"));
    // Compares "été" with "ÉTÉ" in UTF-8, so folding only the ASCII letters would not be enough.
    EXPECT_TRUE(disc_names::SameIgnoringCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
    EXPECT_FALSE(disc_names::SameIgnoringCase("cache.tmp", "cache.tmq"));
}

// Runs good and bad tables through load(), then uses the good one to map locations to recorders
// and to mark a disc written. The later steps depend on the earlier ones, as they share one file.
TEST(RecorderTable, LinesAndLocations) {
    const fs::path folder = Scratch("table");
    const fs::path path = folder / "recorders";
    struct Case {
        const char* text;
        bool good;
        const char* reason; // part of the error of a bad table
    };
    // The first table is good although one mount folder lies inside the other, since only equal
    // folders clash. "/M" and "/m/" do clash, as case and a trailing slash do not count. The count
    // of twenty nines is one digit longer than ParseCount takes.
    const std::vector<Case> cases = {
        {"# two recorders\n\ndevice=/dev/sr0 mount=/media/cdrom media=present free=10 next=2 out=/tmp\n"
         "device=/dev/sr1 mount=/media/cdrom/inner media=absent out=/tmp\n",
         true, ""},
        {"device=/dev/sr0 mount=/m media=present out=/tmp colour=red\n", false, "line 1: unknown field colour"},
        {"device=/dev/sr0 mount=/m media=present out=/tmp\ndevice=/dev/sr0 mount=/n media=present out=/tmp\n",
         false, "line 2: the device or mount folder is named twice"},
        {"device=/dev/sr0 mount=/M media=present out=/tmp\ndevice=/dev/sr1 mount=/m/ media=present out=/tmp\n",
         false, "line 2"},
        {"device=/dev/sr0 mount=/m media=present out=/tmp free=12x\n", false, "free needs a block count"},
        {"device=/dev/sr0 mount=/m media=present out=/tmp free=99999999999999999999\n", false, "free"},
        {"device=/dev/sr0 mount=/m media=maybe out=/tmp\n", false, "present or absent"},
        {"device=/dev/sr0 mount=relative media=present out=/tmp\n", false, "absolute folder"},
        {"device=/dev/sr0 mount=/m media=present\n", false, "out is missing"},
        {"device=/dev/sr0 device=/dev/sr1 mount=/m media=present out=/tmp\n", false, "repeated"},
        {"device=/dev/sr0 mount=/m junk media=present out=/tmp\n", false, "no key=value"},
    };
    for (const Case& c : cases) {
        // The unnamed stream truncates the file and closes it at the end of the statement, so the
        // text is complete before load() reads it.
        std::ofstream(path) << c.text;
        RecorderTable table;
        std::string error;
        EXPECT_EQ(table.load(path.string(), error), c.good) << c.text;
        if (!c.good) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    // The loop left its last bad table in the file, so the good one is written again for the steps
    // below.
    std::ofstream(path) << cases[0].text;
    RecorderTable table;
    std::string error;
    ASSERT_TRUE(table.load(path.string(), error)) << error;
    ::setenv("QN_DISC_RECORDERS", path.c_str(), 1);
    // This load is given no path; the variable set just before names the table that the expected
    // devices come from.
    DriveMap drives;
    ASSERT_TRUE(drives.load(error)) << error;
    struct Location {
        const char* path;
        const char* device;
    };
    // A null device means the location must be refused, as relative and empty ones are; "other"
    // means some device that is not a recorder. "/media/cdrom/inner/x" lies under both mounts and
    // the deeper one must win, while "/media/cdromx" shares only leading text with a mount, not a
    // whole component.
    for (const Location& l : std::vector<Location>{{"/media/cdrom/export", "/dev/sr0"},
                                                   {"/MEDIA/CdRom", "/dev/sr0"},
                                                   {"/media/cdrom/inner/x", "/dev/sr1"},
                                                   {"/media/cdrom//./inner", "/dev/sr1"},
                                                   {"/media/cdromx", "other"},
                                                   {"/", "other"},
                                                   {"media/cdrom", nullptr},
                                                   {"", nullptr}}) {
        // Outside the recorders a location lies on a mounted file system (at least the root's).
        std::string device;
        EXPECT_EQ(drives.devicePathOf(l.path, device), l.device != nullptr) << l.path;
        if (l.device && std::string(l.device) != "other") {
            EXPECT_EQ(device, l.device) << l.path;
        }
        if (l.device && std::string(l.device) == "other") {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_TRUE(device.rfind("/dev/sr", 0) != 0) << l.path << " " << device;
        }
    }
    // The table gave /dev/sr0 free=10 next=2, so 7 used blocks must leave free 0 and next 2 + 7 =
    // 9. The table is loaded again because markWritten changes only the file.
    ASSERT_TRUE(RecorderTable::markWritten(path.string(), "/dev/sr0", 7, error)) << error;
    ASSERT_TRUE(table.load(path.string(), error)) << error;
    EXPECT_EQ(table.findByDevice("/dev/sr0")->freeBlocks, 0u);
    EXPECT_EQ(table.findByDevice("/dev/sr0")->nextBlock, 9u);
    // The other recorder's line must come through the rewrite unchanged, still with its medium
    // absent.
    EXPECT_FALSE(table.findByDevice("/dev/sr1")->present);
}

// Writes a small compound file with two storages and a stream, trying refused names on the way,
// then reads it back and compares tree and bytes.
TEST(CompoundFile, RefusesNamesAndReadsBack) {
    const fs::path folder = Scratch("compound");
    const std::string path = (folder / "c.cfb").string();
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::createFile(path, root), disc_result::kOk);
    std::unique_ptr<CompoundStorage> sub;
    ASSERT_EQ(root->createStorage("Sub", sub), disc_result::kOk);
    // Names that differ only in case clash within one storage.
    EXPECT_EQ(root->createStorage("sUB", sub), disc_result::kFileExists);
    // One unit more than the 31 that a compound file name may have.
    EXPECT_EQ(root->createStorage(std::string(32, 'n'), sub), disc_result::kInvalidName);
    ASSERT_EQ(root->createStorage("Empty", sub), disc_result::kOk);
    // Lets go of the "Empty" storage with nothing put in it; it must still appear when the file is
    // read back.
    sub.reset();
    std::unique_ptr<CompoundStream> stream;
    EXPECT_EQ(root->createStream("a/b", stream), disc_result::kInvalidName);
    ASSERT_EQ(root->createStream("data.bin", stream), disc_result::kOk);
    // The pattern runs through all 256 byte values before it repeats: index 37 gives 259, which is
    // kept as 3.
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    // Two writes in a row check that the second continues where the first ended. The first alone
    // stays under the 4096 bytes below which the format keeps a stream in its mini stream;
    // together they exceed it.
    ASSERT_EQ(stream->write(bytes.data(), 4000), disc_result::kOk);
    ASSERT_EQ(stream->write(bytes.data() + 4000, bytes.size() - 4000), disc_result::kOk);
    // The stream is released before the root that holds it, and both before the reader opens the
    // file.
    ASSERT_EQ(stream->release(), disc_result::kOk);
    ASSERT_EQ(root->release(), disc_result::kOk);

    std::shared_ptr<CompoundFileReader> reader;
    ASSERT_EQ(CompoundFileReader::open(path, reader), disc_result::kOk);
    // The pointers lead into the reader's own tree, so the reader is passed to another open() only
    // after their last use.
    std::map<std::string, const CompoundFileReader::Entry*> entries;
    for (const auto& entry : reader->root().children)
        entries[entry.name] = &entry;
    // Three entries also show that the refused names left nothing behind. The test stops here on a
    // mismatch, because looking up a missing name below would yield a null pointer.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries["Sub"]->storage);
    EXPECT_TRUE(entries["Empty"]->storage);
    EXPECT_TRUE(entries["Empty"]->children.empty());
    ASSERT_FALSE(entries["data.bin"]->storage);
    ASSERT_EQ(entries["data.bin"]->size, bytes.size());
    std::string back(bytes.size(), '\0');
    ASSERT_EQ(reader->read(*entries["data.bin"], 0, back.data(), back.size()), static_cast<long long>(back.size()));
    EXPECT_EQ(back, bytes);
    // Reading from exactly the end gives 0 bytes, not an error.
    EXPECT_EQ(reader->read(*entries["data.bin"], bytes.size(), back.data(), 10), 0);

    std::ofstream(folder / "plain.txt") << "not a compound file";
    // An existing, readable file of another format must be reported as no storage.
    EXPECT_EQ(CompoundFileReader::open((folder / "plain.txt").string(), reader), disc_result::kNotStorage);
}

} // namespace
