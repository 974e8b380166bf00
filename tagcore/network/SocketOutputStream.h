#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/OutputStream.h"

class Socket;

// A connected socket seen as a general output stream. The socket stays the caller's.
class TAGCORE_API SocketOutputStream : public OutputStream {
public:
    explicit SocketOutputStream(Socket& socket);
    ~SocketOutputStream() override;

    // Sends everything; throws StreamIOException with the socket's codes on failure.
    void Write(const unsigned char* data, unsigned int count) override;
    using OutputStream::Write;
    // The socket sends at once: nothing to do.
    void Flush() override;
    // Closes the socket.
    void Close() override;

private:
    Socket& itsSocket;
};
