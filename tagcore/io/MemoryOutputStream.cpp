/*
 * Fills a caller's buffer from front to back, tracking only the next address and the room left. A
 * null buffer has no room.
 */
#include "tagcore/io/MemoryOutputStream.h"

#include <cstring>

#include "tagcore/foundation/StreamIOException.h"

MemoryOutputStream::MemoryOutputStream(unsigned char* buffer, unsigned int capacity)
    : itsRemaining(buffer ? capacity : 0), itsWritePointer(buffer) {}

MemoryOutputStream::~MemoryOutputStream() = default;

void MemoryOutputStream::Write(const unsigned char* data, unsigned int count) {
    // Checked before copying, so a refused write leaves the pointer and the room unchanged.
    if (count > itsRemaining)
        throw StreamIOException("MemoryOutputBuffer::Write(): attempt to write beyond buffer end", TCEndOfFile, 0);
    if (count == 0)
        return;
    std::memcpy(itsWritePointer, data, count);
    itsWritePointer += count;
    itsRemaining -= count;
}

void MemoryOutputStream::Flush() {}
