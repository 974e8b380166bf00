#pragma once

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TagcoreApi.h"

// A fixed-capacity byte queue: bytes are copied in at the write position and taken out at the read
// position. Whenever everything written has been read, both positions return to 0. The storage
// never grows; ReclaimSpace compacts the unread bytes to the front instead.
// Every operation that would pass a bound throws ByteBufferException before it changes anything.
class TAGCORE_API ByteBuffer {
public:
    class TAGCORE_API ByteBufferException : public StreamIOException {
    public:
        // Result code TCByteBufferError, system error code 0.
        explicit ByteBufferException(const char* message);

        ExceptionBase* Clone() const override;
        const char* GetType() const override;
    };

    ByteBuffer();
    explicit ByteBuffer(unsigned int capacity);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    virtual ~ByteBuffer();

    unsigned int GetAllocatedSize() const { return itsCapacity; }
    unsigned int GetAvailableFreeSpace() const { return itsCapacity - itsWritePosition; }
    unsigned int GetBytesAvailable() const { return itsWritePosition - itsReadPosition; }

    // Where the next bytes may be written (up to GetAvailableFreeSpace()), or null when full.
    unsigned char* GetCopyInPointer() const {
        return itsWritePosition == itsCapacity ? nullptr : itsStorage + itsWritePosition;
    }
    void SetBytesCopiedIn(unsigned int length);
    void CopyIn(const unsigned char* source, unsigned int length);

    // The first unread byte, or null when nothing is unread.
    unsigned char* GetCopyOutPointer() const {
        return itsReadPosition == itsWritePosition ? nullptr : itsStorage + itsReadPosition;
    }
    void SetBytesCopiedOut(unsigned int length);
    int CopyOut(unsigned char* destination, unsigned int length);
    int Skip(unsigned int length);

    // Forgets the contents; the storage is kept.
    virtual void Clear();
    // Moves the unread bytes to the front of the storage.
    void ReclaimSpace();

    // Identity: true only for the same object.
    bool operator==(const ByteBuffer& other) const { return this == &other; }

protected:
    void ReclaimSpaceIfEmpty();

private:
    void Consume(unsigned int length);

    unsigned int itsWritePosition;
    unsigned int itsReadPosition;
    unsigned int itsCapacity;
    unsigned char* itsStorage;
};
