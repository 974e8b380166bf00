/*
 * Offers the file of an LFStream through the InputStream calls; nothing here takes a lock. Read
 * clears the state flags after reaching the end, and Skip and Seek clear them before moving, so an
 * earlier end does not block later use. Read and Skip throw with the stream buffer's last error,
 * while Seek leaves a failure in the stream state. The position queries go to the buffer directly
 * and so work whatever the flags are.
 */
#include "tagcore/io/LFInputStream.h"

#include <cerrno>

#include "tagcore/foundation/StreamIOException.h"

LFInputStream::LFInputStream() = default;

LFInputStream::LFInputStream(const LFStream::BufferSize& size) : LFStream(size) {}

LFInputStream::LFInputStream(const char* path, int mode, int share) : LFStream(path, mode, share) {}

LFInputStream::LFInputStream(const char* path, int mode, int share, unsigned int bufferSize)
    : LFStream(path, mode, share, bufferSize) {}

LFInputStream::LFInputStream(const char* path, std::ios_base::openmode mode, int share)
    : LFStream(path, mode, share) {}

LFInputStream::~LFInputStream() = default;

unsigned int LFInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    while (done < count) {
        unsigned int want = count - done;
        // Keeps each request within a signed 32-bit streamsize; larger counts take more than one
        // turn.
        if (want > 0x7FFFFFFFu)
            want = 0x7FFFFFFFu;
        read(reinterpret_cast<char*>(buffer + done), static_cast<std::streamsize>(want));
        unsigned int got = static_cast<unsigned int>(gcount());
        done += got;
        if (got < want)
            break;
    }
    if (done == 0 && count > 0 && fail() && !eof()) {
        // The error comes from the stream buffer, since errno may have changed since the failed
        // call. It is put back into errno so that both the exception and errno report the same
        // number.
        int error = LastError();
        errno = error;
        throw StreamIOException("LFInputStream::read(): I/O error in fstream::read", TCSystemCallFailed, error);
    }
    // A short read at the end leaves the stream usable for the next seek.
    if (eof())
        clear();
    return done;
}

unsigned int LFInputStream::Skip(unsigned int count) {
    clear();
    std::streampos before = tellg();
    // No position can be had, for instance because no file is open, so nothing was skipped.
    if (before == std::streampos(-1))
        return 0;
    seekg(static_cast<std::streamoff>(count), std::ios_base::cur);
    if (fail()) {
        int error = LastError();
        throw StreamIOException("LFInputStream::Skip(): I/O error", TCSystemCallFailed, error);
    }
    std::streampos after = tellg();
    if (after == std::streampos(-1))
        return 0;
    // Taken from the two positions rather than from count, so the result is the distance really
    // moved.
    return static_cast<unsigned int>(static_cast<std::streamoff>(after - before));
}

void LFInputStream::Seek(unsigned int position) {
    clear();
    // For example, 0x80000000 becomes a move to 0x7FFFFFFF followed by one of 1 byte.
    if (position >= 0x80000000u) {
        // Two moves, as a stream whose offsets stop at 2 GiB would make them.
        seekg(static_cast<std::streamoff>(0x7FFFFFFF), std::ios_base::beg);
        seekg(static_cast<std::streamoff>(position - 0x7FFFFFFFu), std::ios_base::cur);
    } else {
        seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
    }
}

int LFInputStream::CanSeek() const { return 1; }

int LFInputStream::Length() const { return -1; }

unsigned int LFInputStream::GetStreamPosition() const {
    long long at = const_cast<LFInputStream*>(this)->rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    // A failed query gives 0, which looks the same as the start of the file.
    return at < 0 ? 0u : static_cast<unsigned int>(at);
}

unsigned int LFInputStream::GetPreferredInputBlockSize() const {
    // With a default size of 0, streams that use it get no buffer, and the answer is then the same
    // as the base class gives.
    return LFStream::itsDefaultBufferSize ? LFStream::itsDefaultBufferSize : 0xFFFFFFFFu;
}

void LFInputStream::SetPreferredInputBlockSize(unsigned int) {}

// This also gives up a held lock before the file is closed.
void LFInputStream::Close() { LFStream::close(); }

long long LFInputStream::GetRemainingLength() const {
    long long size = FileSize();
    if (size < 0)
        return -1;
    long long at = const_cast<LFInputStream*>(this)->rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (at < 0)
        return -1;
    // A position beyond the end counts as nothing left: size 100 at position 30 gives 70, at
    // position 120 gives 0.
    return size > at ? size - at : 0;
}
