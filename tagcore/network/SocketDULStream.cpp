#include "tagcore/network/SocketDULStream.h"

#include <climits>
#include <memory>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {

// One socket request asks for the rest, capped at what an int can count.
int Request(size_t left) { return left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left); }

[[noreturn]] void Throw(const char* prefix, const RWCString& reason, const Socket& socket) {
    const RWCString message = RWCString(prefix) + reason;
    throw StreamIOException(message.data(), socket.GetResultCode(), socket.GetSystemErrorCode());
}

} // namespace

SocketDULStream::SocketDULStream(unsigned int preferredInputBlockSize, unsigned int maximumOutputBlockSize)
    : DULStream(preferredInputBlockSize, maximumOutputBlockSize) {}

SocketDULStream::~SocketDULStream() {
    try {
        itsSocket.Close();
    } catch (...) {
    }
}

void SocketDULStream::Open(const RWCString& host, const RWCString& port) {
    if (itsSocket.Open(host, port) == 1 && itsSocket.InputConnected() && itsSocket.OutputConnected())
        return;
    Throw("SocketDULStream::Open(const RWCString& theIPAddress, const RWCString& thePort) failed: ",
          TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
}

size_t SocketDULStream::Read(unsigned char* buffer, size_t size) {
    // After the peer's end of file every further read is short as well, while output may go on.
    if (!itsSocket.InputConnected() && itsSocket.Connected())
        return 0;
    size_t got = 0;
    while (got < size) {
        const int n = itsSocket.ReadBinary(buffer + got, Request(size - got));
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (itsSocket.GetResultCode() == TCEndOfFile)
            return got;
        Throw("SocketDULStream::Read(uchat_t*, size_t): ", TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
    }
    return got;
}

void SocketDULStream::Write(const unsigned char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        const int n = itsSocket.SendBinary(data + sent, Request(size - sent));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (itsSocket.GetResultCode() == TCEndOfFile)
            Throw("SocketDULStream::Write(uchat_t*, size_t): ", "EOF on output while sending", itsSocket);
        Throw("SocketDULStream::Write(uchat_t*, size_t): ", TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
    }
}

void SocketDULStream::Write(IOBuffer* buffer) {
    std::unique_ptr<IOBuffer> owned(buffer);
    if (!owned)
        return;
    owned->SetWriteRequested(1);
    owned->SetRequestSize(owned->GetBytesAvailable());
    owned->SetResultCode(TCNoError);
    while (owned->GetBytesAvailable() > 0) {
        const int n = itsSocket.SendBinary(owned->GetCopyOutPointer(), Request(owned->GetBytesAvailable()));
        if (n < 1)
            Throw("SocketDULStream::Write(IOBuffer* theBuffer): while sending: ",
                  TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
        owned->SetBytesCopiedOut(static_cast<unsigned int>(n));
    }
}

void SocketDULStream::Close() { itsSocket.Close(); }

int SocketDULStream::GetTimeout() { return itsSocket.GetTimeout(); }

int SocketDULStream::SetTimeout(int seconds) {
    itsSocket.SetTimeout(seconds);
    return 1;
}

int SocketDULStream::BytesAvailable() {
    int count = 0;
    if (!itsSocket.BytesAvailable(count))
        Throw("SocketDULStream::BytesAvailable(): ", TCResult::Describe(itsSocket.GetResultCode()), itsSocket);
    return count;
}

RWCString SocketDULStream::GetPeerName() { return itsSocket.GetPeerName(); }
RWCString SocketDULStream::GetPeerIPAddress() { return itsSocket.GetPeerIPAddress(); }
RWCString SocketDULStream::GetPeerPort() { return itsSocket.GetPeerPort(); }
int SocketDULStream::InputConnected() { return itsSocket.InputConnected(); }
int SocketDULStream::OutputConnected() { return itsSocket.OutputConnected(); }
