#pragma once

#include <cstddef>
#include <memory>

class Socket;

// Received bytes that a reader has not asked for yet. Each refill takes what the kernel holds, up to the
// capacity, in one receive, so that the many small reads of PDU and PDV headers and of element fields
// cost no system call of their own; a read of at least the capacity goes straight into the reader's
// memory once the buffered bytes are used up. Internal to the toolkit.
class SocketReceiveBuffer {
public:
    explicit SocketReceiveBuffer(size_t capacity);
    SocketReceiveBuffer(const SocketReceiveBuffer&) = delete;
    SocketReceiveBuffer& operator=(const SocketReceiveBuffer&) = delete;

    // Taken at the next refill; bounded to 1 KiB .. 1 MiB.
    void SetCapacity(size_t capacity);
    size_t Buffered() const { return itsEnd - itsBegin; }
    void Clear() { itsBegin = itsEnd = 0; }

    // Up to size bytes: the buffered ones, then from the socket (waiting as the socket waits) until size
    // bytes arrived, the socket's input has ended, or it failed. failed is set for a failure other than
    // the end of input (the socket's codes tell which); the bytes delivered are counted either way.
    size_t Read(Socket& socket, unsigned char* to, size_t size, bool& failed);

private:
    size_t Take(unsigned char* to, size_t size);

    std::unique_ptr<unsigned char[]> itsData;
    size_t itsAllocated = 0;
    size_t itsCapacity;
    size_t itsBegin = 0;
    size_t itsEnd = 0;
};
