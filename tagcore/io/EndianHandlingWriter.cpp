/*
 * Sends numbers to a borrowed target stream, either as they lie in memory or with the bytes of
 * each number reversed in a temporary copy, so the caller's data is never changed. The typed Write
 * calls reduce to an address, a count and a width in bytes, which WriteSingle and WriteArray
 * handle; bytes and IOBuffers have no order and go straight to the target. The target pointer and
 * the byte order are the only state, so the target must outlive the writer and its copies.
 */
#include "tagcore/io/EndianHandlingWriter.h"

#include <memory>

#include "tagcore/foundation/ByteReversal.h"
#include "tagcore/io/OutputStream.h"

EndianHandlingWriter::EndianHandlingWriter(OutputStream& target, TCEndian::EndianType endian)
    : itsTarget(&target), itsEndian(endian) {}

// Shares the other writer's target. As neither writer buffers, calls on the two can alternate and
// their bytes reach the target in call order, for example for a section in the other byte order.
EndianHandlingWriter::EndianHandlingWriter(const EndianHandlingWriter& other, TCEndian::EndianType endian)
    : itsTarget(other.itsTarget), itsEndian(endian) {}

void EndianHandlingWriter::WriteSingle(const void* value, unsigned int width) {
    if (!NeedsReversal()) {
        itsTarget->Write(static_cast<const unsigned char*>(value), width);
        return;
    }
    // Eight bytes hold the widest single value, a double. With reversal on a little-endian host,
    // 0x01020304 lies in memory as 04 03 02 01 and goes out as 01 02 03 04.
    unsigned char bytes[8];
    CopyReversed(bytes, static_cast<const unsigned char*>(value), 1, width);
    itsTarget->Write(bytes, width);
}

void EndianHandlingWriter::WriteArray(const void* values, unsigned int count, unsigned int width) {
    const unsigned char* in = static_cast<const unsigned char*>(values);
    // Widened before multiplying: 0x20000000 doubles take 0x100000000 bytes, which would wrap to 0
    // in 32 bits.
    unsigned long long total = static_cast<unsigned long long>(count) * width;
    if (!NeedsReversal()) {
        // The target takes a 32-bit count, so a larger total goes out in pieces of 1 GiB. That
        // size is a multiple of 2, 4 and 8, so no number is split between two pieces.
        const unsigned long long piece = 0x40000000ull;
        unsigned long long done = 0;
        // The test comes last, so an empty array still makes one call on the target, with length
        // 0.
        do {
            unsigned long long n = total - done < piece ? total - done : piece;
            itsTarget->Write(in + done, static_cast<unsigned int>(n));
            done += n;
        } while (done < total);
        return;
    }
    WriteReversed(*itsTarget, in, count, width);
}

void EndianHandlingWriter::WriteReversed(OutputStream& target, const unsigned char* values, unsigned long long count,
                                         unsigned int width) {
    // A width of 0 would divide by zero below. With a count of 0 the target gets no call at all on
    // this path.
    if (count == 0 || width == 0)
        return;
    const unsigned long long blockBytes = 1ull << 20;
    const unsigned long long total = count * width;
    // Small runs (most elements) need no block of their own.
    unsigned char small[8192];
    // Owned by a smart pointer so that the block is freed even when the target throws in the
    // middle of the run.
    std::unique_ptr<unsigned char[]> large;
    unsigned char* block = small;
    unsigned long long perBlock = sizeof small / width;
    if (total > sizeof small) {
        // Counted in whole numbers and never larger than needed: 3000 ints make 12000 bytes and
        // get a block of just that size, while a million doubles go through a 1 MiB block holding
        // 131072 of them at a time.
        perBlock = (total < blockBytes ? total : blockBytes) / width;
        large.reset(new unsigned char[perBlock * width]);
        block = large.get();
    }
    unsigned long long left = count;
    while (left > 0) {
        const unsigned long long n = left < perBlock ? left : perBlock;
        CopyReversed(block, values, n, width);
        // For the supported widths n * width is at most 1 MiB, so the narrowing cast loses
        // nothing.
        target.Write(block, static_cast<unsigned int>(n * width));
        values += n * width;
        left -= n;
    }
}

void EndianHandlingWriter::Write(unsigned char value) { itsTarget->Write(&value, 1); }
void EndianHandlingWriter::Write(char value) { itsTarget->Write(reinterpret_cast<const unsigned char*>(&value), 1); }
void EndianHandlingWriter::Write(const unsigned char* data, unsigned int count) { itsTarget->Write(data, count); }
void EndianHandlingWriter::Write(const char* data, unsigned int count) {
    itsTarget->Write(reinterpret_cast<const unsigned char*>(data), count);
}
void EndianHandlingWriter::Write(IOBuffer* buffer) { itsTarget->Write(buffer); }
void EndianHandlingWriter::Write(unsigned short value) { WriteSingle(&value, 2); }
void EndianHandlingWriter::Write(short value) { WriteSingle(&value, 2); }
void EndianHandlingWriter::Write(unsigned int value) { WriteSingle(&value, 4); }
void EndianHandlingWriter::Write(int value) { WriteSingle(&value, 4); }
void EndianHandlingWriter::Write(float value) { WriteSingle(&value, 4); }
void EndianHandlingWriter::Write(double value) { WriteSingle(&value, 8); }
void EndianHandlingWriter::Write(const unsigned short* values, unsigned int count) { WriteArray(values, count, 2); }
void EndianHandlingWriter::Write(const short* values, unsigned int count) { WriteArray(values, count, 2); }
void EndianHandlingWriter::Write(const unsigned int* values, unsigned int count) { WriteArray(values, count, 4); }
void EndianHandlingWriter::Write(const int* values, unsigned int count) { WriteArray(values, count, 4); }
void EndianHandlingWriter::Write(const float* values, unsigned int count) { WriteArray(values, count, 4); }
void EndianHandlingWriter::Write(const double* values, unsigned int count) { WriteArray(values, count, 8); }
void EndianHandlingWriter::Write64(const void* values, unsigned int count) { WriteArray(values, count, 8); }

void EndianHandlingWriter::Flush() { itsTarget->Flush(); }

unsigned int EndianHandlingWriter::GetMaximumOutputBlockSize() const { return itsTarget->GetMaximumOutputBlockSize(); }
