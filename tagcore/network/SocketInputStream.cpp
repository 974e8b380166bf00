/*
 * Serves reads from a borrowed socket through a read-ahead buffer and remembers the end of input
 * between calls.
 */
#include "tagcore/network/SocketInputStream.h"

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/Socket.h"

SocketInputStream::SocketInputStream(Socket& socket) : itsSocket(socket), itsInput(32768) {}

SocketInputStream::~SocketInputStream() = default;

unsigned int SocketInputStream::Read(unsigned char* buffer, unsigned int count) {
    if (itsEOF || count == 0)
        return 0;
    bool failed = false;
    const size_t got = itsInput.Read(itsSocket, buffer, count, failed);
    if (failed)
        throw StreamIOException("SocketInputStream::Read(uchar_t*, size_t): Socket IO Error", itsSocket.GetResultCode(),
                                itsSocket.GetSystemErrorCode());
    // A short count without failure is the end of input. Later reads return 0 without asking the
    // socket, until Close or Reset clears the flag.
    if (got < count)
        itsEOF = 1;
    return static_cast<unsigned int>(got);
}

void SocketInputStream::Close() {
    itsSocket.Close();
    itsInput.Clear();
    itsEOF = 0;
}
