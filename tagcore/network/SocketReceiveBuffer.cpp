/*
 * Serves small reads from one block of received bytes and sends large ones directly to the
 * reader's memory. Buffered bytes are handed out first, which keeps the stream in order.
 */
#include "tagcore/network/SocketReceiveBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "tagcore/network/Socket.h"

namespace {

// A capacity of 100 becomes 1,024 and one of 5,000,000 becomes 1,048,576.
size_t Bounded(size_t capacity) { return std::clamp<size_t>(capacity, 1024, 1u << 20); }

// One socket request asks for at most what an int can count.
int Request(size_t size) { return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size); }

} // namespace

SocketReceiveBuffer::SocketReceiveBuffer(size_t capacity) : itsCapacity(Bounded(capacity)) {}

void SocketReceiveBuffer::SetCapacity(size_t capacity) { itsCapacity = Bounded(capacity); }

size_t SocketReceiveBuffer::Take(unsigned char* to, size_t size) {
    const size_t n = std::min(size, Buffered());
    if (n != 0) {
        std::memcpy(to, itsData.get() + itsBegin, n);
        itsBegin += n;
    }
    if (itsBegin == itsEnd)
        itsBegin = itsEnd = 0;
    return n;
}

size_t SocketReceiveBuffer::Read(Socket& socket, unsigned char* to, size_t size, bool& failed) {
    failed = false;
    size_t got = Take(to, size);
    // Reaching this loop means Take ran the buffer dry, so replacing or overwriting the block
    // below loses no bytes.
    while (got < size) {
        const size_t wanted = size - got;
        int n;
        // With a capacity of 32,768 and 100 bytes buffered, a read of 40,000 asks the socket for
        // 39,900 directly; if 20,000 arrive, the remaining 19,900 go through the buffer.
        if (wanted >= itsCapacity) {
            n = socket.ReadBinary(to + got, Request(wanted));
            if (n > 0)
                got += static_cast<size_t>(n);
        } else {
            if (itsAllocated != itsCapacity) {
                itsData.reset(new unsigned char[itsCapacity]);
                itsAllocated = itsCapacity;
            }
            n = socket.ReadBinary(itsData.get(), Request(itsCapacity));
            if (n > 0) {
                itsBegin = 0;
                itsEnd = static_cast<size_t>(n);
                got += Take(to + got, wanted);
            }
        }
        if (n <= 0) {
            failed = socket.GetResultCode() != TCEndOfFile;
            return got;
        }
    }
    return got;
}
