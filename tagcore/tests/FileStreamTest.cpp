/*
 * Runs file streams and their locks against real files in a temporary directory that the fixture
 * makes for each test. Lock conflicts come from two sides: streams of this process meet in a table
 * that LockCount reads by file identity, while a forked child with a record lock plays the foreign
 * process. The other tests compare what is read, written and sought with known content, several of
 * them over a range of buffer sizes. A refusal shows as a 0 result with the reason in errno, so
 * errno must be looked at before another call can change it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/FileStream.h"
#include "tagcore/io/LFInputStream.h"
#include "tagcore/io/LFStream.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system time from distorting the measured waits.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class FileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/qn-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // The stream's destructor flushes and closes the file before the caller resumes, so the
    // content is complete when a test opens the returned path.
    std::string MakeFile(const std::string& name, const std::string& content) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << content;
        return Path(name);
    }
    // Opens the file afresh with the standard library, so it sees what has reached the system and
    // not what still sits in another stream's buffer.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
};

// The term i / 251 breaks the 256-byte period that i * 131 alone would have: byte 0 is 0, but byte
// 256 is (33536 + 1) & 0xFF = 1. A read that is off by a whole 256 or 4096 bytes therefore gives
// different data.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

// A process that takes a whole-file lock of its own on the path (a classic record lock, which conflicts
// with ours) and holds it until told to let go.
class OtherProcessLock {
public:
    // Returns once the child has answered 'y' or 'n', so Holding() is settled from then on. If the
    // pipes or the fork fail, it stays false.
    OtherProcessLock(const std::string& path, bool exclusive) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        itsPid = fork();
        // A record lock belongs to the process that sets it and is not inherited through fork, so
        // the child has to open and lock the file itself.
        if (itsPid == 0) {
            // With its own copy of the write end open, the child would never see end of file in
            // the read below if the parent went away.
            close(toChild[1]);
            close(toParent[0]);
            // A write lock needs a descriptor open for writing and a read lock one open for
            // reading.
            int fd = open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
            // l_start and l_len stay 0; a length of 0 reaches to the end of the file, however
            // large it grows.
            struct flock lock = {};
            lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            // F_SETLK gives up at once on a conflict. A waiting request would leave the parent
            // blocked in its own read.
            char ok = (fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
            if (write(toParent[1], &ok, 1) != 1)
                _exit(2);
            char c;
            if (read(toChild[0], &c, 1) < 0)
                _exit(3);
            // _exit skips the static destructors and output buffers copied from the test program;
            // the end of the process drops the lock.
            _exit(0);
        }
        close(toChild[0]);
        // Once this copy is closed, a child that dies without answering makes the read below
        // return 0 instead of blocking forever.
        close(toParent[1]);
        itsRelease = toChild[1];
        char ok = 'n';
        if (read(toParent[0], &ok, 1) == 1)
            itsHolding = ok == 'y';
        close(toParent[0]);
    }
    ~OtherProcessLock() { Release(); }
    bool Holding() const { return itsHolding; }
    // Can be called repeatedly: itsPid becomes -1 the first time, so the destructor does nothing
    // after an explicit release.
    void Release() {
        if (itsPid <= 0)
            return;
        char c = 'x';
        // A failed write does no harm, as closing the pipe next also ends the child's read.
        if (write(itsRelease, &c, 1) != 1) {
        }
        close(itsRelease);
        int status = 0;
        // When this returns the child has ended and its lock is gone, so a caller may count on the
        // file being free of it.
        waitpid(itsPid, &status, 0);
        itsPid = -1;
    }

private:
    // Above zero only between a successful fork and Release().
    pid_t itsPid = -1;
    int itsRelease = -1;
    // The child's answer from construction; Release() does not reset it.
    bool itsHolding = false;
};

LFStreamFileID IdOf(const LFStream& stream) {
    LFStreamFileID id;
    // EXPECT because ASSERT compiles only in functions that return void.
    EXPECT_EQ(stream.GetFileID(id), 1);
    return id;
}

TEST_F(FileFolder, LockStateErrorsAndSharedCounting) {
    std::string path = MakeFile("a.bin", "abc");

    LFStream closed;
    errno = 0;
    EXPECT_EQ(closed.Lock(1, LFStream::Shared), 0);
    EXPECT_EQ(errno, 9);
    EXPECT_EQ(closed.LockNB(LFStream::Exclusive), 0);
    EXPECT_EQ(errno, 9);
    EXPECT_EQ(closed.Unlock(), 0);

    LFStream first(path.c_str(), std::ios::in | std::ios::binary);
    LFStream second(path.c_str(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(first.is_open());
    EXPECT_EQ(first.Unlock(), 0); // not locked: nothing to release
    ASSERT_EQ(first.LockShared(), 1);
    // A stream that already holds a lock gets no second one, so a single Unlock() is enough later
    // on.
    EXPECT_EQ(first.LockShared(), 0);
    EXPECT_EQ(errno, 36);
    ASSERT_EQ(second.Lock(1, LFStream::Shared), 1);
    int shared = 0;
    // LockCount returns the number of holders and sets the flag to 1 for shared locks, 0 for an
    // exclusive one.
    EXPECT_EQ(LFStream::LockCount(IdOf(first), &shared), 2);
    EXPECT_EQ(shared, 1);
    // An exclusive request of a third stream is refused while both share it.
    LFStream third(path.c_str(), 0x01 | 0x02 | 0x80, LFStream::ShareDenyNone);
    ASSERT_TRUE(third.is_open());
    EXPECT_EQ(third.LockNB(LFStream::Exclusive), 0);
    EXPECT_EQ(errno, 36);
    // The count falls from 2 to 1 to 0 as both readers leave. The third stream then gets its
    // exclusive lock and counts as one holder.
    EXPECT_EQ(first.Unlock(), 1);
    EXPECT_EQ(LFStream::LockCount(IdOf(first)), 1);
    second.close(); // closing unlocks
    EXPECT_EQ(LFStream::LockCount(IdOf(first)), 0);
    EXPECT_EQ(third.LockNB(LFStream::Exclusive), 1);
    EXPECT_EQ(LFStream::LockCount(IdOf(third), &shared), 1);
    EXPECT_EQ(shared, 0);
}

TEST_F(FileFolder, InProcessExclusiveLockWaitsOrTimesOut) {
    std::string path = MakeFile("b.bin", "abc");
    // An exclusive lock needs a file open for writing.
    LFStream readOnly(path.c_str(), std::ios::in | std::ios::binary);
    // Nobody holds a lock yet, so the refusal can only come from the open mode.
    EXPECT_EQ(readOnly.LockNB(LFStream::Exclusive), 0);
    EXPECT_EQ(errno, EBADF);
    LFStream holder(path.c_str(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_EQ(holder.LockExclusive(), 1);

    // A bounded wait of 2 seconds runs out after 3 whole seconds of the clock at most.
    LFStream waiter(path.c_str(), std::ios::in | std::ios::out | std::ios::binary);
    Clock::time_point start = Clock::now();
    errno = 0;
    EXPECT_EQ(waiter.Lock(2, LFStream::Shared), 0);
    EXPECT_EQ(errno, 36);
    double waited = SecondsSince(start);
    // The lower bound allows for clock granularity, the upper one for a slow scheduler on top of
    // the 3 seconds.
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 4.5);

    // Without a limit the request is granted once the holder lets go.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        holder.Unlock();
    });
    start = Clock::now();
    EXPECT_EQ(waiter.Lock(0, LFStream::Exclusive), 1);
    // The releaser may start its 1.5 seconds of sleep shortly before the start time is taken,
    // hence the slightly lower bound.
    EXPECT_GE(SecondsSince(start), 1.4);
    // The thread uses holder by reference, and destroying a thread that was not joined would end
    // the program.
    releaser.join();
    EXPECT_EQ(waiter.IsLocked(), 1);
}

TEST_F(FileFolder, LockHeldByAnotherProcess) {
    std::string path = MakeFile("c.bin", "abcdef");
    OtherProcessLock other(path, true);
    ASSERT_TRUE(other.Holding());

    LFStream stream(path.c_str(), std::ios::in | std::ios::binary);
    errno = 0;
    EXPECT_EQ(stream.LockNB(LFStream::Shared), 0);
    // An immediate refusal caused by another process gives 13, whereas the timed wait below ends
    // with 36, as it does for a conflict inside this process.
    EXPECT_EQ(errno, 13);
    EXPECT_EQ(LFStream::LockCount(IdOf(stream)), 0); // the table forgets a refused request

    Clock::time_point start = Clock::now();
    EXPECT_EQ(stream.Lock(2, LFStream::Shared), 0);
    EXPECT_EQ(errno, 36);
    double waited = SecondsSince(start);
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 4.5);
    EXPECT_EQ(LFStream::LockCount(IdOf(stream)), 0);

    // Tried again every second: granted at the first attempt after the other process lets go.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        other.Release();
    });
    start = Clock::now();
    // Attempts fall near 0, 1 and 2 seconds and the lock goes away at about 1.2, so the grant is
    // due near 2. The limit of 10 is far enough off not to interfere.
    EXPECT_EQ(stream.Lock(10, LFStream::Shared), 1);
    waited = SecondsSince(start);
    releaser.join();
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 3.5);
}

TEST_F(FileFolder, OurExclusiveLockKeepsAnotherProcessOut) {
    std::string path = MakeFile("d.bin", "abcdef");
    LFStream stream(path.c_str(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_EQ(stream.LockExclusive(), 1);
    {
        OtherProcessLock other(path, false);
        // Even a shared request is refused. The child is still waiting for its release byte; the
        // destructor at the closing brace ends it.
        EXPECT_FALSE(other.Holding());
    }
    ASSERT_EQ(stream.Unlock(), 1);
    OtherProcessLock other(path, false);
    // The same request now succeeds, which shows that the lock and not the open caused the earlier
    // refusal.
    EXPECT_TRUE(other.Holding());
}

// Reads and seeks through every buffer size agree with the file's bytes.
TEST_F(FileFolder, LFInputStreamReadsSkipsAndSeeksWithAnyBuffer) {
    const std::string content = Pattern(20000);
    std::string path = MakeFile("e.bin", content);
    // Sizes 1 and 7 are smaller than most of the pieces read below, while 65536 has room for the
    // whole file.
    for (unsigned bufferSize : {0u, 1u, 7u, 4096u, 65536u}) {
        SCOPED_TRACE(bufferSize);
        LFInputStream in(path.c_str(), 0x01 | 0x80, LFStream::ShareDenyNone, bufferSize);
        ASSERT_TRUE(in.is_open());
        EXPECT_EQ(in.CanSeek(), 1);
        // Length() stays at -1 even though the remaining length is known.
        EXPECT_EQ(in.Length(), -1);
        EXPECT_EQ(in.GetRemainingLength(), 20000);
        std::vector<unsigned char> got(20000);
        std::string seen;
        // The pieces add up to 13104 bytes. The third runs from offset 4 to 4104 and so crosses
        // the 4096 border; the fourth is longer than two such buffers.
        for (unsigned piece : {1u, 3u, 4100u, 9000u}) {
            unsigned n = in.Read(got.data(), piece);
            ASSERT_EQ(n, piece);
            seen.append(reinterpret_cast<const char*>(got.data()), n);
        }
        EXPECT_EQ(seen, content.substr(0, seen.size()));
        EXPECT_EQ(in.GetStreamPosition(), seen.size());
        // Moves from 13104 to 13204, so the next five bytes show whether data already buffered was
        // counted correctly.
        EXPECT_EQ(in.Skip(100), 100u);
        ASSERT_EQ(in.Read(got.data(), 5), 5u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 5), content.substr(seen.size() + 100, 5));
        in.Seek(10);
        EXPECT_EQ(in.GetStreamPosition(), 10u);
        ASSERT_EQ(in.Read(got.data(), 3), 3u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 3), content.substr(10, 3));
        // The end: a short read, then nothing, then the stream seeks again.
        in.Seek(19990);
        EXPECT_EQ(in.Read(got.data(), 100), 10u);
        EXPECT_EQ(in.Read(got.data(), 100), 0u);
        in.Seek(0);
        ASSERT_EQ(in.Read(got.data(), 2), 2u);
        // content[1] is 131, which is negative where char is signed; without the cast the
        // comparison would fail there.
        EXPECT_EQ(got[1], static_cast<unsigned char>(content[1]));
    }
}

TEST_F(FileFolder, LFInputStreamSeeksBeyondTwoGigabytesInTwoMoves) {
    std::string path = Path("sparse.bin");
    {
        int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_GE(fd, 0);
        // 3221225472 is beyond a signed 32-bit offset but still fits the unsigned argument of
        // Seek. Without LL the multiplication would overflow int.
        const off_t at = 3LL * 1024 * 1024 * 1024;
        // One byte written far out leaves a hole before it, so on file systems with sparse files
        // hardly any space is used.
        ASSERT_EQ(pwrite(fd, "Q", 1, at), 1);
        close(fd);
    }
    LFInputStream in(path.c_str(), std::ios::in | std::ios::binary);
    in.Seek(3u * 1024 * 1024 * 1024);
    EXPECT_EQ(in.GetStreamPosition(), 3u * 1024 * 1024 * 1024);
    unsigned char c = 0;
    ASSERT_EQ(in.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'Q');
}

TEST_F(FileFolder, LFInputStreamOnAMissingFileFailsWithTheSystemError) {
    LFInputStream in(Path("missing").c_str(), std::ios::in | std::ios::binary);
    // The constructor does not throw; the failed open surfaces in the first Read, with ENOENT kept
    // as the system error.
    EXPECT_FALSE(in.is_open());
    unsigned char buffer[4];
    try {
        in.Read(buffer, 4);
        FAIL() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(), "LFInputStream::read(): I/O error in fstream::read");
        EXPECT_EQ(e.GetResultCode(), TCSystemCallFailed);
        EXPECT_EQ(e.GetSystemErrorCode(), ENOENT);
    }
}

// Writing, moving back and reading again through one buffer: the bytes land where they were written.
TEST_F(FileFolder, LFStreamMixesWritesSeeksAndReads) {
    std::string path = Path("mixed.bin");
    for (unsigned bufferSize : {0u, 5u, 4096u}) {
        SCOPED_TRACE(bufferSize);
        // trunc empties the file, so each buffer size starts from nothing on the same path.
        LFStream s(path.c_str(), std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary, 0x40, bufferSize);
        ASSERT_TRUE(s.is_open());
        s.write("0123456789", 10);
        s.seekp(3);
        s.write("abc", 3);
        // Standard file streams need a seek or a flush between writing and reading.
        s.seekg(0);
        char got[11] = {};
        s.read(got, 10);
        EXPECT_EQ(std::string(got, 10), "012abc6789");
        // The put position goes behind the ten bytes, so XY makes the size 12 and overwrites
        // nothing.
        s.seekp(0, std::ios::end);
        s.write("XY", 2);
        EXPECT_EQ(s.FileSize(), 12);
        ASSERT_EQ(s.LockExclusive(), 1);
        EXPECT_EQ(s.Unlock(), 1); // unlocking writes what is pending
        EXPECT_EQ(Read(path), "012abc6789XY");
        s.close();
    }
}

TEST_F(FileFolder, FileStreamWritesAndReadsButNeverSeeks) {
    std::string path = Path("plain.bin");
    {
        FileStream out(path.c_str(), 0x02 | 0x80, 0x40);
        const unsigned char data[] = {1, 2, 3, 4, 5};
        // A write of zero bytes is accepted and adds nothing: the file ends up with five bytes.
        out.Write(data, 0);
        out.Write(data, 5);
        out.Flush();
        EXPECT_EQ(out.CanSeek(), 0);
        // Each call throws, so each needs a try block of its own; the loop supplies it.
        for (auto call : {0, 1}) {
            try {
                if (call == 0)
                    static_cast<OutputStream&>(out).Seek(1);
                else
                    (void)static_cast<OutputStream&>(out).GetStreamPosition();
                FAIL() << "no exception";
            } catch (const StreamIOException& e) {
                EXPECT_EQ(e.GetResultCode(), TCUnsupportedOperation);
                EXPECT_STREQ(e.GetMessageA().data(), call == 0 ? "FileStream does not support Seek(size_t)"
                                                       : "FileStream does not support GetStreamPosition()");
            }
        }
        out.Close();
    }
    FileStream in(path.c_str(), 0x01 | 0x80, 0x40);
    unsigned char got[10] = {};
    EXPECT_EQ(in.Read(got, 10), 5u);
    EXPECT_EQ(got[4], 5);
    EXPECT_EQ(in.Read(got, 10), 0u);
}

} // namespace
