/*
 * Gives defaults for a stream that can only be read forward and closed. Skip is the one default
 * with real work, and it relies on the virtual CanSeek, GetStreamPosition, Seek and Read. A class
 * that returns nonzero from CanSeek must therefore override Seek and GetStreamPosition too, since
 * the defaults throw.
 */
#include "tagcore/io/InputStream.h"

#include "tagcore/foundation/StreamIOException.h"

InputStream::~InputStream() = default;

unsigned int InputStream::Skip(unsigned int count) {
    if (CanSeek()) {
        // Added in 64 bits so the sum cannot wrap to an earlier position: 0xFFFFFFF0 plus 0x20 is
        // capped at 0xFFFFFFFF.
        unsigned long long target = static_cast<unsigned long long>(GetStreamPosition()) + count;
        if (target > 0xFFFFFFFFull)
            target = 0xFFFFFFFFull;
        Seek(static_cast<unsigned int>(target));
        return count;
    }
    unsigned char scratch[2048];
    unsigned int skipped = 0;
    while (skipped < count) {
        unsigned int want = count - skipped;
        if (want > sizeof scratch)
            want = sizeof scratch;
        // A short read is not the end, so only 0 stops the loop. With full reads, skipping 5000
        // bytes asks for 2048, 2048 and 904.
        unsigned int got = Read(scratch, want);
        if (got == 0)
            break;
        skipped += got;
    }
    return skipped;
}

void InputStream::Seek(unsigned int) {
    throw StreamIOException("InputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

int InputStream::CanSeek() const { return 0; }

int InputStream::Length() const { return -1; }

unsigned int InputStream::GetStreamPosition() const {
    throw StreamIOException("InputStream does not support GetStreamPosition()", TCUnsupportedOperation, 0);
}

void InputStream::Pushback(const unsigned char*, unsigned int) {
    throw StreamIOException("InputStream does not support Pushback(uchar_t*, size_t)", TCUnsupportedOperation, 0);
}

unsigned int InputStream::GetPushbackLimit() const { return 0; }

unsigned int InputStream::GetPreferredInputBlockSize() const { return 0xFFFFFFFFu; }

void InputStream::SetPreferredInputBlockSize(unsigned int) {}

long long InputStream::GetRemainingLength() const { return -1; }
