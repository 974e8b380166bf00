/*
 * Implements a byte queue over one fixed block with a read and a write position, where read
 * position <= write position <= capacity holds throughout. Bytes enter through CopyIn, or directly
 * through GetCopyInPointer followed by SetBytesCopiedIn; the output side mirrors this. Each way of
 * taking bytes out ends in Consume, which rewinds an emptied queue. Space in front of unread bytes
 * becomes writable again only through ReclaimSpace.
 */
#include "tagcore/foundation/ByteBuffer.h"

#include <cstring>

namespace {

// A capacity of 5 allocates 6 bytes, 6 stays 6, and 0 gives an empty but non-null block. The extra
// byte is never counted in itsCapacity.
unsigned char* AllocateStorage(unsigned int capacity) {
    // Rounded up to an even number of bytes; computed in 64 bits so the largest capacity cannot wrap.
    const unsigned long long size = (static_cast<unsigned long long>(capacity) + 1) & ~1ULL;
    return new unsigned char[size];
}

}  // namespace

ByteBuffer::ByteBufferException::ByteBufferException(const char* message)
    : StreamIOException(message, TCByteBufferError, 0) {}

ExceptionBase* ByteBuffer::ByteBufferException::Clone() const { return new ByteBufferException(*this); }

const char* ByteBuffer::ByteBufferException::GetType() const { return "ByteBuffer::ByteBufferException"; }

ByteBuffer::ByteBuffer() : itsWritePosition(0), itsReadPosition(0), itsCapacity(0), itsStorage(nullptr) {}

ByteBuffer::ByteBuffer(unsigned int capacity)
    : itsWritePosition(0), itsReadPosition(0), itsCapacity(capacity), itsStorage(AllocateStorage(capacity)) {}

ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : itsWritePosition(other.itsWritePosition), itsReadPosition(other.itsReadPosition),
      itsCapacity(other.itsCapacity), itsStorage(other.itsStorage ? AllocateStorage(other.itsCapacity) : nullptr) {
    // Only the unread bytes are copied, at their old offsets, so that the copied positions stay
    // valid for the new storage.
    if (itsStorage && GetBytesAvailable() > 0)
        std::memcpy(itsStorage + itsReadPosition, other.itsStorage + itsReadPosition, GetBytesAvailable());
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    // Without this check, self-assignment would free the storage and then copy from it.
    if (this == &other)
        return *this;
    // Allocate before freeing, so that a failing allocation leaves this buffer as it was.
    unsigned char* storage = other.itsStorage ? AllocateStorage(other.itsCapacity) : nullptr;
    delete[] itsStorage;
    itsStorage = storage;
    itsWritePosition = other.itsWritePosition;
    itsReadPosition = other.itsReadPosition;
    itsCapacity = other.itsCapacity;
    if (itsStorage && GetBytesAvailable() > 0)
        std::memcpy(itsStorage + itsReadPosition, other.itsStorage + itsReadPosition, GetBytesAvailable());
    return *this;
}

ByteBuffer::~ByteBuffer() { delete[] itsStorage; }

// Only moves the position: the caller has already put the bytes at GetCopyInPointer.
void ByteBuffer::SetBytesCopiedIn(unsigned int length) {
    if (length > GetAvailableFreeSpace())
        throw ByteBufferException("ByteBuffer::SetBytesCopiedIn(): theLength > GetAvailableFreeSpace()");
    itsWritePosition += length;
}

void ByteBuffer::CopyIn(const unsigned char* source, unsigned int length) {
    if (length > GetAvailableFreeSpace())
        throw ByteBufferException("ByteBuffer::CopyIn(): theLength > GetAvailableFreeSpace()");
    // An empty copy may come with null pointers, as in a buffer without storage, and these must
    // not reach memcpy.
    if (length == 0)
        return;
    std::memcpy(itsStorage + itsWritePosition, source, length);
    itsWritePosition += length;
}

void ByteBuffer::SetBytesCopiedOut(unsigned int length) {
    if (length > GetBytesAvailable())
        throw ByteBufferException("ByteBuffer::SetBytesCopiedOut(): theLength > GetBytesAvailable()");
    Consume(length);
}

int ByteBuffer::CopyOut(unsigned char* destination, unsigned int length) {
    if (length > GetBytesAvailable())
        throw ByteBufferException("ByteBuffer::CopyOut(): theLength > GetBytesAvailable()");
    if (length == 0)
        return 1;
    std::memcpy(destination, itsStorage + itsReadPosition, length);
    // Must follow the copy, because emptying the queue resets the read position that the copy
    // starts from.
    Consume(length);
    return 1;
}

int ByteBuffer::Skip(unsigned int length) {
    if (length > GetBytesAvailable())
        throw ByteBufferException("ByteBuffer::Skip(): theLength > GetBytesAvailable()");
    Consume(length);
    return 1;
}

void ByteBuffer::Clear() {
    itsWritePosition = 0;
    itsReadPosition = 0;
}

void ByteBuffer::ReclaimSpace() {
    const unsigned int unread = GetBytesAvailable();
    if (unread == 0) {
        itsWritePosition = 0;
        // If the unread bytes fill the whole capacity, they already start at 0 and there is
        // nothing to gain.
        itsReadPosition = 0;
    } else if (unread < itsCapacity) {
        // The ranges can overlap, hence memmove. With capacity 8, read position 3 and write
        // position 8, 5 bytes move to the front and the free space grows from 0 to 3.
        if (itsReadPosition > 0)
            std::memmove(itsStorage, itsStorage + itsReadPosition, unread);
        itsWritePosition = unread;
        itsReadPosition = 0;
    }
}

void ByteBuffer::ReclaimSpaceIfEmpty() {
    if (itsReadPosition == itsWritePosition) {
        itsWritePosition = 0;
        itsReadPosition = 0;
    }
}

// Does no bounds check of its own; callers compare length with GetBytesAvailable first, or the
// read position could pass the write position.
void ByteBuffer::Consume(unsigned int length) {
    itsReadPosition += length;
    ReclaimSpaceIfEmpty();
}
