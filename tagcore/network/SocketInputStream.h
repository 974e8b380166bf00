#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/InputStream.h"
#include "tagcore/network/SocketReceiveBuffer.h"

class Socket;

// A connected socket seen as a general input stream. The socket stays the caller's. Input is read ahead
// as by the socket transport stream: each receive takes what the kernel holds, up to 32 KiB, so bytes
// this stream has read are no longer in the socket.
class TAGCORE_API SocketInputStream : public InputStream {
public:
    explicit SocketInputStream(Socket& socket);
    ~SocketInputStream() override;

    // Fills the buffer; fewer bytes only at the peer's end of file, after which it returns 0.
    // Throws StreamIOException with the socket's codes on any other failure.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    // Closes the socket.
    void Close() override;
    // Forgets an end of file seen before.
    void Reset() { itsEOF = 0; }

private:
    Socket& itsSocket;
    int itsEOF = 0;
    SocketReceiveBuffer itsInput;
};
