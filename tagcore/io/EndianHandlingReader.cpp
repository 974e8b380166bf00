/*
 * Reads numbers of 2, 4 and 8 bytes from a source and reverses their bytes when the source's order
 * is not the host's. Single values go through ReadSingle and arrays through ReadArray; plain
 * bytes, skips and positions pass straight to the source. The reads return byte counts, not value
 * counts. A number or array that arrives incomplete gives 0 with reversal, and the count of bytes
 * that came without it.
 */
#include "tagcore/io/EndianHandlingReader.h"

#include "tagcore/foundation/ByteReversal.h"

EndianHandlingReader::EndianHandlingReader(InputStream& source, TCEndian::EndianType endian)
    : itsSource(&source), itsOwnedSource(nullptr), itsEndian(endian) {}

// Taking a pointer hands over ownership: the destructor deletes this source, while the reference
// form only borrows.
EndianHandlingReader::EndianHandlingReader(InputStream* source, TCEndian::EndianType endian)
    : itsSource(source), itsOwnedSource(source), itsEndian(endian) {}

// The copy borrows even when other owns, so the source is deleted once; other must then outlive
// the copy's use of it.
EndianHandlingReader::EndianHandlingReader(const EndianHandlingReader& other)
    : InputStream(other), itsSource(other.itsSource), itsOwnedSource(nullptr), itsEndian(other.itsEndian) {}

// Both readers advance the same source, so this one goes on where other stopped, in the given byte
// order.
EndianHandlingReader::EndianHandlingReader(const EndianHandlingReader& other, TCEndian::EndianType endian)
    : InputStream(other), itsSource(other.itsSource), itsOwnedSource(nullptr), itsEndian(endian) {}

EndianHandlingReader::~EndianHandlingReader() { delete itsOwnedSource; }

unsigned int EndianHandlingReader::ReadSingle(void* value, unsigned int width) {
    unsigned char bytes[8];
    // Goes straight into value, so a short read can leave it partly filled; on the reversed path a
    // short read leaves it untouched.
    if (!NeedsReversal())
        return itsSource->Read(static_cast<unsigned char*>(value), width);
    if (itsSource->Read(bytes, width) < width)
        return 0;
    CopyReversed(static_cast<unsigned char*>(value), bytes, 1, width);
    return width;
}

unsigned int EndianHandlingReader::ReadArray(void* values, unsigned int count, unsigned int width) {
    // One read for the whole array (in pieces only beyond what one call can carry), then one pass of
    // reversal when the order is not the host's.
    unsigned char* out = static_cast<unsigned char*>(values);
    // Widened before multiplying: 600000000 values of width 8 are 4800000000 bytes, more than 32
    // bits hold.
    unsigned long long total = static_cast<unsigned long long>(count) * width;
    const unsigned long long piece = 0x40000000ull; // a multiple of every width
    unsigned long long done = 0;
    // With nothing to read, the source is called only when no reversal is needed.
    if (total == 0) {
        if (NeedsReversal())
            return 0;
        return itsSource->Read(out, 0);
    }
    while (done < total) {
        unsigned long long want = total - done < piece ? total - done : piece;
        unsigned int got = itsSource->Read(out + done, static_cast<unsigned int>(want));
        done += got;
        if (got < want)
            break;
    }
    if (!NeedsReversal())
        return static_cast<unsigned int>(done);
    // Reverses whole numbers only: 10 of 12 bytes at width 4 give 2 reversed numbers and 2 bytes
    // as read, and the result is 0.
    ReverseNumbers(out, done / width, width);
    if (done < total)
        return 0;
    return static_cast<unsigned int>(done);
}

unsigned int EndianHandlingReader::Read(unsigned char& value) { return itsSource->Read(&value, 1); }
unsigned int EndianHandlingReader::Read(char& value) {
    return itsSource->Read(reinterpret_cast<unsigned char*>(&value), 1);
}
unsigned int EndianHandlingReader::Read(unsigned char* buffer, unsigned int count) {
    return itsSource->Read(buffer, count);
}
unsigned int EndianHandlingReader::Read(char* buffer, unsigned int count) {
    return itsSource->Read(reinterpret_cast<unsigned char*>(buffer), count);
}
// The width must be the size of the type, as ReadSingle sees only raw memory.
unsigned int EndianHandlingReader::Read(unsigned short& value) { return ReadSingle(&value, 2); }
unsigned int EndianHandlingReader::Read(short& value) { return ReadSingle(&value, 2); }
unsigned int EndianHandlingReader::Read(unsigned int& value) { return ReadSingle(&value, 4); }
unsigned int EndianHandlingReader::Read(int& value) { return ReadSingle(&value, 4); }
unsigned int EndianHandlingReader::Read(float& value) { return ReadSingle(&value, 4); }
unsigned int EndianHandlingReader::Read(double& value) { return ReadSingle(&value, 8); }
unsigned int EndianHandlingReader::Read(unsigned short* values, unsigned int count) { return ReadArray(values, count, 2); }
unsigned int EndianHandlingReader::Read(short* values, unsigned int count) { return ReadArray(values, count, 2); }
unsigned int EndianHandlingReader::Read(unsigned int* values, unsigned int count) { return ReadArray(values, count, 4); }
unsigned int EndianHandlingReader::Read(int* values, unsigned int count) { return ReadArray(values, count, 4); }
unsigned int EndianHandlingReader::Read(float* values, unsigned int count) { return ReadArray(values, count, 4); }
unsigned int EndianHandlingReader::Read(double* values, unsigned int count) { return ReadArray(values, count, 8); }

// Counts are in bytes, not values: passing over three ints takes 12.
unsigned int EndianHandlingReader::Skip(unsigned int count) { return itsSource->Skip(count); }
void EndianHandlingReader::Seek(unsigned int position) { itsSource->Seek(position); }
int EndianHandlingReader::CanSeek() const { return itsSource->CanSeek(); }
unsigned int EndianHandlingReader::GetStreamPosition() const { return itsSource->GetStreamPosition(); }
void EndianHandlingReader::Close() { itsSource->Close(); }
long long EndianHandlingReader::GetRemainingLength() const { return itsSource->GetRemainingLength(); }
