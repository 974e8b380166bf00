#include "tagcore/network/SocketInputStream.h"

#include <climits>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/Socket.h"

SocketInputStream::SocketInputStream(Socket& socket) : itsSocket(socket) {}

SocketInputStream::~SocketInputStream() = default;

unsigned int SocketInputStream::Read(unsigned char* buffer, unsigned int count) {
    if (itsEOF || count == 0)
        return 0;
    unsigned int got = 0;
    while (got < count) {
        const unsigned int left = count - got;
        const int n = itsSocket.ReadBinary(buffer + got, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (n > 0) {
            got += static_cast<unsigned int>(n);
            continue;
        }
        if (itsSocket.GetResultCode() == TCEndOfFile) {
            itsEOF = 1;
            return got;
        }
        throw StreamIOException("SocketInputStream::Read(uchar_t*, size_t): Socket IO Error", itsSocket.GetResultCode(),
                                itsSocket.GetSystemErrorCode());
    }
    return got;
}

void SocketInputStream::Close() {
    itsSocket.Close();
    itsEOF = 0;
}
