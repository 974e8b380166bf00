#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/Socket.h"
#include "tagcore/network/SocketReceiveBuffer.h"

// A transport stream over one TCP socket: the socket's result codes become StreamIOExceptions,
// except end of file on input, which Read reports as a short count.
//
// Input is read ahead: each receive takes what the kernel holds, up to the preferred input block size,
// and the small reads of the PDU and PDV readers are served from it. A PDU given as a list of buffers
// (WriteGather) leaves in one send.
class TAGCORE_API SocketDULStream : public DULStream {
public:
    explicit SocketDULStream(unsigned int preferredInputBlockSize = 32768, unsigned int maximumOutputBlockSize = 32768);
    // Closes the socket; nothing is thrown.
    ~SocketDULStream() override;

    // Connects; throws StreamIOException with the socket's codes on failure.
    void Open(const RWCString& host, const RWCString& port);

    size_t Read(unsigned char* buffer, size_t size) override;
    void Write(IOBuffer* buffer) override;
    void Write(const unsigned char* data, size_t size) override;
    void WriteGather(IOBuffer* const* buffers, size_t count) override;
    void Close() override;
    int GetTimeout() override;
    int SetTimeout(int seconds) override;
    int BytesAvailable() override;
    RWCString GetPeerName() override;
    RWCString GetPeerIPAddress() override;
    RWCString GetPeerPort() override;
    int InputConnected() override;
    int OutputConnected() override;

    // The socket underneath, for its settings (abort flag, poll interval) and diagnostics. Bytes this
    // stream has read ahead are not in the socket any more.
    Socket& GetSocket() { return itsSocket; }

private:
    Socket itsSocket;
    SocketReceiveBuffer itsInput;
};
