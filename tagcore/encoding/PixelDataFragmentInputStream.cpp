/*
 * Presents one item's bytes as a stream that ends where the item ends, although the reader beneath
 * continues into the next item header. The counter itsBytesAvailable bounds reading, skipping and
 * flushing; it includes the bytes pushed back, which are delivered first, and falls to 0 when the
 * source ends early. An item that was not consumed to its end must be flushed before the next
 * header is read from the same source.
 */
#include "tagcore/encoding/PixelDataFragmentInputStream.h"

#include <cstring>

#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"

namespace {
constexpr unsigned int kPushbackStart = 256;
}

PixelDataFragmentInputStream::PixelDataFragmentInputStream(EndianHandlingReader& reader, unsigned int length)
    : itsReader(&reader), itsOwnedReader(nullptr), itsLength(length), itsBytesAvailable(length),
      itsPushbackBuffer(nullptr) {
    CheckReader();
}

PixelDataFragmentInputStream::PixelDataFragmentInputStream(EndianHandlingReader* reader, unsigned int length)
    : itsReader(reader), itsOwnedReader(reader), itsLength(length), itsBytesAvailable(length),
      itsPushbackBuffer(nullptr) {
    try {
        CheckReader();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the owned reader is deleted
        // here. The caller has given it up even when construction fails.
        delete itsOwnedReader;
        throw;
    }
}

void PixelDataFragmentInputStream::CheckReader() const {
    if (!itsReader || itsReader->GetEndian() != TCEndian::LittleEndian)
        throw ConstructorError("PixelDataFragmentInputStream::PixelDataFragmentInputStream: Attempt to construct "
                               "encapsulated PixelDataFragmentInputStream with syntax other than Little endian");
}

PixelDataFragmentInputStream::~PixelDataFragmentInputStream() {
    delete itsOwnedReader;
    delete itsPushbackBuffer;
}

unsigned int PixelDataFragmentInputStream::PushedBack() const {
    return itsPushbackBuffer ? itsPushbackBuffer->GetBytesAvailable() : 0;
}

unsigned int PixelDataFragmentInputStream::Read(unsigned char* buffer, unsigned int count) {
    // This clamp keeps a read out of the next item's header. After all 10 bytes of an item are
    // read and 4 are pushed back, a Read of 8 returns those 4 and leaves the reader untouched.
    if (count > itsBytesAvailable)
        count = itsBytesAvailable;
    unsigned int done = 0;
    unsigned int pushed = PushedBack();
    if (pushed && count) {
        unsigned int n = pushed < count ? pushed : count;
        itsPushbackBuffer->CopyOut(buffer, n);
        done = n;
        itsBytesAvailable -= n;
    }
    while (done < count) {
        unsigned int got = itsReader->Read(buffer + done, count - done);
        if (got == 0) {
            // The source ended before the item did. Clearing the count makes the stream report
            // itself empty, so loops on HasMoreData end; the caller learns of the loss from the
            // short count.
            itsBytesAvailable = 0;
            break;
        }
        done += got;
        itsBytesAvailable -= got;
    }
    return done;
}

unsigned int PixelDataFragmentInputStream::SkipFromReader(unsigned int count) {
    // Never claim more than the source still holds: a seeking skip would otherwise report bytes it never had.
    long long remaining = itsReader->GetRemainingLength();
    // With 10 bytes left in the source and 40 asked for, 10 are skipped; the next call returns 0
    // and Skip stops. A negative remainder means the size is unknown, and then the reader's own
    // count is used.
    if (remaining >= 0 && remaining < static_cast<long long>(count))
        count = static_cast<unsigned int>(remaining);
    if (count == 0)
        return 0;
    return itsReader->Skip(count);
}

unsigned int PixelDataFragmentInputStream::Skip(unsigned int count) {
    if (count > itsBytesAvailable)
        count = itsBytesAvailable;
    unsigned int done = 0;
    unsigned int pushed = PushedBack();
    if (pushed && count) {
        unsigned int n = pushed < count ? pushed : count;
        itsPushbackBuffer->Skip(n);
        done = n;
        itsBytesAvailable -= n;
    }
    while (done < count) {
        unsigned int got = SkipFromReader(count - done);
        if (got == 0) {
            itsBytesAvailable = 0;
            break;
        }
        done += got;
        itsBytesAvailable -= got;
    }
    return done;
}

void PixelDataFragmentInputStream::Seek(unsigned int position) {
    if (!itsReader->CanSeek())
        throw StreamIOException("PixelDataFragmentInputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
    unsigned int p = itsReader->GetStreamPosition();
    if (position < p)
        throw StreamIOException("PixelDataFragmentInputStream does not support backwards seeking via Seek(size_t)",
                                TCUnsupportedOperation, 0);
    unsigned int distance = position - p;
    // Checked before anything is skipped, so a refused target leaves the stream where it was.
    if (distance > itsBytesAvailable)
        throw StreamIOException("PixelDataFragmentInputStream::Seek(size_t): attempted seek past EOF", TCInternalError, 0);
    unsigned int done = 0;
    while (done < distance) {
        unsigned int got = Skip(distance - done);
        if (got == 0)
            throw StreamIOException("PixelDataFragmentInputStream::Seek(size_t): attempted seek past EOF",
                                    TCInternalError, 0);
        done += got;
    }
}

int PixelDataFragmentInputStream::CanSeek() const { return itsReader->CanSeek(); }

// Pushed back bytes have already left the reader but are still to be delivered: with the reader at
// 1000 and 4 bytes pushed back, the position is 996.
unsigned int PixelDataFragmentInputStream::GetStreamPosition() const {
    return itsReader->GetStreamPosition() - PushedBack();
}

void PixelDataFragmentInputStream::Close() { itsReader->Close(); }

long long PixelDataFragmentInputStream::GetRemainingLength() const {
    long long remaining = itsReader->GetRemainingLength();
    if (remaining < 0)
        return -1;
    remaining += PushedBack();
    // The smaller of what the source can deliver and what the item may still give. With 10 bytes
    // in the source, 5 pushed back and 40 available, the result is 15, which shows that the item
    // is cut short.
    return remaining < itsBytesAvailable ? remaining : itsBytesAvailable;
}

void PixelDataFragmentInputStream::Pushback(unsigned char* data, unsigned int count) {
    if (count == 0)
        return;
    // The count must stay within 32 bits. As the unread pushed back bytes are part of it, this
    // also guarantees that unread plus count below fits a buffer size.
    if (count > 0xFFFFFFFFu - itsBytesAvailable)
        throw StreamIOException("PixelDataFragmentInputStream::Pushback: too many bytes pushed back", TCInternalError, 0);
    if (!itsPushbackBuffer)
        itsPushbackBuffer = new ByteBuffer(kPushbackStart);
    // Space is regained in place when the unread bytes and the new ones fit the buffer together;
    // otherwise a larger buffer takes over. With 200 bytes unread in a buffer of 256 and 100 more
    // to add, the new size is 600.
    if (count > itsPushbackBuffer->GetAvailableFreeSpace()) {
        unsigned int unread = itsPushbackBuffer->GetBytesAvailable();
        if (unread == 0)
            itsPushbackBuffer->Clear();
        else if (static_cast<unsigned long long>(unread) + count <= itsPushbackBuffer->GetAllocatedSize())
            itsPushbackBuffer->ReclaimSpace();
        if (count > itsPushbackBuffer->GetAvailableFreeSpace()) {
            unsigned long long size = 2ull * (static_cast<unsigned long long>(unread) + count);
            // Doubling may pass the 32-bit limit although the exact need does not, so the exact
            // need is used then.
            if (size > 0xFFFFFFFFull)
                size = static_cast<unsigned long long>(unread) + count;
            auto* bigger = new ByteBuffer(static_cast<unsigned int>(size));
            if (unread)
                bigger->CopyIn(itsPushbackBuffer->GetCopyOutPointer(), unread);
            delete itsPushbackBuffer;
            itsPushbackBuffer = bigger;
        }
    }
    itsPushbackBuffer->CopyIn(data, count);
    itsBytesAvailable += count;
}

// Ends without an error when the source runs out, because the failing Skip has already set the
// count to 0.
void PixelDataFragmentInputStream::Flush() {
    while (itsBytesAvailable) {
        if (Skip(itsBytesAvailable) == 0)
            break;
    }
}
