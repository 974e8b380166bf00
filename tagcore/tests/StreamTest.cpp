#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/BoundedInputStream.h"
#include "tagcore/io/BufferingInputStream.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/MemoryOutputStream.h"
#include "tagcore/io/NullInputStream.h"
#include "tagcore/io/NullOutputStream.h"
#include "tagcore/io/TraceInputStream.h"

namespace {

std::vector<unsigned char> Counting(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 1);
    return v;
}

// A non-seekable source over memory that delivers at most `chunk` bytes per Read and counts the calls.
class TrickleStream : public InputStream {
public:
    TrickleStream(const std::vector<unsigned char>& data, unsigned int chunk) : itsData(data), itsChunk(chunk) {}
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        ++reads;
        unsigned int n = count < itsChunk ? count : itsChunk;
        if (n > itsData.size() - itsPos)
            n = static_cast<unsigned int>(itsData.size() - itsPos);
        std::memcpy(buffer, itsData.data() + itsPos, n);
        itsPos += n;
        return n;
    }
    void Close() override { closed = true; }
    int reads = 0;
    bool closed = false;

private:
    std::vector<unsigned char> itsData;
    unsigned int itsChunk;
    size_t itsPos = 0;
};

// A sink whose every write fails.
class FailingOutput : public OutputStream {
public:
    using OutputStream::Write;
    void Write(const unsigned char*, unsigned int) override {
        throw StreamIOException("disk full", TCSystemCallFailed, 28);
    }
    void Flush() override {}
};

class CountingBuffer : public IOBuffer {
public:
    explicit CountingBuffer(unsigned int n, int* deleted) : IOBuffer(n), itsDeleted(deleted) {}
    ~CountingBuffer() override { ++*itsDeleted; }

private:
    int* itsDeleted;
};

void ExpectUnsupported(void (*call)(), const char* message) {
    try {
        call();
        FAIL() << "no exception for " << message;
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(), message);
        EXPECT_EQ(e.GetResultCode(), TCUnsupportedOperation);
        EXPECT_EQ(e.GetSystemErrorCode(), 0);
    }
}

} // namespace

TEST(MemoryStreams, SeekableSkipReportsFullCountAndClampsPosition) {
    auto data = Counting(10);
    MemoryInputStream in(data.data(), 10);
    in.Seek(8);
    EXPECT_EQ(in.Skip(5), 5u);
    EXPECT_EQ(in.GetStreamPosition(), 10u);
    unsigned char b;
    EXPECT_EQ(in.Read(&b, 1), 0u);
    EXPECT_EQ(in.Length(), -1);
    EXPECT_EQ(in.GetRemainingLength(), 0);
}

TEST(MemoryStreams, NonSeekableSkipStopsAtEndOfData) {
    TrickleStream in(Counting(3000), 700);
    EXPECT_EQ(in.Skip(5000), 3000u);
}

TEST(MemoryStreams, OutputRefusesWriteBeyondCapacityAndKeepsEarlierBytes) {
    unsigned char buffer[4] = {0, 0, 0, 0};
    MemoryOutputStream out(buffer, 4);
    const unsigned char abc[3] = {'a', 'b', 'c'};
    out.Write(abc, 3);
    try {
        out.Write(abc, 2);
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(), "MemoryOutputBuffer::Write(): attempt to write beyond buffer end");
        EXPECT_EQ(e.GetResultCode(), TCEndOfFile);
    }
    EXPECT_EQ(std::memcmp(buffer, "abc\0", 4), 0);
    out.Write(abc, 1); // the stream is unchanged: one byte still fits
    EXPECT_EQ(buffer[3], 'a');
}

TEST(NullStreams, OutputCountsBytesAndDeletesBuffers) {
    NullOutputStream out;
    unsigned char data[100] = {};
    out.Write(data, 100);
    int deleted = 0;
    auto* buffer = new CountingBuffer(64, &deleted);
    unsigned char bytes[28] = {};
    buffer->CopyIn(bytes, 28);
    out.Write(buffer);
    EXPECT_EQ(out.GetStreamPosition(), 128u);
    EXPECT_EQ(deleted, 1);
}

TEST(NullStreams, UnsupportedOperationsThrowTheirTexts) {
    ExpectUnsupported([] { NullInputStream().Seek(1); }, "NullInputStream does not support Seek(size_t)");
    ExpectUnsupported([] { NullInputStream().GetStreamPosition(); },
                      "NullInputStream does not support GetStreamPosition()");
    ExpectUnsupported([] { TrickleStream(std::vector<unsigned char>(), 1).Seek(0); },
                      "InputStream does not support Seek(size_t)");
    ExpectUnsupported([] { TrickleStream(std::vector<unsigned char>(), 1).GetStreamPosition(); },
                      "InputStream does not support GetStreamPosition()");
    ExpectUnsupported([] { TrickleStream(std::vector<unsigned char>(), 1).Pushback(nullptr, 0); },
                      "InputStream does not support Pushback(uchar_t*, size_t)");
    ExpectUnsupported([] { NullOutputStream().OutputStream::Seek(0); }, "OutputStream does not support Seek(size_t)");
    ExpectUnsupported([] { MemoryOutputStream(nullptr, 0).GetStreamPosition(); },
                      "OutputStream does not support GetStreamPosition()");
    ExpectUnsupported(
        [] {
            NullInputStream src;
            BufferingInputStream(src).Seek(0);
        },
        "BufferingInputStream does not support Seek(size_t)");
}

TEST(OutputStreamBase, BufferIsDeletedWhenTheWriteThrows) {
    FailingOutput out;
    int deleted = 0;
    auto* buffer = new CountingBuffer(8, &deleted);
    unsigned char bytes[5] = {1, 2, 3, 4, 5};
    buffer->CopyIn(bytes, 5);
    EXPECT_THROW(out.Write(buffer), StreamIOException);
    EXPECT_EQ(deleted, 1);
}

TEST(BoundedStream, DeliversExactlyTheLimitHoweverReadsAreSplit) {
    auto data = Counting(100);
    for (unsigned int piece : {1u, 3u, 7u, 64u}) {
        MemoryInputStream source(data.data(), 100);
        BoundedInputStream bounded(source, 10);
        std::vector<unsigned char> got;
        unsigned char buf[64];
        for (unsigned int n; (n = bounded.Read(buf, piece)) > 0;)
            got.insert(got.end(), buf, buf + n);
        EXPECT_EQ(got, std::vector<unsigned char>(data.begin(), data.begin() + 10)) << "piece " << piece;
        EXPECT_EQ(source.GetStreamPosition(), 10u);
        EXPECT_EQ(bounded.Skip(5), 0u);
    }
    TrickleStream source(data, 100);
    BoundedInputStream zero(source, 0);
    unsigned char b;
    EXPECT_EQ(zero.Read(&b, 1), 0u);
    EXPECT_EQ(source.reads, 0);
    zero.Close();
    EXPECT_TRUE(source.closed);
}

TEST(BoundedStream, RemainingLengthIsWhatTheSourceCanDeliverNeverTheClaim) {
    // The bound comes from the data (a sequence or item length); readers allocate by the remaining length,
    // so over a source that cannot tell its size (a network message) it must stay unknown.
    auto data = Counting(100);
    MemoryInputStream memory(data.data(), 100);
    EXPECT_EQ(BoundedInputStream(memory, 10).GetRemainingLength(), 10);
    EXPECT_EQ(BoundedInputStream(memory, 0xDEDEDEDEu).GetRemainingLength(), 100);
    TrickleStream unknown(data, 100);
    ASSERT_EQ(unknown.GetRemainingLength(), -1);
    EXPECT_EQ(BoundedInputStream(unknown, 0xDEDEDEDEu).GetRemainingLength(), -1);
    BoundedInputStream ended(unknown, 2);
    unsigned char b[2];
    ASSERT_EQ(ended.Read(b, 2), 2u);
    EXPECT_EQ(ended.GetRemainingLength(), 0);
}

TEST(BufferingStream, RecordsReadsInFixedBuffersAndReplaysThemInOrder) {
    auto data = Counting(10000);
    MemoryInputStream source(data.data(), 10000);
    BufferingInputStream buffering(source);
    std::vector<unsigned char> first(10000);
    EXPECT_EQ(buffering.Read(first.data(), 10000), 10000u);
    EXPECT_EQ(buffering.GetBufferedBytesAvailable(), 10000u);
    BufferingInputStream copy(buffering);
    std::vector<unsigned char> replay(20000);
    EXPECT_EQ(buffering.ReadBufferedData(replay.data(), 20000), 10000u);
    replay.resize(10000);
    EXPECT_EQ(replay, data);
    EXPECT_EQ(buffering.GetBufferedBytesAvailable(), 0u);
    // The copy holds its own recording.
    std::vector<unsigned char> fromCopy(10000);
    EXPECT_EQ(copy.ReadBufferedData(fromCopy.data(), 10000), 10000u);
    EXPECT_EQ(fromCopy, data);
}

TEST(BufferingStream, SkippedBytesAreReplayedLikeReadBytes) {
    auto data = Counting(20000);
    TrickleStream source(data, 5000);
    BufferingInputStream buffering(source);
    unsigned char head[100];
    EXPECT_EQ(buffering.Read(head, 100), 100u);
    EXPECT_EQ(buffering.Skip(19000), 19000u);
    EXPECT_EQ(buffering.Skip(5000), 900u);
    EXPECT_EQ(buffering.SkipBufferedData(50), 50u);
    std::vector<unsigned char> rest(30000);
    EXPECT_EQ(buffering.ReadBufferedData(rest.data(), 30000), 19950u);
    rest.resize(19950);
    EXPECT_EQ(rest, std::vector<unsigned char>(data.begin() + 50, data.end()));
}

TEST(TraceStream, EchoesEachByteAndKeepsTheMostRecentBytes) {
    const unsigned char bytes[5] = {0x10, 0x20, 0xAB, 0x01, 0xFF};
    MemoryInputStream source(bytes, 5);
    std::ostringstream echo;
    TraceInputStream trace(source, 2, &echo);
    unsigned char buf[5];
    EXPECT_EQ(trace.Read(buf, 2), 2u);
    EXPECT_EQ(echo.str(), "0 (0x0): 0x10 (16)1 (0x1): 0x20 (32)");
    EXPECT_EQ(trace.Read(buf, 3), 3u);
    std::ostringstream history;
    trace.printHistory(history);
    EXPECT_EQ(history.str(), "2 (0x2): 0xab (171)3 (0x3): 0x1 (1)4 (0x4): 0xff (255)");
    trace.Seek(1);
    std::ostringstream empty;
    trace.printHistory(empty);
    EXPECT_EQ(empty.str(), "");
    EXPECT_EQ(source.GetStreamPosition(), 1u);
}
