/*
 * Moves bytes between a stream and a file descriptor through one buffer, which serves either
 * reading or writing and is empty when idle. The first read or write in a new direction goes
 * through ToIdle, which settles the old direction, and then sets the mode. Reads end in ReadFile
 * and writes in WriteFile, which both retry interrupted calls. The system's own file offset runs
 * ahead of the reader and behind the writer, so Position corrects it by what the buffer holds.
 * Failures are kept in itsLastError, and the stream operations mostly pass them on through Fail.
 */
#include "tagcore/io/LFStreamBuffer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// The most bytes one system call is asked to move.
const std::size_t MaximumTransfer = 0x7FFFF000u;
} // namespace

// The result of Close is dropped here, so a caller that must know whether the last output reached
// the file has to close first.
LFStreamBuffer::~LFStreamBuffer() {
    if (itsFd >= 0) {
        try {
            Close();
        } catch (...) {
        }
    }
}

bool LFStreamBuffer::Open(const char* path, int flags, bool atEnd) {
    if (itsFd >= 0 || !path) {
        errno = itsFd >= 0 ? EBUSY : EINVAL;
        itsLastError = errno;
        return false;
    }
    int fd;
    // A signal can interrupt the call before the file is open, so it is tried again. The 0666
    // permissions matter only when the flags create the file, and the process's umask reduces
    // them.
    do
        fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        itsLastError = errno;
        return false;
    }
    if (atEnd && ::lseek(fd, 0, SEEK_END) < 0) {
        // The error is saved before the descriptor is closed, because that call may change errno.
        itsLastError = errno;
        ::close(fd);
        errno = itsLastError;
        return false;
    }
    itsFd = fd;
    // With both areas empty, the first read or write must come through the virtual functions,
    // which choose the mode.
    itsMode = Idle;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    return true;
}

bool LFStreamBuffer::Close() {
    if (itsFd < 0)
        return false;
    bool ok = true;
    int error = 0;
    // A failed flush does not keep the file open. Its error is remembered and wins over a later
    // error from closing, since it is the first cause.
    if (itsMode == Writing && !FlushOutput()) {
        ok = false;
        error = itsLastError;
    }
    itsMode = Idle;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    if (::close(itsFd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The descriptor is given up even when closing fails, so it is never closed twice; the system
    // may already have reused its number.
    itsFd = -1;
    if (!ok) {
        itsLastError = error;
        errno = error;
    }
    return ok;
}

// ToIdle comes first because the get and put areas point into the old buffer. A null pointer or a
// size of 0 both end as no buffer and size 0, so the other methods need to test itsBuffer only.
void LFStreamBuffer::UseBuffer(char* buffer, std::size_t size) {
    ToIdle();
    itsBuffer = size ? buffer : nullptr;
    itsSize = buffer ? size : 0;
}

// A negative size counts as 0 and makes the stream unbuffered.
std::streambuf* LFStreamBuffer::setbuf(char* buffer, std::streamsize size) {
    UseBuffer(buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
    return this;
}

long long LFStreamBuffer::Size() const {
    struct stat st;
    if (itsFd < 0 || ::fstat(itsFd, &st) != 0)
        return -1;
    long long size = st.st_size;
    // Output still in the buffer beyond the end counts.
    if (itsMode == Writing) {
        // With 100 bytes in the file, a system offset of 95 and 20 bytes pending, the end is 115
        // and becomes the size. At offset 50 with 5 pending, the end is 55 and the size stays 100.
        long long end = Position();
        if (end > size)
            size = end;
    }
    return size;
}

long long LFStreamBuffer::Position() const {
    if (itsFd < 0)
        return -1;
    off_t at = ::lseek(itsFd, 0, SEEK_CUR);
    if (at < 0)
        return -1;
    // After a read of 4096 bytes of which 100 were consumed, the system offset is 4096 and 3996
    // are unread, which gives 100. When writing, the pending bytes are added instead.
    if (itsMode == Reading)
        return static_cast<long long>(at) - (egptr() - gptr());
    if (itsMode == Writing)
        return static_cast<long long>(at) + (pptr() - pbase());
    return at;
}

void LFStreamBuffer::Fail(int error) {
    itsLastError = error;
    errno = error;
    throw std::system_error(error, std::generic_category());
}

// May return fewer bytes than asked for, and 0 at the end of the file. Callers must go by the
// result, which also makes the cap on count harmless.
long long LFStreamBuffer::ReadFile(char* data, std::size_t count) {
    if (count > MaximumTransfer)
        count = MaximumTransfer;
    for (;;) {
        ssize_t got = ::read(itsFd, data, count);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            itsLastError = errno;
            return -1;
        }
    }
}

// The system may accept only part of a piece, so the loop goes on from where it stopped: if 4096
// of 10000 bytes are taken, the next call offers 5904.
bool LFStreamBuffer::WriteFile(const char* data, std::size_t count) {
    while (count > 0) {
        std::size_t piece = count > MaximumTransfer ? MaximumTransfer : count;
        ssize_t put = ::write(itsFd, data, piece);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            itsLastError = errno;
            return false;
        }
        // No progress without an error would repeat forever, so it is turned into an input/output
        // error.
        if (put == 0) {
            itsLastError = errno = EIO;
            return false;
        }
        data += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool LFStreamBuffer::FlushOutput() {
    if (itsMode != Writing)
        return true;
    const char* from = pbase();
    std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    if (count > 0 && !WriteFile(from, count)) {
        // What could not be written stays pending; the caller reports the failure.
        return false;
    }
    // Starts the put area again at the front of the buffer. Without a buffer the area is empty, so
    // each single byte reaches overflow.
    setp(itsBuffer, itsBuffer ? itsBuffer + itsSize : nullptr);
    return true;
}

bool LFStreamBuffer::ToIdle() {
    if (itsFd < 0) {
        itsMode = Idle;
        return true;
    }
    if (itsMode == Writing) {
        if (!FlushOutput())
            return false;
        setp(nullptr, nullptr);
    } else if (itsMode == Reading) {
        // The system has read ahead of the caller. With 4096 bytes read and 100 consumed, the
        // offset moves back by 3996 to 100, so that a following write lands where reading stopped.
        // When nothing is unread the call is skipped, which also lets files that cannot seek
        // change direction.
        off_t unread = egptr() - gptr();
        if (unread > 0 && ::lseek(itsFd, -unread, SEEK_CUR) < 0) {
            itsLastError = errno;
            return false;
        }
        setg(nullptr, nullptr, nullptr);
    }
    itsMode = Idle;
    return true;
}

// Returns the next byte without consuming it, refilling the area only when it is spent.
LFStreamBuffer::int_type LFStreamBuffer::underflow() {
    if (itsFd < 0)
        return traits_type::eof();
    if (itsMode == Reading && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (itsMode != Reading) {
        if (!ToIdle())
            Fail(itsLastError);
        itsMode = Reading;
    }
    // Without a buffer, a single member byte serves as the get area, because the byte returned
    // must stay readable until it is consumed.
    char* area = itsBuffer ? itsBuffer : &itsOneByte;
    std::size_t size = itsBuffer ? itsSize : 1;
    long long got = ReadFile(area, size);
    if (got < 0) {
        // An empty area makes the next read try the file again instead of returning old bytes.
        setg(area, area, area);
        Fail(itsLastError);
    }
    setg(area, area, area + got);
    if (got == 0)
        return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

// Hands out buffered bytes first, then loops until n bytes are delivered or the file ends. A
// result below n therefore means the end of the file or an error after some bytes.
std::streamsize LFStreamBuffer::xsgetn(char* s, std::streamsize n) {
    if (itsFd < 0 || n <= 0)
        return 0;
    if (itsMode != Reading) {
        if (!ToIdle())
            Fail(itsLastError);
        itsMode = Reading;
        setg(nullptr, nullptr, nullptr);
    }
    std::streamsize done = 0;
    std::streamsize buffered = egptr() - gptr();
    if (buffered > 0) {
        std::streamsize take = buffered < n ? buffered : n;
        std::memcpy(s, gptr(), static_cast<std::size_t>(take));
        gbump(static_cast<int>(take));
        done = take;
    }
    while (done < n) {
        std::size_t rest = static_cast<std::size_t>(n - done);
        if (rest >= itsSize || !itsBuffer) {
            // Large reads (and every read without a buffer) go straight into the caller's memory.
            long long got = ReadFile(s + done, rest);
            if (got < 0) {
                // Bytes already copied are reported as a short count, since an exception would
                // lose that count. The error then shows only in itsLastError.
                if (done > 0)
                    break;
                Fail(itsLastError);
            }
            if (got == 0)
                break;
            done += got;
        } else {
            long long got = ReadFile(itsBuffer, itsSize);
            if (got < 0) {
                setg(itsBuffer, itsBuffer, itsBuffer);
                if (done > 0)
                    break;
                Fail(itsLastError);
            }
            // A small remainder is served from a full buffer read: if 10 bytes are wanted and 4096
            // arrive, 4086 stay for later reads.
            setg(itsBuffer, itsBuffer, itsBuffer + got);
            if (got == 0)
                break;
            std::streamsize take = got < static_cast<long long>(rest) ? got : static_cast<std::streamsize>(rest);
            std::memcpy(s + done, itsBuffer, static_cast<std::size_t>(take));
            gbump(static_cast<int>(take));
            done += take;
        }
    }
    return done;
}

// Called when the put area has no room, which includes the first write after idling or reading.
LFStreamBuffer::int_type LFStreamBuffer::overflow(int_type c) {
    if (itsFd < 0)
        return traits_type::eof();
    if (itsMode != Writing) {
        if (!ToIdle())
            Fail(itsLastError);
        itsMode = Writing;
        setp(itsBuffer, itsBuffer ? itsBuffer + itsSize : nullptr);
    }
    // An end-of-file argument carries no byte and only asks for a flush; not_eof turns it into a
    // value that signals success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return FlushOutput() ? traits_type::not_eof(c) : (Fail(itsLastError), traits_type::eof());
    if (!itsBuffer) {
        char byte = traits_type::to_char_type(c);
        if (!WriteFile(&byte, 1))
            Fail(itsLastError);
        return c;
    }
    if (pptr() == epptr() && !FlushOutput())
        Fail(itsLastError);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

// Takes all n bytes or throws. With a 4096-byte buffer holding 4000, a write of 200 exceeds the
// room of 96, so the 4000 are flushed and the 200 buffered. A write of 5000 goes to the file
// directly after the flush.
std::streamsize LFStreamBuffer::xsputn(const char* s, std::streamsize n) {
    if (itsFd < 0 || n <= 0)
        return 0;
    if (itsMode != Writing) {
        if (!ToIdle())
            Fail(itsLastError);
        itsMode = Writing;
        setp(itsBuffer, itsBuffer ? itsBuffer + itsSize : nullptr);
    }
    std::size_t count = static_cast<std::size_t>(n);
    std::size_t room = static_cast<std::size_t>(epptr() - pptr());
    if (itsBuffer && count <= room) {
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }
    // Pending bytes must go out before the new ones, or the file would receive them in the wrong
    // order.
    if (!FlushOutput())
        Fail(itsLastError);
    if (itsBuffer && count < itsSize) {
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }
    if (!WriteFile(s, count))
        Fail(itsLastError);
    return n;
}

// Writes pending output and leaves unread input alone. Failure is returned as -1 here, not thrown.
int LFStreamBuffer::sync() {
    if (itsFd < 0)
        return 0;
    if (itsMode == Writing)
        return FlushOutput() ? 0 : -1;
    return 0;
}

// Reading and writing share one file offset, so the open mode argument is not used.
LFStreamBuffer::pos_type LFStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir way,
                                                 std::ios_base::openmode) {
    if (itsFd < 0)
        return pos_type(off_type(-1));
    // Asking for the position must not disturb the stream, so this neither flushes nor drops
    // buffered input.
    if (way == std::ios_base::cur && offset == 0) {
        long long at = Position();
        return at < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(at));
    }
    long long target;
    if (way == std::ios_base::beg) {
        target = offset;
    } else if (way == std::ios_base::cur) {
        long long at = Position();
        if (at < 0)
            return pos_type(off_type(-1));
        // Relative moves start from the caller's position, not the system's: with 4096 bytes read
        // and 100 consumed, an offset of 10 leads to 110.
        target = at + offset;
    } else {
        long long size = Size();
        if (size < 0)
            return pos_type(off_type(-1));
        target = size + offset;
    }
    if (target < 0)
        return pos_type(off_type(-1));
    // A move within the bytes already read needs no system call.
    if (itsMode == Reading && eback()) {
        off_t fileAt = ::lseek(itsFd, 0, SEEK_CUR);
        long long areaStart = static_cast<long long>(fileAt) - (egptr() - eback());
        if (fileAt >= 0 && target >= areaStart && target <= fileAt) {
            setg(eback(), eback() + (target - areaStart), egptr());
            return pos_type(static_cast<off_type>(target));
        }
    }
    // Pending output belongs at the old offset, so it is written before the offset moves.
    if (itsMode == Writing && !FlushOutput())
        return pos_type(off_type(-1));
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    itsMode = Idle;
    // The target is absolute, so unread input can be dropped without first moving the offset back.
    off_t at = ::lseek(itsFd, static_cast<off_t>(target), SEEK_SET);
    if (at < 0) {
        itsLastError = errno;
        return pos_type(off_type(-1));
    }
    return pos_type(static_cast<off_type>(at));
}

LFStreamBuffer::pos_type LFStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}
