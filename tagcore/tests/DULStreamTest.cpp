/*
 * Checks the byte-stream classes of the network layer, first over memory and then over loopback
 * connections. The memory transport exercises what the base class builds on a plain Read and
 * Write: skipping, big-endian fields and default answers. The socket tests hold both ends of a
 * connection in one thread, so a test sends or closes at the far end before it reads at the near
 * one, except where the time-out itself is wanted. Failures are checked by result code and message
 * text. The remaining tests cover buffer ownership, the factory's null result and two adapters
 * that share one socket.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/SocketDULStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/SocketInputStream.h"
#include "tagcore/network/SocketOutputStream.h"
#include "tagcore/tests/ErrorLogCapture.h"
#include "tagcore/tests/NetworkTestSupport.h"

namespace {

using namespace network_test;

// A transport over bytes in memory that records the size of every read and every write.
class MemoryTransport : public DULStream {
public:
    explicit MemoryTransport(std::vector<unsigned char> input) : itsInput(std::move(input)) {}

    size_t Read(unsigned char* buffer, size_t size) override {
        itsReadSizes.push_back(size);
        // Once the position reaches the end, n is 0, and that zero is how a caller learns that the
        // input is used up.
        const size_t n = std::min(size, itsInput.size() - itsPosition);
        std::memcpy(buffer, itsInput.data() + itsPosition, n);
        itsPosition += n;
        return n;
    }
    // The transport owns the buffer it is given, so it must delete it. The content is not
    // recorded: itsOutput shows only writes made through the other overload.
    void Write(IOBuffer* buffer) override { delete buffer; }
    void Write(const unsigned char* data, size_t size) override { itsOutput.insert(itsOutput.end(), data, data + size); }
    void Close() override {}

    std::vector<unsigned char> itsInput;
    size_t itsPosition = 0;
    std::vector<size_t> itsReadSizes;
    std::vector<unsigned char> itsOutput;
};

TEST(DULStream, SkipReadsInPiecesOf2048UntilDoneOrEndOfFile) {
    MemoryTransport transport(std::vector<unsigned char>(6000));
    EXPECT_EQ(transport.Skip(5000), 5000u);
    // 5000 = 2048 + 2048 + 904: the last request is cut to what remains, so bytes behind the
    // skipped range stay unread.
    EXPECT_EQ(transport.itsReadSizes, (std::vector<size_t>{2048, 2048, 904}));
    transport.itsReadSizes.clear();
    EXPECT_EQ(transport.Skip(5000), 1000u); // the end of the input stops it
    // The first request yields the last 1000 bytes and the second yields none. A short read alone
    // does not stop Skip; a read of nothing does.
    EXPECT_EQ(transport.itsReadSizes, (std::vector<size_t>{2048, 2048}));
}

TEST(DULStream, FieldsTravelBigEndian) {
    // In order: 0x0068 = 104 in two bytes, 0x00000401 = 1025 in four, then 0x7F, which leaves 0x12
    // alone for the short read.
    MemoryTransport transport({0x00, 0x68, 0x00, 0x00, 0x04, 0x01, 0x7F, 0x12});
    unsigned short shortValue = 0;
    unsigned int intValue = 0;
    unsigned char byteValue = 0;
    EXPECT_EQ(transport.DULRead(shortValue), 2u);
    EXPECT_EQ(shortValue, 104);
    EXPECT_EQ(transport.DULRead(intValue), 4u);
    EXPECT_EQ(intValue, 1025u);
    EXPECT_EQ(transport.DULRead(byteValue), 1u);
    EXPECT_EQ(byteValue, 0x7F);
    // A short read leaves the bytes as they came.
    intValue = 0;
    // Only one of four bytes is left, so no byte order is applied. Zeroing the value first makes
    // the other three bytes known; the result 0x12 assumes a little-endian host.
    EXPECT_EQ(transport.DULRead(intValue), 1u);
    EXPECT_EQ(intValue, 0x12u);

    // The argument type picks the overload and so the width: four bytes here, then two and one
    // through the casts.
    transport.DULWrite(1025u);
    transport.DULWrite(static_cast<unsigned short>(0x0102));
    transport.DULWrite(static_cast<unsigned char>(0xFE));
    EXPECT_EQ(transport.itsOutput, (std::vector<unsigned char>{0, 0, 4, 1, 1, 2, 0xFE}));
}

TEST(DULStream, BaseAnswersOfATransportWithoutExtras) {
    MemoryTransport transport({});
    EXPECT_EQ(transport.GetPreferredInputBlockSize(), 0xFFFFFFFFu);
    EXPECT_EQ(transport.GetMaximumOutputBlockSize(), 0xFFFFFFFFu);
    // 0 means that the time-out was not taken; the socket stream answers 1 to the same call.
    EXPECT_EQ(transport.SetTimeout(5), 0);
    EXPECT_EQ(transport.BytesAvailable(), -1);
    EXPECT_EQ(transport.GetPeerName(), "");
    EXPECT_EQ(transport.InputConnected(), 1);
    // The block sizes do not depend on a connection, so a stream that was never opened can be
    // asked.
    SocketDULStream stream;
    EXPECT_EQ(stream.GetPreferredInputBlockSize(), 32768u);
    EXPECT_EQ(stream.GetMaximumOutputBlockSize(), 32768u);
}

// Both ends of one connection. The loopback is declared first because the constructor needs its
// port to connect, and it is destroyed last.
struct StreamPair {
    Loopback loopback;
    std::unique_ptr<DULStream> stream;
    int peer = -1;

    StreamPair() {
        stream.reset(SocketDULStreamFactory::GetInstance().GetConnectedDULStream("127.0.0.1", loopback.PortText().c_str()));
        // A fatal assertion cannot be used in a constructor, so each test checks the stream again
        // before it uses it.
        EXPECT_TRUE(stream);
        peer = loopback.AcceptOne();
    }
    // A test that closes the peer itself must set it to -1, or the descriptor would be closed
    // twice.
    ~StreamPair() {
        if (peer >= 0)
            close(peer);
    }
};

TEST(SocketDULStream, CarriesBytesBothWaysAndReportsThePeersEndAsAShortRead) {
    StreamPair pair;
    ASSERT_TRUE(pair.stream);
    EXPECT_TRUE(pair.stream->InputConnected());
    EXPECT_EQ(pair.stream->GetPeerIPAddress(), "127.0.0.1");
    EXPECT_EQ(pair.stream->GetPeerPort(), pair.loopback.PortText());
    EXPECT_EQ(pair.stream->SetTimeout(9), 1);
    EXPECT_EQ(pair.stream->GetTimeout(), 9);

    // More than two blocks of 32768 bytes. The pattern repeats every 253 bytes, which does not
    // divide a block, so a lost or doubled block would shift it and show.
    std::vector<unsigned char> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i % 253);
    pair.stream->Write(bytes.data(), bytes.size());
    auto* buffer = new IOBuffer(100);
    buffer->CopyIn(reinterpret_cast<const unsigned char*>("tail"), 4);
    pair.stream->Write(buffer);
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(ReadExactly(pair.peer, bytes.size()), bytes);

    std::vector<unsigned char> sixty(60, 0x5A);
    ASSERT_EQ(send(pair.peer, sixty.data(), sixty.size(), 0), 60);
    // Closing before the read lets Read return the 60 bytes that came; with the peer open it would
    // wait for the other 40.
    close(pair.peer);
    pair.peer = -1;
    unsigned char in[100];
    EXPECT_EQ(pair.stream->Read(in, 100), 60u);
    EXPECT_EQ(std::vector<unsigned char>(in, in + 60), sixty);
    EXPECT_EQ(pair.stream->Read(in, 100), 0u);
    EXPECT_FALSE(pair.stream->InputConnected());
}

TEST(SocketDULStream, WritingToAResetPeerThrowsEndOfFile) {
    StreamPair pair;
    ASSERT_TRUE(pair.stream);
    ResetAndClose(pair.peer);
    pair.peer = -1;
    // The reset must have arrived before the write, or the local system could still accept the
    // bytes and no error would show.
    WaitForHangUp(static_cast<SocketDULStream&>(*pair.stream).GetSocket().GetConnectionSocket());
    const unsigned char bytes[16] = {};
    try {
        pair.stream->Write(bytes, sizeof bytes);
        FAIL() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.why(), "SocketDULStream::Write(uchat_t*, size_t): EOF on output while sending");
        EXPECT_EQ(e.GetResultCode(), TCEndOfFile);
    }
}

TEST(SocketDULStream, ReadOfASilentPeerThrowsTheTimeOut) {
    StreamPair pair;
    ASSERT_TRUE(pair.stream);
    // Keeps the test short. The peer stays open and silent, so the read can end neither with data
    // nor with end of file.
    pair.stream->SetTimeout(1);
    unsigned char in[4];
    try {
        pair.stream->Read(in, sizeof in);
        FAIL() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.why(), "SocketDULStream::Read(uchat_t*, size_t): Transport operation timed out.");
        EXPECT_EQ(e.GetResultCode(), TCTransportTimedOut);
    }
}

// Tells when the transport has deleted it.
class WatchedBuffer : public IOBuffer {
public:
    // The flag is held by reference and must outlive the buffer, since the destructor writes to
    // it.
    WatchedBuffer(bool& deleted) : IOBuffer(64), itsDeleted(deleted) {}
    ~WatchedBuffer() override { itsDeleted = true; }

private:
    bool& itsDeleted;
};

TEST(SocketDULStream, WriteOfABufferDeletesItAlsoWhenSendingFails) {
    SocketDULStream stream; // never opened
    bool deleted = false;
    auto* buffer = new WatchedBuffer(deleted);
    buffer->CopyIn(reinterpret_cast<const unsigned char*>("abc"), 3);
    try {
        stream.Write(buffer);
        FAIL() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.why(), "SocketDULStream::Write(IOBuffer* theBuffer): while sending: Transport not connected.");
        EXPECT_EQ(e.GetResultCode(), TCTransportNotConnected);
    }
    // Write owns the buffer even when it throws, so a caller must not delete it in its handler.
    EXPECT_TRUE(deleted);
    EXPECT_THROW(stream.BytesAvailable(), StreamIOException);
}

TEST(SocketDULStreamFactory, ClosedPortGivesNullAndOneErrorLogEntry) {
    const std::string port = ClosedPortText();
    // Made just before the attempt, so that the single entry counted below comes from the factory.
    ErrorLogCapture log;
    DULStream* stream = SocketDULStreamFactory::GetInstance().GetConnectedDULStream("127.0.0.1", port.c_str());
    EXPECT_EQ(stream, nullptr);
    const std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string& entry = entries[0];
    EXPECT_NE(entry.find("SocketDULStreamFactory::GetConnectedDULStream(127.0.0.1, " + port + "): caught exception: "),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("Host down, network down, or connection refused; try Again. (5)"), std::string::npos) << entry;
    EXPECT_NE(entry.find("SocketDULStream::Open(const RWCString& theIPAddress, const RWCString& thePort) failed: "),
              std::string::npos)
        << entry;
}

TEST(SocketStreams, AdaptASocketToTheGeneralStreams) {
    Loopback loopback;
    Socket socket;
    ASSERT_EQ(socket.Open("127.0.0.1", loopback.PortText().c_str()), 1);
    const int peer = loopback.AcceptOne();
    // Both adapters work on the same Socket, so what one does to the connection the other sees.
    SocketOutputStream out(socket);
    SocketInputStream in(socket);

    std::vector<unsigned char> bytes(5000, 0xA5);
    out.Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    out.Flush();
    EXPECT_EQ(ReadExactly(peer, bytes.size()), bytes);

    ASSERT_EQ(send(peer, "0123456789", 10, 0), 10);
    close(peer);
    unsigned char buffer[20];
    EXPECT_EQ(in.Read(buffer, 20), 10u);
    EXPECT_EQ(in.Read(buffer, 20), 0u); // remembered end of file: the socket is not asked again
    // Reset clears the remembered end, so the next read does reach the socket and fails, as the
    // connection is gone.
    in.Reset();
    try {
        in.Read(buffer, 20);
        FAIL() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.why(), "SocketInputStream::Read(uchar_t*, size_t): Socket IO Error");
        EXPECT_EQ(e.GetResultCode(), TCTransportNotConnected);
    }
    out.Close();
    EXPECT_FALSE(socket.Connected());
    try {
        out.Write(bytes.data(), 1);
        FAIL() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.why(), "SocketOutputStream::Write(uchar_t*, size_t): Socket IO Error");
        EXPECT_EQ(e.GetResultCode(), TCTransportNotConnected);
    }
}

} // namespace
