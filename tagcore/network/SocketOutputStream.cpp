/*
 * Passes writes straight to a borrowed socket, repeating partial sends until everything has gone
 * or the socket fails.
 */
#include "tagcore/network/SocketOutputStream.h"

#include <climits>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/Socket.h"

SocketOutputStream::SocketOutputStream(Socket& socket) : itsSocket(socket) {}

SocketOutputStream::~SocketOutputStream() = default;

void SocketOutputStream::Write(const unsigned char* data, unsigned int count) {
    unsigned int sent = 0;
    while (sent < count) {
        const unsigned int left = count - sent;
        // The socket counts in int, while an unsigned count can be nearly twice as large; the rest
        // follows on the next turn.
        const int n = itsSocket.SendBinary(data + sent, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        // Zero counts as failure too, otherwise the loop could repeat without progress.
        if (n <= 0)
            throw StreamIOException("SocketOutputStream::Write(uchar_t*, size_t): Socket IO Error",
                                    itsSocket.GetResultCode(), itsSocket.GetSystemErrorCode());
        sent += static_cast<unsigned int>(n);
    }
}

void SocketOutputStream::Flush() {}

void SocketOutputStream::Close() { itsSocket.Close(); }
