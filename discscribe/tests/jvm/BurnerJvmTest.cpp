// The disc burner's natives as the Java VM calls them: recorder selection, disc information, the cache file
// of a viewer tree (checked with python3-olefile) and burned images (extracted with osirrox, listed with
// isoinfo), with the log lines, progress reports and message boxes each produces.
#include <gtest/gtest.h>
#include <jni.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "com_quorin_dicomdir_NativeBurner.h"
#include "discscribe/BRLogger.h"
#include "platform/disc/LocalFile.h"
#include "platform/os/MessageSink.h"
#include "tests/support/JvmTest.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ShellCommand.h"

namespace fs = std::filesystem;
using test_support::RunCommand;

namespace {

// Refers to the list held by the capture support, so a test can count message boxes without going
// through the fixture. The list keeps growing within a test unless it is cleared, which is why the
// handle test empties it before each deletion whose boxes it counts.
std::vector<MessageSink::Message>& gBoxes = test_support::MessageCapture::Boxes();

// Makes the parent folders first, because an output stream creates a file but not its folder.
// Binary mode keeps the bytes as given, embedded zeros included. The unnamed stream is destroyed
// at the end of its statement, so the file is flushed and closed before the caller uses it.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Pseudo-random content that depends on size and seed alone, so a tree can be rebuilt identically
// without sample files. Unsigned arithmetic wraps, which keeps the sequence well defined. With
// seed 0 the state starts at 1, becomes 0x41C67EA6 after one step, and the first byte is 0xC6.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state: the low bits of such a generator repeat after very
        // short periods and would make the data far more regular.
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The size and a check sum of every file below a folder, sorted: what a tree holds whatever its names.
std::vector<std::string> FileContents(const fs::path& root) {
    // Names are left out on purpose, since the plain ISO 9660 tree renames files and only size and
    // content can be compared there. Folders add nothing to the result, so a lost empty folder
    // does not show here; the recursive diff of the Joliet tree covers that.
    std::vector<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Each byte is xored in and the sum is then multiplied, wrapping at 64 bits, so the order
        // of the bytes matters as well as their values. The cast to unsigned char is needed
        // because a negative char would otherwise be sign-extended and flip the upper bits.
        std::uint64_t sum = 14695981039346656037ull;
        for (const char b : bytes)
            sum = (sum ^ static_cast<unsigned char>(b)) * 1099511628211ull;
        contents.push_back(std::to_string(bytes.size()) + " bytes, sum " + std::to_string(sum));
    }
    // Directory iteration has no defined order, so two equal trees could list differently. Sorting
    // makes the vectors comparable, and duplicates stay in, so two files of equal content must
    // appear twice on both sides.
    std::sort(contents.begin(), contents.end());
    return contents;
}

// A small viewer tree for the failure cases.
void viewerTreeFiles(const fs::path& root) {
    // Has content of more than zero bytes, so a build gets past the folder size check that stops
    // the empty cases and reaches the reading of Viewer.jar, the file the unreadable case makes
    // fail.
    WriteFile(root / "Viewer.jar", Bytes(3000, 1));
    WriteFile(root / "lib" / "b.txt", "b");
}

// Fixture that calls the exported natives directly as C++ functions, passing the VM's environment
// and a null class. A native reports failure as a pending Java exception, so a test takes it with
// takeThrown before it goes on with other JNI calls. Each test gets its own scratch folder,
// recorder table and drained log.
class BurnerJvmTest : public JvmTest {
protected:
    // The base class runs first because takeLines needs the Java environment. The process id and
    // test name keep parallel runs apart, and leftovers of an earlier run with the same id are
    // removed. The final takeLines drops lines logged before the test body, so exact comparisons
    // of the log see that test's lines alone.
    void SetUp() override {
        JvmTest::SetUp();
        itsScratch = fs::temp_directory_path() / ("discscribe-" + std::to_string(::getpid())) /
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(itsScratch);
        fs::create_directories(itsScratch / "out");
        // Just the first recorder's mount folder is created. The second recorder's media/dvd stays
        // a path that does not exist.
        fs::create_directories(itsScratch / "media" / "cdrom");
        writeTable("present free=1000 next=0");
        takeLines();
    }
    // LocalFile's failure settings are made through static calls and would outlast the test
    // object, so they are set again here before the next test opens files. The scratch folder is
    // deleted only when the test passed; after a failure its images and cache files stay for
    // inspection.
    void TearDown() override {
        LocalFile::failOpening("");
        LocalFile::failReading("");
        JvmTest::TearDown();
        if (!HasFailure())
            fs::remove_all(itsScratch);
    }

    // The recorder table: /dev/sr0 mounted at <scratch>/media/cdrom with the given medium, plus /dev/sr1
    // with no medium at <scratch>/media/dvd.
    void writeTable(const std::string& medium) {
        // The table always goes to the same path, so a test can change the medium under a burner
        // that is already initialised. The temporary stream closes at the end of its statement,
        // which means the table is complete before the environment variable names it. Both
        // recorders write to the same out folder.
        const fs::path table = itsScratch / "recorders";
        std::ofstream(table) << "# test recorders\n"
                             << "device=/dev/sr0 mount=" << (itsScratch / "media/cdrom").string()
                             << " media=" << medium << " out=" << (itsScratch / "out").string() << "\n"
                             << "device=/dev/sr1 mount=" << (itsScratch / "media/dvd").string()
                             << " media=absent out=" << (itsScratch / "out").string() << "\n";
        ::setenv("QN_DISC_RECORDERS", table.c_str(), 1);
    }

    jobject burnerObject() {
        jclass owner = findClass("com/quorin/dicomdir/NativeBurner");
        return env()->AllocObject(owner); // the natives never touch it; its class would load the library
    }

    // Returns a handle that the caller must hand to deleteBurner. Passing false leaves the
    // initialisation to the test, or out altogether: building a cache file works without it. The
    // checks are EXPECT and not ASSERT because an ASSERT returns without a value and cannot stand
    // in a function that returns a handle.
    jlong newBurner(bool initialise = true) {
        jlong burner = Java_com_quorin_dicomdir_NativeBurner_createBurner(env(), nullptr);
        EXPECT_NE(burner, 0);
        if (initialise) {
            Java_com_quorin_dicomdir_NativeBurner_initializeBurner(env(), nullptr, burner);
            EXPECT_EQ(takeThrown(), "");
        }
        return burner;
    }

    // Without removeOn the recorder is made by its no-argument constructor. With it, the
    // two-string constructor gets the progress text and the tree, which the removed-stage case
    // uses to make the stage vanish while a burn runs. The two arguments belong together:
    // removeTree alone is ignored.
    jobject newRecorder(const char* removeOn = nullptr, const fs::path& removeTree = fs::path()) {
        jclass recorder = findClass("com/quorin/testing/burner/ProgressRecorder");
        if (!removeOn) {
            jmethodID make = env()->GetMethodID(recorder, "<init>", "()V");
            return env()->NewObject(recorder, make);
        }
        jmethodID make = env()->GetMethodID(recorder, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
        return env()->NewObject(recorder, make, newString(removeOn), newString(removeTree.c_str()));
    }

    // Fetches the progress the Java object has gathered, one string per report in the form
    // text|percent, such as "Burn Process Completed|100". It reads what came in through earlier
    // native calls, so it belongs after the call under test.
    std::vector<std::string> reports(jobject recorder) {
        jclass owner = env()->GetObjectClass(recorder);
        jmethodID method = env()->GetMethodID(owner, "reports", "()[Ljava/lang/String;");
        auto array = static_cast<jobjectArray>(env()->CallObjectMethod(recorder, method));
        EXPECT_FALSE(env()->ExceptionCheck());
        return strings(array);
    }

    // Copies the Java strings so that the result does not depend on JNI references. A null array
    // gives an empty vector.
    std::vector<std::string> strings(jobjectArray array) {
        std::vector<std::string> out;
        if (!array)
            return out;
        for (jsize i = 0; i < env()->GetArrayLength(array); ++i) {
            auto text = static_cast<jstring>(env()->GetObjectArrayElement(array, i));
            const char* chars = env()->GetStringUTFChars(text, nullptr);
            out.emplace_back(chars);
            env()->ReleaseStringUTFChars(text, chars);
            // References made in a loop add up until the native frame returns, and JNI guarantees
            // room for just a few. Dropping each one here lets a log or progress list of any
            // length pass through.
            env()->DeleteLocalRef(text);
        }
        return out;
    }

    // The burner's log lines since the last call, as "level: text".
    std::vector<std::string> takeLines() {
        return strings(static_cast<jobjectArray>(
            callStatic("com/quorin/dicomdir/NativeLogger", "take", "()[Ljava/lang/String;")));
    }

    // Compares whole lines, level prefix included, so "error: x" does not match "warn: x" or a
    // longer line. Other lines may be present; tests that must rule those out compare the whole
    // vector.
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }

    // A null location becomes a Java null and not an empty string, because the two fail with
    // different messages. The exception stays pending for the caller to take.
    jboolean isLocationBurner(jlong burner, const char* location) {
        return Java_com_quorin_dicomdir_NativeBurner_isLocationBurner(env(), nullptr, burner,
                                                                      location ? newString(location) : nullptr);
    }

    // The array is filled with -7 beforehand, a value no disc report in these tests uses, so a
    // result of -7 shows that the native left that element alone. The length parameter lets a test
    // offer an array that is too short.
    std::vector<jint> discInfo(jlong burner, jsize length = 3) {
        jintArray values = env()->NewIntArray(length);
        std::vector<jint> start(static_cast<std::size_t>(length), -7);
        env()->SetIntArrayRegion(values, 0, length, start.data());
        Java_com_quorin_dicomdir_NativeBurner_getDiscInfo(env(), nullptr, burner, values);
        // The exception must be taken before the array is read back, since JNI does not allow
        // GetIntArrayRegion while one is pending. It is kept in itsThrown because the return value
        // carries the numbers.
        itsThrown = takeThrown();
        std::vector<jint> got(static_cast<std::size_t>(length));
        env()->GetIntArrayRegion(values, 0, length, got.data());
        return got;
    }

    jboolean updateCache(jlong burner, jobject recorder, const fs::path& folder) {
        return Java_com_quorin_dicomdir_NativeBurner_updateCache(env(), nullptr, burner, recorder,
                                                                 newString(folder.c_str()));
    }

    // One pointer sets both the flag and the path, so the native never gets a true flag with a
    // null path or the reverse. A null cache burns the stage alone.
    jboolean burn(jlong burner, jobject recorder, const fs::path& stage, const fs::path* cache) {
        return Java_com_quorin_dicomdir_NativeBurner_burnCD(env(), nullptr, burner, recorder, newString(stage.c_str()),
                                                            cache ? JNI_TRUE : JNI_FALSE,
                                                            cache ? newString(cache->c_str()) : nullptr);
    }

    // Lists the out folder shared by both recorders. It starts empty in each test, so an empty
    // result means that no burn of the test so far has left a file, finished or partial.
    std::vector<fs::path> images() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(itsScratch / "out"))
            found.push_back(entry.path());
        return found;
    }

    // A viewer tree whose every entry goes into the cache file.
    void viewerTree(const fs::path& root) {
        // Each entry covers a different case: a large file, a nested one, an empty one, a name
        // outside ASCII, and nested folders without any file. The version text is 7 characters
        // plus CR and LF, which gives the 9 bytes expected in the listing.
        WriteFile(root / "Viewer.jar", Bytes(300000, 1));
        WriteFile(root / "lib" / "native" / "libDiscscribe.so", Bytes(70000, 2));
        WriteFile(root / "lib" / "empty.txt", "");
        WriteFile(root / "lib" / "\xC3\xA9t\xC3\xA9.cfg", Bytes(5000, 3));
        fs::create_directories(root / "cache" / "nothing");
        WriteFile(root / "version.txt", "7.0.0.0\r\n");
    }

    fs::path itsScratch;
    std::string itsThrown; // what the last discInfo threw
    test_support::MessageCapture itsCapture;
};

// Goes from choosing a recorder by path to reading its disc. A path that matches no recorder
// answers false without an exception, while a path that cannot be resolved at all raises one, so
// each case checks the result and the exception together.
TEST_F(BurnerJvmTest, RecorderOfALocationAndItsDisc) {
    const jlong burner = newBurner();
    struct Case {
        std::string location;
        bool recorder;
        const char* thrown;
    };
    const std::string mount = (itsScratch / "media/cdrom").string();
    std::string upper = mount;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The mount point itself, paths below it and the same path in capitals match. Adding an x to
    // the mount point must not, so a bare prefix comparison would be wrong: the match has to end
    // at a path separator. The folder above the mount point is refused too, and so are relative
    // and empty paths, those with an exception.
    const std::vector<Case> cases = {
        {mount + "/export", true, ""},
        {upper + "/EXPORT", true, ""},
        {mount, true, ""},
        {mount + "x/export", false, ""},
        {itsScratch.string(), false, ""},
        {"/", false, ""},
        {"relative/export", false, "com.quorin.dicomdir.BurnerException: Failed to get the DevicePath"},
        {"", false, "com.quorin.dicomdir.BurnerException: Failed to get the DevicePath"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLocationBurner(burner, c.location.c_str()), c.recorder ? JNI_TRUE : JNI_FALSE) << c.location;
        EXPECT_EQ(takeThrown(), c.thrown) << c.location;
    }
    EXPECT_EQ(isLocationBurner(burner, nullptr), JNI_FALSE);
    EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Invalid Argument theJavaString == NULL");
    const auto lines = takeLines();
    // One failure is logged twice, once by the burner's method and once by the native that calls
    // it. The lines are taken a single time into a variable because takeLines empties the log.
    EXPECT_TRUE(Has(lines, "error: NativeBurner_isLocationBurner Caught exception Failed to get the DevicePath"));
    EXPECT_TRUE(Has(lines, "error: CBurner::IsLocationBurner: Caught exception Failed to get the DevicePath"));

    // Disc information of the selected recorder: bytes of 2048-byte blocks, saturated at the int range.
    ASSERT_TRUE(isLocationBurner(burner, (mount + "/export").c_str()));
    struct Medium {
        const char* table;
        std::vector<jint> values;
    };
    // 359847 blocks are 736966656 bytes and fit a jint. 2298496 blocks would be 4707319808 bytes,
    // so the value stops at 0x7FFFFFFF. 1048576 blocks are exactly 2147483648 bytes, one more than
    // a jint holds, which tests the edge of the clamp. A multiplication in 32 bits would overflow
    // before any clamp could help.
    for (const Medium& m : std::vector<Medium>{{"present free=359847 next=12", {1, 359847 * 2048, 12 * 2048}},
                                               {"present free=2298496 next=1048576", {1, 0x7FFFFFFF, 0x7FFFFFFF}},
                                               {"absent", {0, 0, 0}}}) {
        // The table is rewritten while the recorder stays selected, so the new numbers arrive only
        // if the burner looks at the medium again on each query and keeps no copy from its
        // initialisation.
        writeTable(m.table);
        EXPECT_EQ(discInfo(burner), m.values) << m.table;
        EXPECT_EQ(itsThrown, "");
    }
    // An array too short is refused and left as it was.
    EXPECT_EQ(discInfo(burner, 2), (std::vector<jint>{-7, -7}));
    EXPECT_EQ(itsThrown,
              "com.quorin.dicomdir.BurnerException: Invalid Argument theValues holds fewer than 3 elements");
    // The empty drive of the second recorder.
    ASSERT_TRUE(isLocationBurner(burner, (itsScratch / "media/dvd/x").c_str()));
    EXPECT_EQ(discInfo(burner), (std::vector<jint>{0, 0, 0}));
    // A burner initialised twice, and one without a recorder.
    Java_com_quorin_dicomdir_NativeBurner_initializeBurner(env(), nullptr, burner);
    EXPECT_EQ(takeThrown(), "");
    const jlong fresh = newBurner();
    // A burner that was initialised but given no location has no recorder. The call raises an
    // exception and leaves the array untouched, unlike an empty drive, which is a valid answer of
    // three zeros.
    EXPECT_EQ(discInfo(fresh), (std::vector<jint>{-7, -7, -7}));
    EXPECT_EQ(itsThrown, "com.quorin.dicomdir.BurnerException: Invalid Argument itsDiscRecorder == NULL");
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, fresh);
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
    // Bad arguments and missing recorders are ordinary errors: they reach Java as exceptions and
    // raise no message box.
    EXPECT_TRUE(gBoxes.empty());
}

// Separates two ways of failing: deletion of a bad handle has no exception to offer and reports
// through the log and a box, while other natives throw. Broken recorder tables belong to the
// second kind.
TEST_F(BurnerJvmTest, HandlesOfNoBurnerAndBrokenTables) {
    // Deleting handle 0, or a handle that names no burner, is a fatal failure: logged and shown, never used.
    const jlong deleted = newBurner(false);
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, deleted);
    for (jlong handle : {jlong{0}, deleted}) {
        // Clearing on each pass makes the size check below count the box of this deletion alone.
        gBoxes.clear();
        Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, handle);
        EXPECT_EQ(takeThrown(), "");
        // The whole log is compared, so the fatal line must be the only one. Anything else logged
        // during a refused deletion would fail the test.
        EXPECT_EQ(takeLines(), std::vector<std::string>{
                                   "fatal: NativeBurner_deleteBurner Caught unhandled exception while freeing for burner"});
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].caption, "Discscribe - Fatal Error");
        EXPECT_EQ(gBoxes[0].text, "Fatal exception has occurred and the user should relaunch the application.\n"
                                  "Error Code : NativeBurner_deleteBurner.");
        EXPECT_EQ(gBoxes[0].icon, MessageSink::Icon::Error);
    }
    // Any other native with such a handle raises the burner's exception.
    EXPECT_EQ(isLocationBurner(0, "/"), JNI_FALSE);
    EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Burner Instance is NULL");

    // A recorder table that cannot be used fails the initialisation.
    const fs::path table = itsScratch / "recorders";
    // The first table has an extra speed key, the second names the same device twice, and the
    // third lacks media and out. Each is refused as a whole, and the caller sees the same message
    // for all three. The burner itself remains a valid handle and is still deleted normally.
    for (const char* text : {"device=/dev/sr0 mount=/m media=present out=/tmp speed=48\n",
                             "device=/dev/sr0 mount=/m media=present out=/tmp\ndevice=/dev/sr0 mount=/n media=absent out=/tmp\n",
                             "device=/dev/sr0 mount=/m\n"}) {
        std::ofstream(table) << text;
        const jlong burner = newBurner(false);
        takeLines();
        Java_com_quorin_dicomdir_NativeBurner_initializeBurner(env(), nullptr, burner);
        EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Failed to open the DiscMaster") << text;
        EXPECT_TRUE(Has(takeLines(), "error: NativeBurner_initializeBurner Caught exception Failed to open the DiscMaster"));
        Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
    }
    // A table file that does not exist fails with the same message as one that cannot be parsed.
    fs::remove(table);
    const jlong burner = newBurner(false);
    Java_com_quorin_dicomdir_NativeBurner_initializeBurner(env(), nullptr, burner);
    EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Failed to open the DiscMaster");
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
    // The one box is left from the last pass of the deletion loop, so this shows that the failed
    // initialisations and their deletions added none.
    EXPECT_EQ(gBoxes.size(), 1u);
}

// The native side keeps its own copy of the debug switch and refreshes it only in ReadDebugSwitch.
// Turning the Java switch on alone must therefore leave a whole create, initialise and delete
// cycle silent; after another read the same cycle logs its debug lines.
TEST_F(BurnerJvmTest, DebugSwitchIsReadOnce) {
    callStatic("com/quorin/dicomdir/NativeLogger", "setDebugLogEnabled", "(Z)V", JNI_FALSE);
    BRLogger::ReadDebugSwitch();
    callStatic("com/quorin/dicomdir/NativeLogger", "setDebugLogEnabled", "(Z)V", JNI_TRUE);
    jlong burner = newBurner();
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
    EXPECT_EQ(takeLines(), std::vector<std::string>{});

    BRLogger::ReadDebugSwitch();
    burner = newBurner();
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
    const auto lines = takeLines();
    EXPECT_TRUE(Has(lines, "debug: CBurner::Initialize Started"));
    EXPECT_TRUE(Has(lines, "debug: CBurner::FreeMemory Completed"));
    // The native copy of the switch outlives the test. Left on, it would add debug lines to later
    // tests in this process and break those that compare the whole log, so the Java switch is
    // turned off first and then read again.
    callStatic("com/quorin/dicomdir/NativeLogger", "setDebugLogEnabled", "(Z)V", JNI_FALSE);
    BRLogger::ReadDebugSwitch();

    // Lines are cut at 511 characters and show bytes outside printable ASCII escaped.
    TheBRLogger().warn("%s|\xC3\xA9|%s", std::string(20, 'a').c_str(), std::string(600, 'b').c_str());
    const auto cut = takeLines();
    ASSERT_EQ(cut.size(), 1u);
    // The limit applies to the escaped text. Twenty a, a bar, two bytes shown as four characters
    // each and another bar make 30 characters, which leaves 481 of the 600 b. Cutting before
    // escaping would give 517 characters instead of 511. The six characters of the level prefix
    // are not counted.
    EXPECT_EQ(cut[0].size(), std::string("warn: ").size() + 511);
    EXPECT_EQ(cut[0].substr(6, 30), std::string(20, 'a') + "|\\xC3\\xA9|");
}

// Mixes a tree that fits the cache format with entries that must be skipped, then checks that the
// skipped ones cost a warning each and do not stop the build. The log, the listing and the
// progress reports all come from the one updateCache call.
TEST_F(BurnerJvmTest, CacheFileOfTheViewerTree) {
    const fs::path viewer = itsScratch / "viewer";
    viewerTree(viewer);
    // The name has 44 characters; an entry name in a compound file holds at most 31.
    WriteFile(viewer / "lib" / (std::string(40, 'n') + ".dll"), "too long a name for the cache file");
    WriteFile(viewer / "lib" / "cache.TMP", "left out at every level");
    WriteFile(viewer / "lib" / "Cache.mcb", "kept below the top");
    fs::create_directory_symlink("/etc", viewer / "etc-link");
    fs::create_symlink(viewer / "version.txt", viewer / "lib" / "version-link");
    WriteFile(viewer / "locked.bin", "cannot be opened");
    WriteFile(viewer / "bad\xFFname.txt", "not UTF-8");
    // A file that cannot be opened is left out and the build carries on. That differs from a file
    // that opens and then fails to read, which makes the whole build fail in CacheFileFailures.
    LocalFile::failOpening("locked.bin");

    const jlong burner = newBurner(false);
    jobject recorder = newRecorder();
    ASSERT_TRUE(updateCache(burner, recorder, viewer));
    EXPECT_EQ(takeThrown(), "");
    ASSERT_TRUE(fs::exists(viewer / "Cache.mcb"));
    // The temporary name must be gone once the build succeeds, because the finished file takes its
    // final name by a rename.
    EXPECT_FALSE(fs::exists(viewer / "Cache.tmp"));

    const auto listing = RunCommand("/usr/bin/python3 " QN_OLEFILE_LISTING " '" + (viewer / "Cache.mcb").string() +
                                    "' '" + viewer.string() + "'");
    ASSERT_EQ(listing.status, 0);
    // What is missing matters as much as what is listed: cache.TMP is skipped whatever its case
    // and depth, while a Cache.mcb below the top is ordinary content with its 18 bytes. Empty
    // folders and empty files are kept. Comparing the whole text also rules out extra entries.
    EXPECT_EQ(listing.output, "D cache\n"
                              "D cache/nothing\n"
                              "D lib\n"
                              "D lib/native\n"
                              "F Viewer.jar 300000 same\n"
                              "F lib/Cache.mcb 18 same\n"
                              "F lib/empty.txt 0 same\n"
                              "F lib/native/libDiscscribe.so 70000 same\n"
                              "F lib/\xC3\xA9t\xC3\xA9.cfg 5000 same\n"
                              "F version.txt 9 same\n");
    const auto lines = takeLines();
    // A link to a folder is reported with the same wording as a link to a file, since links are
    // not followed. The byte 0xFF appears as the four characters \xFF because the logger escapes
    // it.
    for (const std::string& left : {"Ignored the file " + (viewer / "lib" / (std::string(40, 'n') + ".dll")).string(),
                                    "Ignored the file " + (viewer / "etc-link").string(),
                                    "Ignored the file " + (viewer / "lib/version-link").string(),
                                    "Failed to open the file " + (viewer / "locked.bin").string(),
                                    "Ignored the file " + (viewer.string() + "/bad\\xFFname.txt")})
        EXPECT_TRUE(Has(lines, "warn: CBurner::UpdateStageFile: " + left)) << left;

    // Rising percentages of the viewer staging that end at or below 100.
    const auto progress = reports(recorder);
    ASSERT_FALSE(progress.empty());
    // Starting at -1 allows a first report of 0. The strict comparison below also rejects a
    // percentage that is reported twice in a row.
    int last = -1;
    for (const std::string& report : progress) {
        ASSERT_EQ(report.rfind("Viewer Staging in-progress|", 0), 0u) << report;
        const int percent = std::stoi(report.substr(report.find('|') + 1));
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_LE(last, 100);
    EXPECT_GE(last, 95);

    // A second build finds the first cache file in its place.
    EXPECT_FALSE(updateCache(burner, newRecorder(), viewer));
    EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Failed to rename the file.");
    EXPECT_TRUE(Has(takeLines(), "error: NativeBurner_updateCache Caught exception Failed to rename the file."));
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
}

TEST_F(BurnerJvmTest, CacheFileOfADeepTree) {
    // Folders 128 levels below the cache folder are taken; deeper ones are left out with a warning.
    const fs::path viewer = itsScratch / "viewer";
    // Builds 130 nested folders, two past the limit, so that the first refused folder still has a
    // subfolder and a file below it. Neither may show up in the cache file.
    fs::path deep = viewer;
    for (int level = 1; level <= 130; ++level)
        deep /= "d";
    WriteFile(deep / "f.txt", "too deep");
    WriteFile(viewer / "top.txt", "top");
    const jlong burner = newBurner(false);
    ASSERT_TRUE(updateCache(burner, newRecorder(), viewer));
    const auto listing = RunCommand("/usr/bin/python3 " QN_OLEFILE_LISTING " '" + (viewer / "Cache.mcb").string() +
                                    "' '" + viewer.string() + "'");
    ASSERT_EQ(listing.status, 0);
    std::size_t storages = 0;
    // The first search finds the line at the start of the output, later ones look for a newline
    // followed by "D ". That ties each hit to the start of a line, and at + 1 moves past the
    // previous hit so that none is counted twice.
    for (std::size_t at = listing.output.find("D "); at != std::string::npos; at = listing.output.find("\nD ", at + 1))
        ++storages;
    EXPECT_EQ(storages, 128u);
    EXPECT_NE(listing.output.find("F top.txt 3 same"), std::string::npos);
    EXPECT_EQ(listing.output.find("f.txt"), std::string::npos);
    fs::path ignored = viewer;
    // Level 129 is the first one left out, so the warning names the path with 129 folders. The
    // sibling top.txt is still stored, which shows that refusing a branch does not end the build.
    for (int level = 1; level <= 129; ++level)
        ignored /= "d";
    EXPECT_TRUE(Has(takeLines(), "warn: CBurner::UpdateStageFile: Ignored the folder " + ignored.string()));
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
}

TEST_F(BurnerJvmTest, CacheFileFailures) {
    const jlong burner = newBurner(false);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* thrown;
    };
    // The size check adds up content, so no files, a leftover Cache.tmp and files of zero bytes
    // all fail alike. An empty file beside others is fine, as the viewer tree shows. A folder that
    // does not exist fails earlier, when the storage is created inside it.
    const std::vector<Case> cases = {
        {"empty", [](const fs::path&) {}, "Failed to get the folder size."},
        {"only-temporary", [](const fs::path& f) { WriteFile(f / "Cache.tmp", "old"); }, "Failed to get the folder size."},
        {"only-empty-files",
         [](const fs::path& f) {
             WriteFile(f / "a", "");
             WriteFile(f / "d" / "b", "");
         },
         "Failed to get the folder size."},
        {"unreadable",
         [](const fs::path& f) {
             viewerTreeFiles(f);
             LocalFile::failReading("Viewer.jar");
         },
         "Failed to update the stage file."},
        {"missing", [](const fs::path& f) { fs::remove_all(f); }, "Failed to create the storage."},
    };
    for (const Case& c : cases) {
        const fs::path folder = itsScratch / c.name;
        fs::create_directories(folder);
        // Runs after the folder is created, because the missing case works by deleting it again.
        c.make(folder);
        EXPECT_FALSE(updateCache(burner, newRecorder(), folder)) << c.name;
        EXPECT_EQ(takeThrown(), std::string("com.quorin.dicomdir.BurnerException: ") + c.thrown) << c.name;
        EXPECT_FALSE(fs::exists(folder / "Cache.mcb")) << c.name;
        // Must be undone inside the loop, or the failure set for Viewer.jar would carry over into
        // the next case and hide its own cause.
        LocalFile::failReading("");
    }
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
}

// Follows an export from stage and viewer tree to a burned image and reads that image back in two
// ways: through Joliet, where names and content must match exactly, and through plain ISO 9660,
// where names are altered and content and DICOMDIR references are compared instead.
TEST_F(BurnerJvmTest, BurnsStageAndCacheIntoAnImage) {
    const fs::path stage = itsScratch / "stage", viewer = itsScratch / "viewer";
    // An export: two instances and the DICOMDIR dcmmkdir makes of them, one instance in a stage folder with
    // the name that folders too deep for ISO 9660 are usually moved into.
    const std::string samples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    fs::create_directories(stage / "DICOM" / "ST000001" / "SE000001");
    fs::create_directories(stage / "RR_MOVED");
    fs::copy_file(samples + "CT_small.dcm", stage / "DICOM" / "ST000001" / "SE000001" / "IM000001");
    fs::copy_file(samples + "MR_small.dcm", stage / "RR_MOVED" / "IM000001");
    // Has to run after both instances are copied and before IM000002 is written. That file holds
    // generated bytes and no DICOM data, and the index must end up with exactly the two references
    // checked near the end.
    ASSERT_EQ(test_support::Shell("cd '" + stage.string() + "' && dcmmkdir +r DICOM RR_MOVED"), 0);
    WriteFile(stage / "DICOM" / "ST000001" / "SE000001" / "IM000002", Bytes(12345, 9));
    WriteFile(stage / (std::string(64, 'x')), "a name as long as the disc takes");
    // Folders deeper than the eight levels of an ISO 9660 tree: two of one name, one that is too deep again
    // where it is moved to.
    WriteFile(stage / "a" / "b" / "c" / "d" / "e" / "f" / "g" / "h" / "i" / "j" / "deeper than eight levels.txt", "deep");
    // This h and the one under g both sit eight folders down, which is the ninth level when the
    // root counts as the first. Moving them into one common folder under their own names would
    // make them collide.
    WriteFile(stage / "a" / "b" / "c" / "d" / "e" / "f" / "x" / "h" / "twin.txt", "a twin of h");
    WriteFile(stage / "RR_MOVED" / "taken.txt", "the name is taken");
    viewerTree(viewer);
    WriteFile(viewer / "lib" / "p" / "q" / "r" / "s" / "t" / "u" / "v" / "w" / "y" / "z" / "k" / "l" / "m" /
                  "n" / "deepest.txt",
              "sixteen levels down");
    const jlong burner = newBurner();
    jobject recorder = newRecorder();
    ASSERT_TRUE(updateCache(burner, recorder, viewer));
    ASSERT_TRUE(isLocationBurner(burner, (itsScratch / "media/cdrom/export").c_str()));
    const fs::path cache = viewer / "Cache.mcb";
    // A new recorder starts without the reports of the cache build, so the progress checked later
    // belongs to the burn. The log is emptied just below for the same reason.
    recorder = newRecorder();
    takeLines();
    ASSERT_TRUE(burn(burner, recorder, stage, &cache));
    ASSERT_EQ(takeThrown(), "");
    EXPECT_TRUE(Has(takeLines(), "info: Burn Process Started."));
    const auto made = images();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].filename(), "disc-001.iso");

    // The Joliet tree holds the stage and the viewer tree; the plain ISO 9660 tree lists as well.
    const fs::path extracted = itsScratch / "extracted", expected = itsScratch / "expected";
    ASSERT_EQ(test_support::Shell("osirrox -no_rc -rockridge off -joliet on -indev '" + made[0].string() +
                                  "' -extract / '" + extracted.string() + "'"),
              0);
    // The disc root is stage and viewer tree laid over each other, so the expected tree is made by
    // copying both into one folder. Cache.mcb is removed from it because the burner writes the
    // entries held in the cache file, not the file itself.
    fs::copy(stage, expected, fs::copy_options::recursive);
    fs::copy(viewer, expected, fs::copy_options::recursive);
    fs::remove(expected / "Cache.mcb");
    // A recursive diff reports files missing on either side as well as different content, so
    // nothing may be lost and nothing extra may be on the disc. Standard error is merged in so
    // that a failed extraction shows its reason.
    const auto diff = RunCommand("diff -r '" + expected.string() + "' '" + extracted.string() + "' 2>&1");
    EXPECT_EQ(diff.status, 0) << diff.output;
    EXPECT_EQ(diff.output, "");
    const auto joliet = RunCommand("isoinfo -J -l -i '" + made[0].string() + "' 2>&1");
    EXPECT_EQ(joliet.status, 0);
    EXPECT_NE(joliet.output.find("libDiscscribe.so"), std::string::npos) << joliet.output;
    EXPECT_NE(joliet.output.find(std::string(64, 'x')), std::string::npos);
    const auto plain = RunCommand("isoinfo -l -i '" + made[0].string() + "' 2>&1");
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.output.find("IM000001"), std::string::npos) << plain.output;
    // Every file can be reached in the plain ISO 9660 tree too, under the names it gives them.
    const fs::path plainTree = itsScratch / "plain";
    ASSERT_EQ(test_support::Shell("osirrox -no_rc -read_fs ecma119 -indev '" + made[0].string() +
                                  "' -extract / '" + plainTree.string() + "'"),
              0);
    EXPECT_EQ(FileContents(plainTree), FileContents(expected));
    // Every file the DICOMDIR references is found there by its Referenced File ID: the stage's RR_MOVED
    // keeps its name, and the deep folders go into another.
    const auto ids = RunCommand("dcmdump -q +P 0004,1500 '" + (plainTree / "DICOMDIR").string() + "'");
    std::vector<std::string> referenced;
    // The value is printed between square brackets with backslashes between its parts. The text
    // [RR_MOVED\IM000001] becomes RR_MOVED/IM000001, which can be joined to the extracted tree as
    // a path.
    for (std::size_t at = ids.output.find('['); at != std::string::npos; at = ids.output.find('[', at + 1)) {
        std::string id = ids.output.substr(at + 1, ids.output.find(']', at) - at - 1);
        std::replace(id.begin(), id.end(), '\\', '/');
        referenced.push_back(id);
        EXPECT_TRUE(fs::is_regular_file(plainTree / id)) << id;
    }
    // Checks the complete list in order, so the loop above cannot pass merely because dcmdump
    // printed nothing.
    EXPECT_EQ(referenced, (std::vector<std::string>{"DICOM/ST000001/SE000001/IM000001", "RR_MOVED/IM000001"}))
        << ids.output;
    EXPECT_TRUE(fs::exists(plainTree / "RR_MOVED" / "TAKEN.TXT"));
    EXPECT_TRUE(fs::is_directory(plainTree / "RR_MOVE1"));

    // Staging, then blocks, then completion.
    const auto progress = reports(recorder);
    ASSERT_GE(progress.size(), 3u);
    // The completion report must be the very last one, with nothing sent after it.
    EXPECT_EQ(progress.back(), "Burn Process Completed|100");
    bool staging = false, burning = false;
    for (const std::string& report : progress) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The percentage after the bar is not checked here.
        staging = staging || report.rfind("Burn Staging in-progress|", 0) == 0;
        burning = burning || report.rfind("Burning in-progress|", 0) == 0;
    }
    EXPECT_TRUE(staging);
    EXPECT_TRUE(burning);

    // The medium is written now: no room is left on it.
    const std::vector<jint> info = discInfo(burner);
    // The disc still counts as present, but the table was not changed and still says free=1000.
    // The zero must therefore come from the burn itself, as must the next block above zero.
    EXPECT_EQ(info[0], 1);
    EXPECT_EQ(info[1], 0);
    EXPECT_GT(info[2], 0);
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
}

// Runs the shortest route to an image: no cache file, and the mount point itself as location. The
// DICOMDIR holds generated bytes, so a burn must not depend on a readable index.
TEST_F(BurnerJvmTest, BurnsTheStageAloneWithoutCache) {
    const fs::path stage = itsScratch / "stage";
    WriteFile(stage / "DICOMDIR", Bytes(3000, 1));
    const jlong burner = newBurner();
    ASSERT_TRUE(isLocationBurner(burner, (itsScratch / "media/cdrom").c_str()));
    // The streamed text is evaluated only if the burn fails, so a passing test neither takes the
    // exception nor empties the log here.
    ASSERT_TRUE(burn(burner, newRecorder(), stage, nullptr)) << takeThrown() << ::testing::PrintToString(takeLines());
    ASSERT_EQ(images().size(), 1u);
    const fs::path extracted = itsScratch / "extracted";
    ASSERT_EQ(test_support::Shell("osirrox -no_rc -rockridge off -joliet on -indev '" + images()[0].string() +
                                  "' -extract / '" + extracted.string() + "'"),
              0);
    const auto diff = RunCommand("diff -r '" + stage.string() + "' '" + extracted.string() + "' 2>&1");
    EXPECT_EQ(diff.status, 0) << diff.output;
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
}

// Runs many failing burns on one burner with one selected recorder. Each must raise its own
// message and leave the out folder empty, and a failure must not disturb the case after it.
TEST_F(BurnerJvmTest, FailedBurnsLeaveNoImage) {
    const fs::path cacheTree = itsScratch / "viewer";
    WriteFile(cacheTree / "version.txt", "7");
    WriteFile(cacheTree / "lib" / "a.jar", Bytes(1000, 2));
    const jlong burner = newBurner();
    // Built once and shared by the cases that burn a cache. It puts version.txt and lib at the
    // disc root, the two names that the collision cases place in the stage as well.
    ASSERT_TRUE(updateCache(burner, newRecorder(), cacheTree));
    const fs::path cache = cacheTree / "Cache.mcb";
    struct Case {
        const char* name;
        std::function<void(const fs::path& stage)> make;
        bool withCache;
        const char* thrown;
        const char* removeOn;
        const char* named = nullptr; // the stage entry the burner's error line names
    };
    // Names are compared without regard to case, so VERSION.TXT collides with the cached
    // version.txt and im1 with IM1. The long name has 65 characters, one more than the 64 that the
    // successful burn accepts. Failures found while the tree is put together differ in message
    // from those met while recording.
    const std::vector<Case> cases = {
        {"collision", [](const fs::path& s) { WriteFile(s / "VERSION.TXT", "stage"); }, true,
         "Failed to add cache data to the joliet disc master.", nullptr},
        {"file-and-folder", [](const fs::path& s) { WriteFile(s / "lib", "a file"); }, true,
         "Failed to add cache data to the joliet disc master.", nullptr},
        {"long-name", [](const fs::path& s) { WriteFile(s / "sub" / std::string(65, 'y'), "x"); }, false,
         "Failed to add data to the joliet disc master.", nullptr},
        {"bad-name", [](const fs::path& s) { WriteFile(s / "bad\xFE.dcm", "x"); }, false,
         "Failed to add data to the joliet disc master.", nullptr},
        {"colon", [](const fs::path& s) { WriteFile(s / "a:b", "x"); }, false,
         "Failed to add data to the joliet disc master.", nullptr},
        {"case-twins",
         [](const fs::path& s) {
             WriteFile(s / "DICOM" / "im1", "x");
             WriteFile(s / "DICOM" / "IM1", "y");
         },
         false, "Failed to add data to the joliet disc master.", nullptr},
        {"removed-stage",
         [](const fs::path& s) {
             // The names are taken in before the first staging report arrives; the recorder then
             // removes the tree. The burn therefore fails while recording and not while adding
             // data.
             for (int i = 0; i < 4; ++i)
                 WriteFile(s / ("IM" + std::to_string(i)), Bytes(50000, static_cast<unsigned>(i)));
         },
         false, "Failed to Record the Disc.", "Burn Staging in-progress"},
        {"unreadable",
         [](const fs::path& s) {
             // Unlike the cache build, which skips a file it cannot open, a burn gives up.
             WriteFile(s / "IMLOCKED", Bytes(5000, 3));
             LocalFile::failOpening("IMLOCKED");
         },
         false, "Failed to Record the Disc.", nullptr},
        {"no-stage", [](const fs::path& s) { fs::remove_all(s); }, false, "Failed to ParseDisplayName",
         nullptr},
        // Entries that cannot be written as files: the index would name images the disc lacks.
        {"link-to-image",
         [](const fs::path& s) {
             // The target is an ordinary readable file outside this case's stage, so the link is
             // refused for being a link and not because its content cannot be had.
             WriteFile(s.parent_path() / "elsewhere" / "IM000001", Bytes(2000, 5));
             fs::create_directories(s / "DICOM");
             fs::create_symlink(s.parent_path() / "elsewhere" / "IM000001", s / "DICOM" / "IM000001");
         },
         false, "Failed to add data to the joliet disc master.", nullptr, "DICOM/IM000001"},
        {"link-to-folder", [](const fs::path& s) { fs::create_directory_symlink("/etc", s / "ETC"); }, false,
         "Failed to add data to the joliet disc master.", nullptr, "ETC"},
        {"dangling-link", [](const fs::path& s) { fs::create_symlink("nowhere", s / "GONE"); }, false,
         "Failed to add data to the joliet disc master.", nullptr, "GONE"},
        {"named-pipe", [](const fs::path& s) { ASSERT_EQ(::mkfifo((s / "PIPE").c_str(), 0600), 0); }, false,
         "Failed to add data to the joliet disc master.", nullptr, "PIPE"},
    };
    ASSERT_TRUE(isLocationBurner(burner, (itsScratch / "media/cdrom/export").c_str()));
    for (const Case& c : cases) {
        const fs::path stage = itsScratch / "stage" / c.name;
        // Creates the stage folder too, and gives each case one good file, so the entry added by
        // make is what causes the failure. It has to come first, since the no-stage case deletes
        // the folder again.
        WriteFile(stage / "DICOMDIR", "dir");
        c.make(stage);
        takeLines();
        jobject recorder = c.removeOn ? newRecorder(c.removeOn, stage) : newRecorder();
        EXPECT_FALSE(burn(burner, recorder, stage, c.withCache ? &cache : nullptr)) << c.name;
        EXPECT_EQ(takeThrown(), std::string("com.quorin.dicomdir.BurnerException: ") + c.thrown) << c.name;
        EXPECT_TRUE(images().empty()) << c.name;
        if (c.named) {
            const std::string entry = "\"" + (stage / c.named).string() + "\"";
            bool named = false;
            // Prefix and quoted path must be on the same line; finding them in two separate lines
            // would not show that the error names the entry.
            for (const std::string& line : takeLines())
                named = named || (line.rfind("error: CBurner::BurnCD: ", 0) == 0 &&
                                  line.find(entry) != std::string::npos);
            EXPECT_TRUE(named) << c.name;
        }
        LocalFile::failOpening("");
    }
    // A damaged cache file: cut short, or with its sector size field overwritten.
    for (int damage = 0; damage < 2; ++damage) {
        const fs::path damaged = itsScratch / ("damaged-" + std::to_string(damage) + ".mcb");
        // Works on a copy, so the shared cache file stays intact for the second pass.
        fs::copy_file(cache, damaged);
        if (damage == 0) {
            fs::resize_file(damaged, fs::file_size(damaged) / 2);
        } else {
            // Opening for both input and output keeps the existing content, whereas an output-only
            // stream would truncate the file. Exactly one byte, at offset 30, is replaced.
            std::fstream patch(damaged, std::ios::in | std::ios::out | std::ios::binary);
            patch.seekp(30);
            patch.put('\x7F');
        }
        const fs::path stage = itsScratch / "stage" / ("damaged-" + std::to_string(damage));
        WriteFile(stage / "DICOMDIR", "dir");
        EXPECT_FALSE(burn(burner, newRecorder(), stage, &damaged)) << damage;
        // Any exception will do, because the step that notices the damage depends on where the
        // file is broken. What is fixed is that the burn fails and leaves no image.
        EXPECT_NE(takeThrown(), "") << damage;
        EXPECT_TRUE(images().empty()) << damage;
    }
    // The image would not fit, and then there is no medium at all.
    const fs::path stage = itsScratch / "stage" / "big";
    // 3 << 20 is 3145728 bytes, or 1536 blocks of 2048, against the 1000 free blocks the table
    // offers. The file alone is too large, whatever the image adds around it.
    WriteFile(stage / "IM", Bytes(3 << 20, 4));
    writeTable("present free=1000 next=0");
    EXPECT_FALSE(burn(burner, newRecorder(), stage, nullptr));
    EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Failed to Record the Disc.");
    // The recorder stays selected while its medium disappears, so the burn has to notice this by
    // itself. The message to Java is the same as for a full disc.
    writeTable("absent");
    EXPECT_FALSE(burn(burner, newRecorder(), stage, nullptr));
    EXPECT_EQ(takeThrown(), "com.quorin.dicomdir.BurnerException: Failed to Record the Disc.");
    EXPECT_TRUE(Has(takeLines(), "error: CBurner::BurnCD: Caught exception Failed to Record the Disc."));
    EXPECT_TRUE(images().empty());
    Java_com_quorin_dicomdir_NativeBurner_deleteBurner(env(), nullptr, burner);
    // However a burn fails, the error goes to Java as an exception; boxes are kept for fatal
    // failures.
    EXPECT_TRUE(gBoxes.empty());
}

} // namespace
