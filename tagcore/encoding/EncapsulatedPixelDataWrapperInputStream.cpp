/*
 * Serves a bare codestream with a prepared header in front and a trailer behind, so that a reader
 * sees one complete encoded element. Init builds both blocks, and Read delivers header, data and
 * trailer in that order, each with its own count of bytes still owed. Seek sets these three counts
 * from the target position and moves the wrapped stream to match, so that Read can carry on from
 * there. Nothing else may move the wrapped stream between reads, as its position is not checked
 * again.
 */
#include "tagcore/encoding/EncapsulatedPixelDataWrapperInputStream.h"

#include <cstring>
#include <string>

#include "tagcore/foundation/StreamIOException.h"

namespace {
// Stores the low byte first whatever the host's byte order: 0x7FE0 becomes E0 7F.
void Put16(unsigned char* at, unsigned int value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void Put32(unsigned char* at, unsigned int value) {
    Put16(at, value & 0xFFFFu);
    Put16(at + 2, value >> 16);
}
} // namespace

EncapsulatedPixelDataWrapperInputStream::EncapsulatedPixelDataWrapperInputStream(InputStream& wrapped,
                                                                                 unsigned int length, unsigned char)
    : itsWrapped(&wrapped), itsOwnedStream(nullptr) {
    Init(length);
}

// Both pointers name the same stream; itsOwnedStream alone decides whether the destructor closes
// and deletes it.
EncapsulatedPixelDataWrapperInputStream::EncapsulatedPixelDataWrapperInputStream(InputStream* wrapped,
                                                                                 unsigned int length, unsigned char)
    : itsWrapped(wrapped), itsOwnedStream(wrapped) {
    Init(length);
}

EncapsulatedPixelDataWrapperInputStream::~EncapsulatedPixelDataWrapperInputStream() {
    if (itsOwnedStream) {
        try {
            // Nothing thrown by Close may leave the destructor, and the stream is deleted either
            // way.
            itsOwnedStream->Close();
        } catch (...) {
        }
        delete itsOwnedStream;
    }
}

void EncapsulatedPixelDataWrapperInputStream::Init(unsigned int length) {
    itsDataLength = length;
    itsDataRemaining = length;
    itsPosition = 0;
    // Only Seek needs the start position, so it is asked for only where the wrapped stream can
    // seek.
    itsStartPosition = itsWrapped->CanSeek() ? itsWrapped->GetStreamPosition() : 0;

    unsigned char* h = itsHeader;
    // Bytes 0 to 11 hold the tag, the VR OB, two reserved bytes and the undefined length. Bytes 12
    // to 23 are the offset table item, 4 bytes long with the single offset 0. Bytes 24 to 31 are
    // the tag and length of the fragment item.
    Put16(h, 0x7FE0);
    Put16(h + 2, 0x0010);
    h[4] = 'O';
    h[5] = 'B';
    Put16(h + 6, 0);
    Put32(h + 8, 0xFFFFFFFFu);
    Put16(h + 12, 0xFFFE);
    Put16(h + 14, 0xE000);
    Put32(h + 16, 4);
    Put32(h + 20, 0);
    Put16(h + 24, 0xFFFE);
    Put16(h + 26, 0xE000);
    // An odd codestream gets one pad byte; a length of 0xFFFFFFFF cannot be padded and is written as it is.
    Put32(h + 28, (length & 1u) && length != 0xFFFFFFFFu ? length + 1 : length);
    itsHeaderRemaining = HeaderLength;

    unsigned char* t = itsTrailer;
    itsTrailerLength = 8;
    // The pad byte travels with the trailer: for a codestream of 5 bytes the header announces 6,
    // and the trailer supplies the sixth before the delimiter.
    if (length & 1u) {
        *t++ = 0;
        itsTrailerLength = 9;
    }
    // t now stands behind the pad byte if there is one, so the sequence delimiter starts at
    // trailer offset 0 or 1.
    Put16(t, 0xFFFE);
    Put16(t + 2, 0xE0DD);
    Put32(t + 4, 0);
    itsTrailerRemaining = itsTrailerLength;
}

unsigned int EncapsulatedPixelDataWrapperInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    if (itsHeaderRemaining && count) {
        unsigned int n = itsHeaderRemaining < count ? itsHeaderRemaining : count;
        // The count runs down, so the next byte lies at HeaderLength minus what remains: with 12
        // left, copying goes on at byte 20.
        std::memcpy(buffer, itsHeader + (HeaderLength - itsHeaderRemaining), n);
        itsHeaderRemaining -= n;
        done += n;
    }
    if (done < count && itsDataRemaining) {
        unsigned int want = count - done;
        if (want > itsDataRemaining)
            want = itsDataRemaining;
        unsigned int got = itsWrapped->Read(buffer + done, want);
        // An early end is an error and not a short result, because the header has already
        // announced the full fragment length.
        if (got == 0) {
            std::string message = "EncapsulatedPixelDataWrapperInputStream::Read: EOF on wrapped input stream before all "
                                  "specified data bytes supplied - Remaining Length, Remaining Fragment Length = " +
                                  std::to_string(itsDataRemaining) + ", " + std::to_string(count - done);
            throw StreamIOException(message.c_str(), TCInternalError, 0);
        }
        // Keeps the unsigned remainder from wrapping if the stream reports more than was
        // requested.
        if (got > want)
            got = want;
        itsDataRemaining -= got;
        done += got;
    }
    // The trailer may start only after the last data byte. A short read of the wrapped stream
    // therefore ends the call early, and callers have to loop until they get 0.
    if (itsDataRemaining == 0 && done < count && itsTrailerRemaining) {
        unsigned int n = itsTrailerRemaining < count - done ? itsTrailerRemaining : count - done;
        std::memcpy(buffer + done, itsTrailer + (itsTrailerLength - itsTrailerRemaining), n);
        itsTrailerRemaining -= n;
        done += n;
    }
    itsPosition += done;
    return done;
}

int EncapsulatedPixelDataWrapperInputStream::CanSeek() const { return itsWrapped->CanSeek(); }

void EncapsulatedPixelDataWrapperInputStream::Seek(unsigned int position) {
    if (!itsWrapped->CanSeek())
        throw StreamIOException("Underlying InputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
    // The sums are made in 64 bits, since the header length plus a data length near the 32-bit
    // maximum would wrap.
    const unsigned long long data = itsDataLength;
    const unsigned long long p = position;
    // A target inside the header makes all data and the whole trailer due again: position 20
    // leaves 12 header bytes.
    if (p < HeaderLength) {
        itsWrapped->Seek(itsStartPosition);
        itsHeaderRemaining = HeaderLength - position;
        itsDataRemaining = itsDataLength;
        itsTrailerRemaining = itsTrailerLength;
    } else if (p <= HeaderLength + data) {
        itsHeaderRemaining = 0;
        // With 100 data bytes, position 42 puts the wrapped stream 10 bytes past its start and
        // leaves 90. Position 132 leaves none, so the next read begins with the trailer.
        itsWrapped->Seek(static_cast<unsigned int>(itsStartPosition + (p - HeaderLength)));
        itsDataRemaining = static_cast<unsigned int>(data - (p - HeaderLength));
        itsTrailerRemaining = itsTrailerLength;
    } else {
        itsHeaderRemaining = 0;
        itsDataRemaining = 0;
        itsWrapped->Seek(static_cast<unsigned int>(itsStartPosition + data));
        // With 100 data bytes and an 8-byte trailer, position 135 is 3 past the data and leaves 5.
        // A position beyond the end leaves 0, so reads return 0.
        unsigned long long past = p - HeaderLength - data;
        itsTrailerRemaining = past >= itsTrailerLength ? 0 : static_cast<unsigned int>(itsTrailerLength - past);
    }
    itsPosition = position;
}
