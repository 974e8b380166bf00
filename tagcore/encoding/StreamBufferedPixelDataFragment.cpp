/*
 * Holds one item's bytes either in the source stream or in a block from the allocater, and moves
 * them at most once from the first to the second. GetData loads and keeps the block, while
 * WriteData sends unloaded bytes straight through to the writer and keeps nothing. The consumed
 * flag records that the source has been read, so a fragment with a length, no block and that flag
 * set can no longer supply its data. Copying goes through GetData and therefore loads the fragment
 * copied from.
 */
#include "tagcore/encoding/StreamBufferedPixelDataFragment.h"

#include <cstring>
#include <string>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/InputStream.h"
#include "tagcore/io/OutputStream.h"

namespace {
const char* const kConsumedOnCopy = "StreamBufferedPixelDataFragment::StreamBufferedPixelDataFragment: data has already "
                                    "been consumed from stream and is not available internally";
}

StreamBufferedPixelDataFragment::StreamBufferedPixelDataFragment(InputStream& source, unsigned int length,
                                                                 MemoryAllocater& allocater)
    : PixelDataFragment(length), itsData(nullptr), itsConsumed(0), itsSource(&source), itsOwnsSource(0),
      itsAllocater(&allocater) {}

StreamBufferedPixelDataFragment::StreamBufferedPixelDataFragment(InputStream* source, unsigned int length,
                                                                 MemoryAllocater& allocater)
    : PixelDataFragment(length), itsData(nullptr), itsConsumed(0), itsSource(source), itsOwnsSource(1),
      itsAllocater(&allocater) {}

// Starts as an empty fragment without a block, so CopyFrom has nothing to free or reuse here.
StreamBufferedPixelDataFragment::StreamBufferedPixelDataFragment(const StreamBufferedPixelDataFragment& other)
    : PixelDataFragment(0), itsData(nullptr), itsConsumed(1), itsSource(nullptr), itsOwnsSource(0),
      itsAllocater(other.itsAllocater) {
    CopyFrom(other, kConsumedOnCopy);
}

StreamBufferedPixelDataFragment&
StreamBufferedPixelDataFragment::operator=(const StreamBufferedPixelDataFragment& other) {
    if (this != &other)
        CopyFrom(other, kConsumedOnCopy);
    return *this;
}

// Gives this fragment its own block with the other's bytes. The check comes before any change, so
// a refused copy leaves the target as it was.
void StreamBufferedPixelDataFragment::CopyFrom(const StreamBufferedPixelDataFragment& other, const char* message) {
    if (!other.CanGetData())
        throw StreamIOException(message, TCInternalError, 0);
    // May read the other's source stream, despite the const reference, and can throw on a short
    // stream; the target is still untouched then.
    const unsigned char* bytes = other.GetData();
    unsigned int length = other.itsLength;
    unsigned char* fresh = nullptr;
    if (length) {
        // The old block is reused only if both size and allocater match; otherwise it has to go
        // back to the allocater it came from.
        if (itsData && itsLength == length && itsAllocater == other.itsAllocater) {
            fresh = itsData;
        } else {
            // Allocated before the old block is freed, so an exception from the allocation leaves
            // the target's data intact.
            fresh = static_cast<unsigned char*>(other.itsAllocater->Allocate(length));
            if (itsData)
                itsAllocater->Free(itsData);
        }
        std::memcpy(fresh, bytes, length);
    } else if (itsData) {
        itsAllocater->Free(itsData);
    }
    itsData = fresh;
    itsLength = length;
    // Must follow the block, since the destructor frees it through this allocater.
    itsAllocater = other.itsAllocater;
    // The target may still have a source of its own; the flag keeps later calls from reading it in
    // place of the copied bytes.
    itsConsumed = 1;
}

StreamBufferedPixelDataFragment::~StreamBufferedPixelDataFragment() {
    if (itsData)
        itsAllocater->Free(itsData);
    if (itsOwnsSource)
        delete itsSource;
}

int StreamBufferedPixelDataFragment::CanGetData() const {
    // For length 10 with no block, the result is 1 before the source is read and 0 after. A zero
    // length gives 1 in either case.
    return !(itsLength != 0 && itsData == nullptr && itsConsumed);
}

const unsigned char* StreamBufferedPixelDataFragment::GetData() const {
    return const_cast<StreamBufferedPixelDataFragment*>(this)->GetData();
}

unsigned char* StreamBufferedPixelDataFragment::GetData() {
    if (!CanGetData())
        throw StreamIOException("StreamBufferedPixelDataFragment::GetData(): data has already been consumed from the "
                                "stream and is unavailable in memory",
                                TCInternalError, 0);
    // An empty fragment returns null without touching the source.
    if (itsData || itsLength == 0)
        return itsData;
    // Set before the read, so that after a failure a second call is refused instead of resuming in
    // the middle of the value.
    itsConsumed = 1;
    unsigned int got = 0;
    unsigned char* block = ReadBlock(*itsSource, itsLength, *itsAllocater, got);
    if (got < itsLength) {
        // A partial value is never handed out: the bytes that did arrive are gone with the stream position.
        if (block)
            itsAllocater->Free(block);
        std::string message = "StreamBufferedPixelDataFragment::GetData(): EOF before end of input stream (" +
                              std::to_string(itsLength - got) + " bytes remaining)";
        throw StreamIOException(message.c_str(), TCEndOfFile, 0);
    }
    itsData = block;
    return itsData;
}

// Bytes already loaded are written from memory and can be written again; unloaded ones can be
// written only once.
void StreamBufferedPixelDataFragment::WriteData(EndianHandlingWriter& writer) {
    if (itsLength == 0)
        return;
    OutputStream& out = *writer.GetTarget();
    if (itsData) {
        out.Write(itsData, itsLength);
        return;
    }
    if (!CanGetData())
        throw StreamIOException("StreamBufferedPixelDataFragment::WriteData: data has already been consumed from the "
                                "stream and is unavailable in memory",
                                TCInternalError, 0);
    itsConsumed = 1;
    unsigned int block = writer.GetMaximumOutputBlockSize();
    // Both values are replaced by 65536. A value of 150000 bytes then goes out as 65536, 65536 and
    // 18928 if every read is filled.
    if (block == 0xFFFFFFFFu || block == 0)
        block = 65536;
    unsigned int remaining = itsLength;
    while (remaining) {
        unsigned int size = remaining < block ? remaining : block;
        IOBuffer* buffer = new IOBuffer(size);
        unsigned int got;
        try {
            got = itsSource->Read(buffer->GetCopyInPointer(), buffer->GetAvailableFreeSpace() < size
                                                                    ? buffer->GetAvailableFreeSpace()
                                                                    : size);
        } catch (...) {
            // Until it is passed to the output stream, the buffer belongs to this loop and has to
            // be deleted on each early exit.
            delete buffer;
            throw;
        }
        if (got == 0) {
            delete buffer;
            std::string message = "StreamBufferedPixelDataFragment::WriteData(): EOF before end of input stream (" +
                                  std::to_string(remaining) + " bytes remaining)";
            throw StreamIOException(message.c_str(), TCEndOfFile, 0);
        }
        // A read may return less than asked; only the bytes received are marked, written and
        // subtracted, and the loop asks for the rest.
        buffer->SetBytesCopiedIn(got);
        out.Write(buffer);
        remaining -= got;
    }
}
