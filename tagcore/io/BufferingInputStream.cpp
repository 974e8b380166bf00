/*
 * Passes reads and skips on to a borrowed source and keeps a copy of the bytes in a chain of
 * blocks for later replay. New bytes go into the last block of itsBuffers; replay moves blocks
 * from the front, one at a time, into itsReadBuffer, which is not written again. itsBufferedBytes
 * rises with each recorded piece and falls with each replayed or dropped one, so it covers both
 * places. Position, pushback, block size and remaining length are the source's own.
 */
#include "tagcore/io/BufferingInputStream.h"

#include <new>
#include <string>

#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/StreamIOException.h"

BufferingInputStream::BufferingInputStream(InputStream& source) : itsSource(&source) {}

BufferingInputStream::BufferingInputStream(const BufferingInputStream& other)
    : InputStream(other), itsSource(other.itsSource) {
    CopyBuffersFrom(other);
}

BufferingInputStream& BufferingInputStream::operator=(const BufferingInputStream& other) {
    if (this != &other) {
        // The old bytes go first, so if the copying fails this stream is left empty, already on
        // the source of other.
        DeleteBuffers();
        itsSource = other.itsSource;
        CopyBuffersFrom(other);
    }
    return *this;
}

BufferingInputStream::~BufferingInputStream() { DeleteBuffers(); }

void BufferingInputStream::CopyBuffersFrom(const BufferingInputStream& other) {
    try {
        // The block being replayed is outside the list, so it has to be copied by itself.
        if (other.itsReadBuffer)
            itsReadBuffer = new ByteBuffer(*other.itsReadBuffer);
        for (ByteBuffer* b : other.itsBuffers)
            itsBuffers.push_back(new ByteBuffer(*b));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the blocks copied so far are
        // freed here.
        DeleteBuffers();
        throw;
    }
    itsBufferedBytes = other.itsBufferedBytes;
}

void BufferingInputStream::DeleteBuffers() {
    for (ByteBuffer* b : itsBuffers)
        delete b;
    itsBuffers.clear();
    delete itsReadBuffer;
    itsReadBuffer = nullptr;
    itsBufferedBytes = 0;
}

// The last buffer while it has room, otherwise a new one appended to the list.
ByteBuffer* BufferingInputStream::GetWriteBuffer() {
    // A block taken for replay has left the list, so writing never reaches it, even if it has
    // room.
    if (!itsBuffers.empty() && itsBuffers.back()->GetAvailableFreeSpace() > 0)
        return itsBuffers.back();
    ByteBuffer* fresh;
    try {
        fresh = new ByteBuffer(BufferSize);
    } catch (const std::bad_alloc&) {
        throw BadAllocException(BufferSize);
    }
    try {
        itsBuffers.push_back(fresh);
    } catch (...) {
        // The list does not hold the block until push_back succeeds, so nothing else would free
        // it.
        delete fresh;
        throw BadAllocException(BufferSize);
    }
    return fresh;
}

void BufferingInputStream::BufferData(const unsigned char* data, unsigned int count) {
    try {
        unsigned int copied = 0;
        while (copied < count) {
            // With an empty list, 10000 bytes fill one block with 8192 and put 1808 in the next.
            ByteBuffer* b = GetWriteBuffer();
            unsigned int n = b->GetAvailableFreeSpace();
            if (n > count - copied)
                n = count - copied;
            b->CopyIn(data + copied, n);
            copied += n;
            itsBufferedBytes += n;
        }
    } catch (const BadAllocException& e) {
        std::string message = "BufferingInputStream::BufferData(uchar_t*, " + std::to_string(count) +
                              "): memory allocation failed: " + e.ToString().data();
        throw StreamIOException(message.c_str(), TCAllocationFailed, 0);
    }
}

unsigned int BufferingInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int n = itsSource->Read(buffer, count);
    if (n > 0)
        BufferData(buffer, n);
    return n;
}

unsigned int BufferingInputStream::Skip(unsigned int count) {
    unsigned int skipped = 0;
    try {
        while (skipped < count) {
            ByteBuffer* b = GetWriteBuffer();
            unsigned int want = b->GetAvailableFreeSpace();
            if (want > count - skipped)
                want = count - skipped;
            // Reads straight into the block's free space, and repeats after a short read until
            // count is reached or the source gives 0.
            unsigned int got = itsSource->Read(b->GetCopyInPointer(), want);
            if (got == 0)
                break;
            b->SetBytesCopiedIn(got);
            itsBufferedBytes += got;
            skipped += got;
        }
    } catch (const BadAllocException& e) {
        std::string message = "BufferingInputStream::Skip(" + std::to_string(count) +
                              "): memory allocation failed: " + e.ToString().data();
        throw StreamIOException(message.c_str(), TCAllocationFailed, 0);
    }
    return skipped;
}

ByteBuffer* BufferingInputStream::GetReadBuffer() {
    // Moves on only when the current block is used up and another waits; the last used-up block is
    // kept until then.
    while ((!itsReadBuffer || itsReadBuffer->GetBytesAvailable() == 0) && !itsBuffers.empty()) {
        delete itsReadBuffer;
        itsReadBuffer = itsBuffers.front();
        itsBuffers.pop_front();
    }
    if (itsReadBuffer && itsReadBuffer->GetBytesAvailable() > 0)
        return itsReadBuffer;
    return nullptr;
}

unsigned int BufferingInputStream::TakeBufferedData(unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    while (done < count) {
        ByteBuffer* b = GetReadBuffer();
        if (!b)
            break;
        // Each turn takes what one block has: 9000 from blocks of 8192 and 1808 takes 8192, then
        // 808, and leaves 1000.
        unsigned int n = b->GetBytesAvailable();
        if (n > count - done)
            n = count - done;
        if (buffer)
            b->CopyOut(buffer + done, n);
        else
            b->Skip(n);
        done += n;
        itsBufferedBytes -= n;
    }
    return done;
}

unsigned int BufferingInputStream::ReadBufferedData(unsigned char* buffer, unsigned int count) {
    // A null buffer would make TakeBufferedData drop the bytes, so it is turned away here.
    return buffer ? TakeBufferedData(buffer, count) : 0;
}

unsigned int BufferingInputStream::SkipBufferedData(unsigned int count) { return TakeBufferedData(nullptr, count); }

void BufferingInputStream::Seek(unsigned int) {
    throw StreamIOException("BufferingInputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

int BufferingInputStream::CanSeek() const { return 0; }

int BufferingInputStream::Length() const { return -1; }

unsigned int BufferingInputStream::GetStreamPosition() const { return itsSource->GetStreamPosition(); }

// Only the source takes the bytes back; what was already recorded stays recorded.
void BufferingInputStream::Pushback(const unsigned char* data, unsigned int count) { itsSource->Pushback(data, count); }

unsigned int BufferingInputStream::GetPushbackLimit() const { return itsSource->GetPushbackLimit(); }

unsigned int BufferingInputStream::GetPreferredInputBlockSize() const { return itsSource->GetPreferredInputBlockSize(); }

void BufferingInputStream::SetPreferredInputBlockSize(unsigned int size) { itsSource->SetPreferredInputBlockSize(size); }

void BufferingInputStream::Close() { itsSource->Close(); }

// Counts what the source still has, not the recorded bytes.
long long BufferingInputStream::GetRemainingLength() const { return itsSource->GetRemainingLength(); }
