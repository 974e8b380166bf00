// The extraction layer against Debian's zip and unzip, and against archives crafted with python3's zipfile.

#include "launchers/discstart/zip/ZipArchive.h"
#include "tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;

// For paths in shell command lines; the path must not contain a single quote.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Gives an empty string for a file that cannot be opened.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same seed gives the same bytes in every run, as the standard fixes the output of mt19937.
// Random bytes hardly compress, so the packed data stay about as long as the original.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Everything below a folder, as relative paths.
std::set<std::string> Tree(const fs::path& root) {
    // Folders are listed as well as files, which makes empty ones visible. The iterator does not
    // follow links to folders by default, so such a link appears as one entry without what lies
    // behind it.
    std::set<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        paths.insert(it->path().lexically_relative(root).string());
    return paths;
}

// Extracts every entry under its safe name, as the launcher does; the codes, one per entry.
std::vector<std::uint32_t> ExtractAll(const fs::path& archive, const fs::path& base) {
    // Goes on after an entry that fails, so the position of a code is the index of its entry and
    // later entries show whether the reader still works. An archive that cannot be opened gives a
    // single kNoFile.
    std::vector<std::uint32_t> codes;
    ZipHandle* handle = ZipOpenReader(archive.c_str(), nullptr);
    if (handle == nullptr)
        return {ZipResult::kNoFile};
    EXPECT_EQ(ZipSetBaseFolder(handle, base.c_str()), ZipResult::kOk);
    ZipEntry archiveEntry;
    // Index -1 asks about the archive as a whole, and the index field then holds the number of
    // entries, which bounds the loop.
    EXPECT_EQ(ZipGetEntry(handle, -1, &archiveEntry), ZipResult::kOk);
    for (int i = 0; i < archiveEntry.index; ++i) {
        ZipEntry entry;
        std::uint32_t code = ZipGetEntry(handle, i, &entry);
        if (code == ZipResult::kOk)
            code = ZipExtract(handle, i, entry.name.c_str());
        codes.push_back(code);
    }
    EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
    return codes;
}

// Runs a python3 script (Debian's) with the scratch folder as its working folder.
void Python(const fs::path& folder, const std::string& script) {
    // The script is removed again after a successful run, because NamesNeverLeaveTheBase compares
    // the complete content of the scratch folder.
    const fs::path file = folder / "make.py";
    WriteFile(file, "import zipfile, struct, os\n" + script);
    ASSERT_EQ(RunCommand("cd " + Quoted(folder) + " && /usr/bin/python3 make.py").status, 0) << script;
    fs::remove(file);
}

// Gives each test an empty scratch folder for its archives and for what is extracted from them.
class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ziplayer-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        itsRoot = pattern;
    }
    // Write permission is given back first, since files cannot be deleted from a folder that lacks
    // it.
    void TearDown() override {
        RunCommand("chmod -R u+w " + Quoted(itsRoot));
        fs::remove_all(itsRoot);
    }

    // A tree with stored and deflated files, folders (one empty), a read-only and an executable file.
    fs::path MakeTree() {
        // The random file gains nothing from deflate, while the 40003 bytes of text shrink to very
        // little. The text's different last three characters would show a lost or repeated end.
        // The modes are set last, because locked.txt could not be written once it is read-only.
        const fs::path tree = itsRoot / "tree";
        WriteFile(tree / "readme.txt", "hello\n");
        WriteFile(tree / "data/random.bin", RandomBytes(40000, 7));
        WriteFile(tree / "data/text.txt", std::string(40000, 'x') + "end");
        WriteFile(tree / "data/deep/deeper/leaf.txt", "leaf");
        WriteFile(tree / "locked.txt", "read only");
        WriteFile(tree / "bin/run.sh", "#!/bin/sh\n");
        fs::create_directories(tree / "empty");
        chmod((tree / "locked.txt").c_str(), 0444);
        chmod((tree / "bin/run.sh").c_str(), 0755);
        return tree;
    }

    fs::path itsRoot;
};

TEST_F(ZipArchiveTest, ExtractsTheSameTreeAsUnzip) {
    const fs::path tree = MakeTree();
    // "-X" leaves out the extra fields, among them the exact modification time, so the second
    // round has to take the time from the entry's DOS date and time.
    for (const char* options : {"-r -q", "-r -q -X"}) {
        SCOPED_TRACE(options);
        const fs::path archive = itsRoot / "a.zip";
        const fs::path ours = itsRoot / "ours";
        const fs::path theirs = itsRoot / "theirs";
        ASSERT_EQ(
            RunCommand("cd " + Quoted(tree) + " && zip " + options + " " + Quoted(archive) + " .").status, 0);
        for (std::uint32_t code : ExtractAll(archive, ours))
            EXPECT_EQ(code, ZipResult::kOk);
        // unzip's result is the reference for the content, the set of paths, the times and the
        // permission bits.
        ASSERT_EQ(RunCommand("unzip -q " + Quoted(archive) + " -d " + Quoted(theirs)).status, 0);
        const auto diff = RunCommand("diff -r " + Quoted(ours) + " " + Quoted(theirs) + " 2>&1");
        EXPECT_EQ(diff.status, 0) << diff.output;
        EXPECT_EQ(Tree(ours), Tree(theirs));
        for (const std::string& relative : Tree(theirs)) {
            struct stat mine {
            }, other{};
            ASSERT_EQ(stat((ours / relative).c_str(), &mine), 0) << relative;
            ASSERT_EQ(stat((theirs / relative).c_str(), &other), 0) << relative;
            // Folders are left out of this comparison: creating a file inside a folder changes the
            // folder's own time.
            if (!S_ISREG(other.st_mode))
                continue;
            EXPECT_EQ(mine.st_mtim.tv_sec, other.st_mtim.tv_sec) << relative;
            // The owner's write bit and the execute bits (others never get write, whatever unzip does).
            EXPECT_EQ(mine.st_mode & 0311, other.st_mode & 0311) << relative;
        }
        RunCommand("chmod -R u+w " + Quoted(ours) + " " + Quoted(theirs));
        fs::remove_all(ours);
        fs::remove_all(theirs);
        // zip would otherwise update the old archive in the second round, and its entries could
        // keep their extra fields.
        fs::remove(archive);
    }
}

TEST_F(ZipArchiveTest, PermissionBitsNeverLetOthersWriteOrRunAsTheOwner) {
    // Unix entries with the modes below (and a DOS one), extracted under two umasks.
    Python(itsRoot, R"(
z = zipfile.ZipFile('modes.zip', 'w')
for mode in (0o777, 0o4755, 0o2775, 0o1777, 0o6777, 0o700, 0o666, 0o444, 0o640, 0o755):
    info = zipfile.ZipInfo('f%o' % mode)
    info.create_system = 3
    info.external_attr = (0o100000 | mode) << 16
    z.writestr(info, 'x')
info = zipfile.ZipInfo('dos.txt')
info.create_system = 0
z.writestr(info, 'x')
info = zipfile.ZipInfo('open/')
info.create_system = 3
info.external_attr = (0o40777 << 16) | 0x10
z.writestr(info, '')
z.writestr('open/inner.txt', 'x')
z.close()
)");
    struct Case {
        const char* name;
        mode_t underNoUmask;      // umask 000
        mode_t underPrivateUmask; // umask 077
    };
    // An expected mode is the packed one without the set-ID and sticky bits, without write for
    // group and others, and then without the umask's bits. So 0666 becomes 0644, and 0600 under
    // umask 077, while 0444 becomes 0400 there. The DOS entry carries no Unix mode and is treated
    // like 0666.
    const Case cases[] = {
        {"f777", 0755, 0700},  {"f4755", 0755, 0700}, {"f2775", 0755, 0700},   {"f1777", 0755, 0700},
        {"f6777", 0755, 0700}, {"f700", 0700, 0700},  {"f666", 0644, 0600},    {"f444", 0444, 0400},
        {"f640", 0640, 0600},  {"f755", 0755, 0700},  {"dos.txt", 0644, 0600}, {"open", 0755, 0700},
    };
    for (const mode_t mask : {000, 077}) {
        const mode_t previous = umask(mask);
        // The mask is written in decimal here, so the two folders are "out0" and "out63".
        const fs::path base = itsRoot / ("out" + std::to_string(mask));
        const std::vector<std::uint32_t> codes = ExtractAll(itsRoot / "modes.zip", base);
        // Put back before the checks, so that neither a failure nor the next round runs under the
        // test's umask.
        umask(previous);
        // Ten entries with modes, the DOS one, the folder and the file inside it make 13.
        EXPECT_EQ(codes, std::vector<std::uint32_t>(13, ZipResult::kOk));
        for (const Case& c : cases) {
            struct stat info {};
            ASSERT_EQ(stat((base / c.name).c_str(), &info), 0) << c.name;
            EXPECT_EQ(info.st_mode & 07777, mask == 0 ? c.underNoUmask : c.underPrivateUmask)
                << c.name << " under umask " << mask;
        }
    }
}

TEST_F(ZipArchiveTest, EntryInformation) {
    const fs::path tree = MakeTree();
    const fs::path archive = itsRoot / "a.zip";
    ASSERT_EQ(
        RunCommand("cd " + Quoted(tree) + " && zip -r -q " + Quoted(archive) + " readme.txt locked.txt empty")
            .status,
        0);
    ZipHandle* handle = ZipOpenReader(archive.c_str(), nullptr);
    ASSERT_NE(handle, nullptr);
    ZipEntry entry;
    // For index -1 the entry describes the archive: the count in the index field, an empty name
    // and a time of 0. With three entries 0 to 2 are valid, so 3 and -2 are the nearest values on
    // either side that must be refused.
    ASSERT_EQ(ZipGetEntry(handle, -1, &entry), ZipResult::kOk);
    EXPECT_EQ(entry.index, 3);
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.writeTime, 0u);
    EXPECT_EQ(ZipGetEntry(handle, 3, &entry), ZipResult::kBadArgument);
    EXPECT_EQ(ZipGetEntry(handle, -2, &entry), ZipResult::kBadArgument);
    struct stat info {};
    ASSERT_EQ(stat((tree / "readme.txt").c_str(), &info), 0);
    struct Expected {
        const char* name;
        std::uint32_t attributes;
        std::uint32_t size;
    };
    // The order is that of the names on zip's command line. The folder is stored as "empty/" but
    // reported without the slash, and the archive attribute is set for it as well. The read-only
    // attribute follows from the mode 0444 of locked.txt.
    const Expected expected[] = {{"readme.txt", ZipAttribute::kArchive, 6},
                                 {"locked.txt", ZipAttribute::kArchive | ZipAttribute::kReadOnly, 9},
                                 {"empty", ZipAttribute::kArchive | ZipAttribute::kDirectory, 0}};
    // Going from the last entry to the first, and then to the second, shows that the reader does
    // not depend on being asked in ascending order.
    for (int i : {2, 0, 1}) { // backwards too
        ASSERT_EQ(ZipGetEntry(handle, i, &entry), ZipResult::kOk);
        EXPECT_EQ(entry.index, i);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.attributes, expected[i].attributes);
        EXPECT_EQ(entry.uncompressedSize, expected[i].size);
    }
    // The UT block's modification time, as a file time.
    ASSERT_EQ(ZipGetEntry(handle, 0, &entry), ZipResult::kOk);
    // A file time counts steps of 100 ns from the year 1601. 11644473600 seconds lie between that
    // and the Unix epoch, and a second has 10000000 steps, so Unix time 0 would give
    // 116444736000000000.
    EXPECT_EQ(entry.writeTime,
              (static_cast<std::uint64_t>(info.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
}

TEST_F(ZipArchiveTest, PiecewiseIntoMemory) {
    const std::string data = RandomBytes(40000, 3);
    WriteFile(itsRoot / "tree/big.bin", data);
    const fs::path archive = itsRoot / "a.zip";
    for (const char* level : {"-0", "-9"}) {
        fs::remove(archive);
        ASSERT_EQ(RunCommand("cd " + Quoted(itsRoot / "tree") + " && zip -q " + level + " " +
                             Quoted(archive) + " big.bin")
                      .status,
                  0);
        ZipHandle* handle = ZipOpenReader(archive.c_str(), nullptr);
        ASSERT_NE(handle, nullptr);
        std::vector<char> block(16384);
        std::string collected;
        // 40000 bytes in blocks of 16384 make two full pieces and a rest of 7232. kMore says that
        // data remain after this piece, and kOk comes together with the last piece, not in an
        // extra call after it.
        const std::uint32_t expected[] = {ZipResult::kMore, ZipResult::kMore, ZipResult::kOk};
        for (std::uint32_t code : expected) {
            // Cleared before each call, so bytes left over from the piece before cannot pass for
            // new ones.
            std::fill(block.begin(), block.end(), 0);
            EXPECT_EQ(ZipExtract(handle, 0, block.data(), block.size(), ZipPlace::Memory), code);
            // The call does not report how many bytes it delivered, so the length of the last
            // piece has to be known here.
            collected.append(block.data(), code == ZipResult::kOk ? 7232 : block.size());
        }
        EXPECT_EQ(collected, data);
        // Asked again, the entry starts over.
        EXPECT_EQ(ZipExtract(handle, 0, block.data(), block.size(), ZipPlace::Memory), ZipResult::kMore);
        // The archive has one entry, so index 1 is the first one out of range.
        EXPECT_EQ(ZipExtract(handle, 1, block.data(), block.size(), ZipPlace::Memory),
                  ZipResult::kBadArgument);
        EXPECT_EQ(ZipExtract(handle, 0, nullptr, block.size(), ZipPlace::Memory), ZipResult::kBadArgument);
        // To a descriptor of the caller's, which stays open.
        const int fd = open((itsRoot / "out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The pointer argument carries the descriptor's number itself and the size is 0. The call
        // writes the whole entry at once, from its first byte, although the piecewise reading
        // above had stopped after one block.
        EXPECT_EQ(ZipExtract(handle, 0, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), 0,
                             ZipPlace::Descriptor),
                  ZipResult::kOk);
        // This write shows that the descriptor is still open and stands right behind the extracted
        // data.
        EXPECT_EQ(write(fd, "!", 1), 1);
        close(fd);
        EXPECT_EQ(ReadFile(itsRoot / "out.bin"), data + "!");
        // Writing to /dev/full fails as on a full disk, which makes the write error repeatable
        // without filling one.
        const int full = open("/dev/full", O_WRONLY);
        EXPECT_EQ(ZipExtract(handle, 0, reinterpret_cast<void*>(static_cast<std::intptr_t>(full)), 0,
                             ZipPlace::Descriptor),
                  ZipResult::kWriteFailed);
        close(full);
        EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
    }
}

TEST_F(ZipArchiveTest, SourcesAndWrongKinds) {
    WriteFile(itsRoot / "tree/a.txt", "alpha");
    WriteFile(itsRoot / "tree/docs/b.txt", "beta");
    const fs::path archive = itsRoot / "a.zip";
    ASSERT_EQ(
        RunCommand("cd " + Quoted(itsRoot / "tree") + " && zip -q -r " + Quoted(archive) + " a.txt docs")
            .status,
        0);
    const std::string bytes = ReadFile(archive);
    // An archive in memory, and one that starts at a descriptor's position.
    ZipHandle* memory = ZipOpenReader(bytes.data(), bytes.size(), ZipPlace::Memory, nullptr);
    ASSERT_NE(memory, nullptr);
    ZipEntry entry;
    EXPECT_EQ(ZipGetEntry(memory, -1, &entry), ZipResult::kOk);
    EXPECT_EQ(entry.index, 3);
    EXPECT_EQ(ZipCloseReader(memory), ZipResult::kOk);
    WriteFile(itsRoot / "prefixed.bin", "PREFIX" + bytes);
    const int fd = open((itsRoot / "prefixed.bin").c_str(), O_RDONLY);
    // The archive begins after the six bytes of "PREFIX", so the positions stored inside it have
    // to be counted from the descriptor's place at opening, not from the start of the file.
    ASSERT_EQ(lseek(fd, 6, SEEK_SET), 6);
    ZipHandle* fromFd = ZipOpenReader(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), 0,
                                      ZipPlace::Descriptor, nullptr);
    ASSERT_NE(fromFd, nullptr);
    ASSERT_EQ(ZipSetBaseFolder(fromFd, (itsRoot / "out").c_str()), ZipResult::kOk);
    // A directory entry makes only the folder.
    ASSERT_EQ(ZipGetEntry(fromFd, 1, &entry), ZipResult::kOk);
    EXPECT_EQ(entry.name, "docs");
    EXPECT_EQ(ZipExtract(fromFd, 1, entry.name.c_str()), ZipResult::kOk);
    // The file in the folder is an entry of its own and appears only with the next call.
    EXPECT_EQ(Tree(itsRoot / "out"), (std::set<std::string>{"docs"}));
    EXPECT_EQ(ZipExtract(fromFd, 2, "docs/b.txt"), ZipResult::kOk);
    EXPECT_EQ(ReadFile(itsRoot / "out/docs/b.txt"), "beta");
    EXPECT_EQ(ZipCloseReader(fromFd), ZipResult::kOk);
    // fcntl answers -1 for a closed descriptor.
    EXPECT_NE(fcntl(fd, F_GETFD), -1); // the caller's descriptor stays open
    close(fd);
    // The number now names no open file, so opening has to fail. A missing file and an unknown
    // place are refused in the same way, with a null handle.
    EXPECT_EQ(ZipOpenReader(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), 0, ZipPlace::Descriptor,
                            nullptr),
              nullptr);
    EXPECT_EQ(ZipOpenReader((itsRoot / "missing.zip").c_str(), nullptr), nullptr);
    EXPECT_EQ(ZipOpenReader(bytes.data(), bytes.size(), static_cast<ZipPlace>(4), nullptr), nullptr);

    // A writer is no reader, and the reverse; closing it writes an empty archive.
    const fs::path written = itsRoot / "written.zip";
    // Both kinds share one handle type, so the kind is checked at run time. The refused
    // ZipCloseReader must leave the writer intact, as ZipCloseWriter then still has to succeed;
    // the reader below is tested the same way round.
    ZipHandle* writer = ZipOpenWriter(written.c_str(), 0, ZipPlace::FileName);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(ZipExtract(writer, 0, "x"), ZipResult::kWrongKind);
    EXPECT_EQ(ZipGetEntry(writer, -1, &entry), ZipResult::kWrongKind);
    EXPECT_EQ(ZipSetBaseFolder(writer, "/tmp"), ZipResult::kWrongKind);
    EXPECT_EQ(ZipCloseReader(writer), ZipResult::kWrongKind);
    EXPECT_EQ(ZipCloseWriter(writer), ZipResult::kOk);
    // Python's zipfile has to accept the result, so even an archive without entries is a valid
    // file and not an empty one.
    const auto listed = RunCommand("/usr/bin/python3 -c \"import zipfile; print(len(zipfile.ZipFile('" +
                                   written.string() + "').namelist()))\"");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output, "0\n");
    ZipHandle* reader = ZipOpenReader(archive.c_str(), nullptr);
    EXPECT_EQ(ZipCloseWriter(reader), ZipResult::kWrongKind);
    EXPECT_EQ(ZipCloseReader(reader), ZipResult::kOk);
    // The unusable descriptor is reported by the close, which is where this test looks for the
    // error.
    ZipHandle* nowhere =
        ZipOpenWriter(reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), 0, ZipPlace::Descriptor);
    EXPECT_EQ(ZipCloseWriter(nowhere), ZipResult::kNoOutput);
    // Even an empty zip archive needs its end record of 22 bytes, so 10 bytes cannot hold it.
    char small[10];
    ZipHandle* tight = ZipOpenWriter(small, sizeof small, ZipPlace::Memory);
    EXPECT_EQ(ZipCloseWriter(tight), ZipResult::kMemoryTooSmall);
    EXPECT_EQ(ZipExtract(nullptr, 0, "x"), ZipResult::kBadArgument);
    EXPECT_EQ(ZipCloseReader(nullptr), ZipResult::kBadArgument);
}

TEST_F(ZipArchiveTest, EncryptedEntryNeedsAPassword) {
    WriteFile(itsRoot / "tree/secret.txt", "classified");
    const fs::path archive = itsRoot / "a.zip";
    ASSERT_EQ(RunCommand("cd " + Quoted(itsRoot / "tree") + " && zip -q -P secret " + Quoted(archive) +
                         " secret.txt")
                  .status,
              0);
    // The cast gives both list elements the type const char*; a bare nullptr next to a string
    // literal would leave the loop's list without a common type.
    for (const char* password : {static_cast<const char*>(nullptr), "secret"}) {
        ZipHandle* handle = ZipOpenReader(archive.c_str(), password);
        // Opening succeeds even without a password, as the encryption concerns the entry's data
        // and not the archive's directory.
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(ZipSetBaseFolder(handle, (itsRoot / "out").c_str()), ZipResult::kOk);
        // Even the right password gets kPassword: an encrypted entry is refused, not decrypted,
        // both into a file and into memory.
        EXPECT_EQ(ZipExtract(handle, 0, "secret.txt"), ZipResult::kPassword);
        char block[100];
        EXPECT_EQ(ZipExtract(handle, 0, block, sizeof block, ZipPlace::Memory), ZipResult::kPassword);
        EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
    }
    // Checked after both rounds: the refusal must come before a file is left at the target.
    EXPECT_FALSE(fs::exists(itsRoot / "out/secret.txt"));
}

TEST_F(ZipArchiveTest, SafeNames) {
    // What stands before the last ".." element is dropped with it, not resolved: "a/b/../c.txt"
    // gives "c.txt", not "a/c.txt". Backslashes separate like slashes, and a drive, a leading
    // slash, "." and empty elements disappear. ".." counts only as a whole element, so "..b"
    // stays. An empty result means that nothing usable is left.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\..\\..\\Windows\\x.dll", "Windows/x.dll"},
        {"../../evil.txt", "evil.txt"},
        {"a/b/../c.txt", "c.txt"},
        {"/abs/p.txt", "abs/p.txt"},
        {"a/../../b", "b"},
        {"..\\w", "w"},
        {"x/..", ""},
        {"a/./../../c", "c"},
        {"dir/", "dir"},
        {"./a//b\\c", "a/b/c"},
        {"..", ""},
        {"C:", ""},
        {"plain", "plain"},
        {"a/..b/c", "a/..b/c"},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(ZipSafeName(name), safe) << name;
}

TEST_F(ZipArchiveTest, NamesNeverLeaveTheBase) {
    // The base lies three levels below the scratch folder, so a name that climbed out with
    // "../../" would land in "deep", still inside the tree that is searched at the end.
    const fs::path work = itsRoot / "deep/down";
    fs::create_directories(work);
    Python(work, R"(
z = zipfile.ZipFile('slip.zip', 'w')
for name in ['../../e.txt', 'C:\\..\\..\\x.dll', '/abs/p.txt', 'a/../../b', '..\\w', 'x/..', 'a/./../../c']:
    z.writestr(name, 'data of ' + name)
link = zipfile.ZipInfo('link')
link.create_system = 3
link.external_attr = 0o120777 << 16
z.writestr(link, '../../../outside')
z.writestr('link/through.txt', 'through the link')
z.writestr('planted/x.txt', 'through a link that was there before')
z.close()
)");
    const fs::path base = work / "base";
    fs::create_directories(base);
    fs::create_directories(work / "outside");
    // This link exists before the extraction and leads to a real folder, so writing through it
    // would succeed if the layer followed it.
    fs::create_directory_symlink(work / "outside", base / "planted");
    const std::vector<std::uint32_t> codes = ExtractAll(work / "slip.zip", base);
    // One code per entry, in the script's order. "x/.." fails because its safe name is empty.
    // "link/through.txt" fails because "link" was extracted as a regular file, and "planted/x.txt"
    // because the way to it leads through a link.
    const std::vector<std::uint32_t> expected = {
        ZipResult::kOk,     ZipResult::kOk, ZipResult::kOk, ZipResult::kOk,     ZipResult::kOk,
        ZipResult::kNoFile, ZipResult::kOk, ZipResult::kOk, ZipResult::kNoFile, ZipResult::kNoFile};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(Tree(base), (std::set<std::string>{"e.txt", "x.dll", "abs", "abs/p.txt", "b", "w", "c", "link",
                                                 "planted"}));
    EXPECT_TRUE(fs::is_empty(work / "outside"));
    EXPECT_EQ(ReadFile(base / "e.txt"), "data of ../../e.txt");
    struct stat info {};
    // lstat looks at the name itself; stat would follow a link and could report a regular file in
    // its place.
    ASSERT_EQ(lstat((base / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)); // the link's text, never a link
    EXPECT_EQ(ReadFile(base / "link"), "../../../outside");
    // Nothing appeared anywhere else.
    std::set<std::string> outside;
    // rfind with position 0 tests for a prefix. The prefix ends in a slash, so the base folder
    // itself is still listed among the paths outside.
    for (const std::string& path : Tree(itsRoot)) {
        if (path.rfind("deep/down/base/", 0) != 0)
            outside.insert(path);
    }
    EXPECT_EQ(outside, (std::set<std::string>{"deep", "deep/down", "deep/down/slip.zip", "deep/down/base",
                                              "deep/down/outside"}));
}

TEST_F(ZipArchiveTest, DamagedArchives) {
    Python(itsRoot, R"(
data = bytes(range(256)) * 160
z = zipfile.ZipFile('good.zip', 'w', zipfile.ZIP_DEFLATED)
z.writestr('one.bin', data)
z.writestr('two.txt', 'second')
z.close()
raw = open('good.zip', 'rb').read()
open('truncated.zip', 'wb').write(raw[:len(raw) // 2])
def patched(offset_in_local, offset_in_central, value, name):
    b = bytearray(raw)
    struct.pack_into('<I', b, offset_in_local, value)
    central = b.find(b'PK\x01\x02')
    struct.pack_into('<I', b, central + offset_in_central, value)
    open(name, 'wb').write(bytes(b))
patched(22, 24, 0xFFFFFFF0, 'claims4g.zip')
patched(14, 16, 0x12345678, 'badcrc.zip')
b = bytearray(raw)
struct.pack_into('<H', b, 8, 0)  # the local header's method differs from the central one
open('badlocal.zip', 'wb').write(bytes(b))
# Entries whose data run past the size they declare (the check sum is that of the declared part): a
# deflated and a stored one.
import zlib
for method, name in ((zipfile.ZIP_DEFLATED, 'runs-past.zip'), (zipfile.ZIP_STORED, 'runs-past-stored.zip')):
    z = zipfile.ZipFile(name, 'w', method)
    z.writestr('one.bin', data)
    z.writestr('two.txt', 'second')
    z.close()
    b = bytearray(open(name, 'rb').read())
    central = b.find(b'PK\x01\x02')
    for at in (14, central + 16):
        struct.pack_into('<I', b, at, zlib.crc32(data[:1000]))
        struct.pack_into('<I', b, at + 8, 1000)
    open(name, 'wb').write(bytes(b))
z = zipfile.ZipFile('twice.zip', 'w')
z.writestr('a', 'a file')
z.writestr('a/b', 'below the file')
z.close()
)");
    // The archive's directory stands at the end of the file, so with the second half gone opening
    // already fails.
    EXPECT_EQ(ZipOpenReader((itsRoot / "truncated.zip").c_str(), nullptr), nullptr);
    struct Case {
        const char* archive;
        std::vector<std::uint32_t> codes;
        std::set<std::string> tree;
    };
    // In the patched archives the first entry fails and leaves no file, while the second is still
    // extracted. A wrong size, a wrong check sum and data beyond the declared size give
    // kInflateFailed, for a stored entry too; headers that disagree about the method give
    // kCorrupt. In twice.zip "a" is already a file, so "a/b" cannot be created below it.
    const Case cases[] = {
        {"good.zip", {ZipResult::kOk, ZipResult::kOk}, {"one.bin", "two.txt"}},
        {"claims4g.zip", {ZipResult::kInflateFailed, ZipResult::kOk}, {"two.txt"}},
        {"badcrc.zip", {ZipResult::kInflateFailed, ZipResult::kOk}, {"two.txt"}},
        {"badlocal.zip", {ZipResult::kCorrupt, ZipResult::kOk}, {"two.txt"}},
        {"runs-past.zip", {ZipResult::kInflateFailed, ZipResult::kOk}, {"two.txt"}},
        {"runs-past-stored.zip", {ZipResult::kInflateFailed, ZipResult::kOk}, {"two.txt"}},
        {"twice.zip", {ZipResult::kOk, ZipResult::kNoFile}, {"a"}},
    };
    for (const Case& c : cases) {
        // A folder per archive, so that Tree shows what this one archive produced.
        const fs::path base = itsRoot / (std::string(c.archive) + ".out");
        EXPECT_EQ(ExtractAll(itsRoot / c.archive, base), c.codes) << c.archive;
        EXPECT_EQ(Tree(base), c.tree) << c.archive;
    }
    // What the entries declare, added up: the 4 GiB claim counts as claimed.
    for (const auto& [archive, size] : std::vector<std::pair<const char*, std::uint64_t>>{
             {"good.zip", 40966}, {"claims4g.zip", 0xFFFFFFF0ull + 6}, {"runs-past.zip", 1006}}) {
        ZipHandle* handle = ZipOpenReader((itsRoot / archive).c_str(), nullptr);
        ASSERT_NE(handle, nullptr);
        // The sums are the declared sizes of both entries: 256 * 160 + 6 = 40966 for the good
        // archive and 1000 + 6 = 1006 where the first entry declares just 1000 of its 40960 bytes.
        std::uint64_t total = 0;
        EXPECT_EQ(ZipDeclaredSize(handle, &total), ZipResult::kOk);
        EXPECT_EQ(total, size) << archive;
        ZipEntry entry;
        // Adding up the sizes visits the entries, and a later request by index must still reach
        // the right one.
        EXPECT_EQ(ZipGetEntry(handle, 1, &entry), ZipResult::kOk); // the reader still finds its way
        EXPECT_EQ(entry.name, "two.txt");
        EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
    }
    // Piece by piece the same failures show, and no piece holds more than the entry declares.
    for (const char* archive : {"claims4g.zip", "runs-past.zip", "runs-past-stored.zip"}) {
        ZipHandle* handle = ZipOpenReader((itsRoot / archive).c_str(), nullptr);
        ASSERT_NE(handle, nullptr);
        std::vector<char> block(16384);
        std::uint32_t code = ZipResult::kMore;
        // The limit of 100 pieces turns an endless row of kMore into a failed check instead of a
        // test that hangs. The real data of an entry fill no more than three blocks.
        for (int pieces = 0; code == ZipResult::kMore && pieces < 100; ++pieces)
            code = ZipExtract(handle, 0, block.data(), block.size(), ZipPlace::Memory);
        EXPECT_EQ(code, ZipResult::kInflateFailed) << archive;
        EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
    }
}

TEST_F(ZipArchiveTest, SeventyThousandEntries) {
    // The plain end record counts entries in 16 bits, at most 65535, so 70000 of them need the
    // zip64 records.
    Python(itsRoot, R"(
z = zipfile.ZipFile('many.zip', 'w')
for i in range(70000):
    z.writestr('d%d/f%d' % (i % 7, i), str(i))
z.close()
)");
    ZipHandle* handle = ZipOpenReader((itsRoot / "many.zip").c_str(), nullptr);
    ASSERT_NE(handle, nullptr);
    ZipEntry entry;
    ASSERT_EQ(ZipGetEntry(handle, -1, &entry), ZipResult::kOk);
    // A count cut to 16 bits would give 70000 - 65536 = 4464 here.
    EXPECT_EQ(entry.index, 70000);
    ASSERT_EQ(ZipGetEntry(handle, 69999, &entry), ZipResult::kOk);
    // 69999 is 7 * 9999 + 6, so the last file lies in "d6". It is asked for directly, without
    // visiting the entries before it in the test.
    EXPECT_EQ(entry.name, "d6/f69999");
    ASSERT_EQ(ZipSetBaseFolder(handle, (itsRoot / "out").c_str()), ZipResult::kOk);
    EXPECT_EQ(ZipExtract(handle, 69999, entry.name.c_str()), ZipResult::kOk);
    EXPECT_EQ(ReadFile(itsRoot / "out/d6/f69999"), "69999");
    EXPECT_EQ(ZipCloseReader(handle), ZipResult::kOk);
}

} // namespace
