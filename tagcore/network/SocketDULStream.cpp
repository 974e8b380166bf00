/*
 * Carries a transport stream over one owned socket and turns the socket's failures into
 * StreamIOExceptions. Input passes through a read-ahead buffer, so bytes can still be waiting here
 * after the socket itself has been drained; reads and the available count take both places into
 * account. Output has no buffer here and goes to the socket directly. Opening and closing empty
 * the read-ahead buffer, which keeps one connection's bytes apart from the next one's.
 */
#include "tagcore/network/SocketDULStream.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {

// One socket request asks for the rest, capped at what an int can count.
int Request(size_t left) { return left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left); }

// The codes are taken from the socket at this moment, so callers throw before they use the socket
// again; a further operation could replace them.
[[noreturn]] void Throw(const char* prefix, const RWCString& reason, const Socket& socket) {
    const RWCString message = RWCString(prefix) + reason;
    throw StreamIOException(message.data(), socket.GetResultCode(), socket.GetSystemErrorCode());
}

} // namespace

SocketDULStream::SocketDULStream(unsigned int preferredInputBlockSize, unsigned int maximumOutputBlockSize)
    : DULStream(preferredInputBlockSize, maximumOutputBlockSize), itsInput(preferredInputBlockSize) {}

SocketDULStream::~SocketDULStream() {
    // An exception leaving a destructor would end the process through std::terminate, so one from
    // closing is swallowed.
    try {
        itsSocket.Close();
    } catch (...) {
    }
}

void SocketDULStream::Open(const RWCString& host, const RWCString& port) {
    // Bytes left from an earlier connection must not be served as the new peer's input.
    itsInput.Clear();
    if (itsSocket.Open(host, port) == 1 && itsSocket.InputConnected() && itsSocket.OutputConnected())
        return;
    Throw("SocketDULStream::Open(const RWCString& theIPAddress, const RWCString& thePort) failed: ",
          TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
}

size_t SocketDULStream::Read(unsigned char* buffer, size_t size) {
    if (size == 0)
        return 0;
    // After the peer's end of input every further read is short, while output may go on.
    if (itsInput.Buffered() == 0 && !itsSocket.InputConnected() && itsSocket.Connected())
        return 0;
    // Passed on with every read so that a changed preferred size takes effect; bytes already
    // buffered are kept.
    itsInput.SetCapacity(GetPreferredInputBlockSize());
    bool failed = false;
    const size_t got = itsInput.Read(itsSocket, buffer, size, failed);
    // A short count without failed means the peer's input has ended, and it is returned as it is.
    if (failed)
        Throw("SocketDULStream::Read(uchat_t*, size_t): ", TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
    return got;
}

void SocketDULStream::Write(const unsigned char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        // SendBinary counts in int, so a large block takes several turns: 3,000,000,000 bytes are
        // requested as 2,147,483,647 first and, if all of those went, 852,516,353 next.
        const int n = itsSocket.SendBinary(data + sent, Request(size - sent));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        // A count of 0 lands here like -1, so the loop cannot spin without progress. End of file
        // gets its own wording, but the exception still carries the socket's codes.
        if (itsSocket.GetResultCode() == TCEndOfFile)
            Throw("SocketDULStream::Write(uchat_t*, size_t): ", "EOF on output while sending", itsSocket);
        Throw("SocketDULStream::Write(uchat_t*, size_t): ", TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
    }
}

void SocketDULStream::Write(IOBuffer* buffer) {
    // Ownership passes to this call: the buffer is deleted on return and also when a send throws.
    // Null is accepted and does nothing.
    std::unique_ptr<IOBuffer> owned(buffer);
    if (!owned)
        return;
    owned->SetWriteRequested(1);
    // Recorded before the loop, because the available count shrinks as bytes are sent.
    owned->SetRequestSize(owned->GetBytesAvailable());
    owned->SetResultCode(TCNoError);
    while (owned->GetBytesAvailable() > 0) {
        const int n = itsSocket.SendBinary(owned->GetCopyOutPointer(), Request(owned->GetBytesAvailable()));
        if (n < 1)
            Throw("SocketDULStream::Write(IOBuffer* theBuffer): while sending: ",
                  TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
        // This moves the loop on: the copy-out pointer and the remaining count are asked for anew
        // on each turn.
        owned->SetBytesCopiedOut(static_cast<unsigned int>(n));
    }
}

void SocketDULStream::WriteGather(IOBuffer* const* buffers, size_t count) {
    std::vector<std::unique_ptr<IOBuffer>> owned;
    // With the room reserved first, taking over the raw pointers needs no further allocation and
    // cannot stop halfway, so from here each buffer is deleted whether the sends succeed or throw.
    owned.reserve(count);
    for (size_t i = 0; i < count; ++i)
        owned.emplace_back(buffers[i]);
    std::vector<iovec> pieces;
    pieces.reserve(count);
    for (const auto& buffer : owned) {
        if (!buffer || buffer->GetBytesAvailable() == 0)
            continue;
        buffer->SetWriteRequested(1);
        buffer->SetRequestSize(buffer->GetBytesAvailable());
        buffer->SetResultCode(TCNoError);
        // The piece points into the buffer's own memory, so owned has to outlive the sends. Null
        // and empty buffers add no piece, hence pieces may be shorter than the list.
        pieces.push_back(iovec{buffer->GetCopyOutPointer(), buffer->GetBytesAvailable()});
    }
    // The pieces are handed over in slices an int can count; a PDU is always far below that.
    size_t next = 0;
    while (next < pieces.size()) {
        size_t end = next;
        unsigned long long total = 0;
        // Takes pieces while their sum fits an int. With 1,500,000,000, 500,000,000 and
        // 400,000,000 bytes the first two make 2,000,000,000; the third would exceed 2,147,483,647
        // and starts the next slice.
        while (end < pieces.size() && total + pieces[end].iov_len <= static_cast<unsigned long long>(INT_MAX))
            total += pieces[end++].iov_len;
        if (end == next)
            ++end; // one piece larger than an int: the socket counts it in its own way
        if (itsSocket.SendBinaryVector(pieces.data() + next, static_cast<int>(end - next)) < 0)
            Throw("SocketDULStream::Write(IOBuffer* theBuffer): while sending: ",
                  TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
        next = end;
    }
    // Buffers are marked as sent only after all slices have gone; a throw above leaves them
    // unmarked.
    for (const auto& buffer : owned)
        if (buffer)
            buffer->SetBytesCopiedOut(buffer->GetBytesAvailable());
}

void SocketDULStream::Close() {
    itsSocket.Close();
    itsInput.Clear();
}

int SocketDULStream::GetTimeout() { return itsSocket.GetTimeout(); }

int SocketDULStream::SetTimeout(int seconds) {
    itsSocket.SetTimeout(seconds);
    return 1;
}

int SocketDULStream::BytesAvailable() {
    int count = 0;
    if (!itsSocket.BytesAvailable(count)) {
        // Bytes read ahead are available even when the socket's input has ended.
        if (itsInput.Buffered() != 0)
            return static_cast<int>(std::min<size_t>(itsInput.Buffered(), INT_MAX));
        Throw("SocketDULStream::BytesAvailable(): ", TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
    }
    // Adds what was read ahead to what the kernel holds: 300 buffered and 1,000 in the socket give
    // 1,300. The sum is formed in size_t and capped before it is narrowed to int.
    return static_cast<int>(std::min<size_t>(itsInput.Buffered() + static_cast<size_t>(count), INT_MAX));
}

RWCString SocketDULStream::GetPeerName() { return itsSocket.GetPeerName(); }
RWCString SocketDULStream::GetPeerIPAddress() { return itsSocket.GetPeerIPAddress(); }
RWCString SocketDULStream::GetPeerPort() { return itsSocket.GetPeerPort(); }
int SocketDULStream::InputConnected() { return itsSocket.InputConnected(); }
int SocketDULStream::OutputConnected() { return itsSocket.OutputConnected(); }
