/*
 * Opens zip archives through minizip and puts their entries into memory, a borrowed descriptor or
 * a named file; a writer handle can produce an archive's closing record. ZipHandle holds the state
 * of one open archive, and minizip pulls its bytes through the Source callbacks. ReadEntry moves
 * the reader to an entry and caches its details, EntryData then turns the raw data into checked
 * output, and ZipExtract sends that to its target. Calls on a handle share one reader position and
 * one open entry, so work on another entry first ends a piecewise extraction, and nothing here
 * locks the handle. The close function must match the handle's kind and frees it.
 */
#include "launchers/discstart/zip/ZipArchive.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 16384;
constexpr std::uint64_t kEpochDifference = 11644473600ULL; // seconds from 1601-01-01 to 1970-01-01
// File times here count units of 100 nanoseconds.
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

// ---------------------------------------------------------------------------------------------------
// The archive's bytes for the zip reader: a descriptor from a start offset, or a memory block.

struct Source {
    int fd = -1;
    // Set only when the path was opened here; a descriptor handed in by the caller stays the
    // caller's to close.
    bool ownsFd = false;
    std::uint64_t start = 0; // of the archive within the descriptor
    // When set, the reads come from this block and fd is not used. The block is borrowed, not
    // copied.
    const unsigned char* memory = nullptr;
    std::uint64_t size = 0; // of the memory block
    // Counts from the archive's first byte for both kinds of source; ReadAt adds start to it for a
    // descriptor.
    std::uint64_t position = 0;
    // Once set it is not cleared, so SourceError goes on reporting a read error for the life of
    // the source.
    bool failed = false;
    // The zip reader asks for headers a few bytes at a time: a descriptor is read through a window.
    std::unique_ptr<unsigned char[]> window;
    // The archive offset of the window's first byte. Only windowSize bytes from there are valid,
    // fewer than kWindowSize near the end.
    std::uint64_t windowStart = 0;
    std::size_t windowSize = 0;
};

constexpr std::size_t kWindowSize = 65536;

// Reads from the descriptor at the archive offset; the bytes read (fewer at the end), or -1.
ssize_t ReadAt(Source* source, void* buffer, std::size_t size, std::uint64_t offset) {
    // pread takes its own offset, so the descriptor's file position is left where the caller had
    // it. It may return less than was asked, hence the loop.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(source->fd, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(source->start + offset + done));
        // A signal broke in before any byte was read; the same piece is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The "file name" given to unzOpen2_64 is really the address of the Source. It is handed back as
// the stream, which the other callbacks cast to Source again.
voidpf SourceOpen(voidpf, const void* source, int) {
    return const_cast<void*>(source);
}

// Returns the bytes copied and moves position by as many. An error gives 0 with failed set, which
// is how minizip can tell it from the end of the archive through SourceError.
uLong SourceRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* source = static_cast<Source*>(stream);
    if (source->memory) {
        if (source->position >= source->size)
            return 0;
        const std::uint64_t n = std::min<std::uint64_t>(size, source->size - source->position);
        std::memcpy(buffer, source->memory + source->position, n);
        source->position += n;
        return static_cast<uLong>(n);
    }
    // A request as large as the window gains nothing from it, so it goes straight into the
    // caller's buffer and leaves the window as it was.
    if (size >= kWindowSize) {
        const ssize_t n = ReadAt(source, buffer, size, source->position);
        if (n < 0) {
            source->failed = true;
            return 0;
        }
        source->position += static_cast<std::uint64_t>(n);
        return static_cast<uLong>(n);
    }
    if (!source->window)
        source->window.reset(new unsigned char[kWindowSize]);
    // The second test must come before the third, as it keeps the unsigned subtraction there from
    // wrapping. Example: with windowStart 1000 and windowSize 65536, position 66000 is 65000 bytes
    // in and has 536 left, so a request for 600 refills the window from 66000.
    const bool inside = source->position >= source->windowStart &&
                        source->position - source->windowStart <= source->windowSize &&
                        size <= source->windowSize - (source->position - source->windowStart);
    if (!inside) {
        const ssize_t n = ReadAt(source, source->window.get(), kWindowSize, source->position);
        if (n < 0) {
            source->failed = true;
            // The failed read may have overwritten part of the window, so its old contents must
            // not be served again.
            source->windowSize = 0;
            return 0;
        }
        source->windowStart = source->position;
        source->windowSize = static_cast<std::size_t>(n);
    }
    const std::uint64_t offset = source->position - source->windowStart;
    // Near the end of the archive even a fresh window can hold less than was asked, and the count
    // is cut to what is there.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, source->windowSize - offset));
    std::memcpy(buffer, source->window.get() + offset, n);
    source->position += n;
    return static_cast<uLong>(n);
}

// The archive is open for reading only, so every write reports zero bytes written.
uLong SourceWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T SourceTell(voidpf, voidpf stream) {
    return static_cast<Source*>(stream)->position;
}

// The distance from the archive's start to the end of the file, or 0 when the file cannot be
// examined or ends before that start.
std::uint64_t SourceSize(Source* source) {
    if (source->memory)
        return source->size;
    struct stat info {};
    if (fstat(source->fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < source->start)
        return 0;
    return static_cast<std::uint64_t>(info.st_size) - source->start;
}

// The offset is unsigned, so a seek only goes forward from its base. A position past the end is
// accepted, and a read from there returns 0 bytes.
long SourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* source = static_cast<Source*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = source->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = SourceSize(source);
        break;
    default:
        return -1;
    }
    // Tested before the addition, which would otherwise wrap round to a small position.
    if (offset > UINT64_MAX - base)
        return -1;
    source->position = base + offset;
    return 0;
}

// Leaves the descriptor open. ZipCloseReader closes it after unzClose, as does ZipOpenReader when
// opening fails, and both only if ownsFd is set.
int SourceClose(voidpf, voidpf) {
    return 0;
}

int SourceError(voidpf, voidpf stream) {
    return static_cast<Source*>(stream)->failed ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------
// Safe names, times, attributes.

bool Separator(char c) {
    // Both slashes count on every path handled here, so a backslash can never be part of a file
    // name.
    return c == '/' || c == '\\';
}

// Empty parts are kept: "/a//b" gives "", "a", "", "b", and "a/" gives "a", "". The result
// therefore has at least one part, even for an empty path, and PlaceOf relies on that when it
// takes the last one.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (Separator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Turns Unix seconds into 100-nanosecond units since 1601: 0 becomes 116444736000000000. Times
// before 1601 become 0, as the unsigned result cannot hold them.
std::uint64_t FileTimeOf(std::int64_t unixSeconds) {
    if (unixSeconds < -static_cast<std::int64_t>(kEpochDifference))
        return 0;
    return static_cast<std::uint64_t>(unixSeconds + static_cast<std::int64_t>(kEpochDifference)) *
           kTicksPerSecond;
}

// The reverse of FileTimeOf, keeping the fraction: 116444736000000005 gives 0 seconds and 500
// nanoseconds. The remainder is taken before the epoch is shifted, so tv_nsec is not negative even
// for times before 1970.
timespec TimespecOf(std::uint64_t fileTime) {
    timespec time{};
    const std::uint64_t seconds = fileTime / kTicksPerSecond;
    time.tv_sec =
        static_cast<time_t>(static_cast<std::int64_t>(seconds) - static_cast<std::int64_t>(kEpochDifference));
    time.tv_nsec = static_cast<long>((fileTime % kTicksPerSecond) * 100);
    return time;
}

// A DOS date and time (local time) as seconds since 1970 (UTC).
std::int64_t DosTimeSeconds(uLong dosDateTime) {
    const unsigned date = static_cast<unsigned>(dosDateTime >> 16);
    const unsigned time = static_cast<unsigned>(dosDateTime & 0xFFFF);
    std::tm local{};
    // DOS years count from 1980 and tm_year from 1900, hence 80. Example: a date of 0x5821 holds
    // 44, 1 and 1, which is 1 January 2024.
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    // A month or day of zero is not rejected, since mktime carries such values over: year 0, month
    // 0, day 0 becomes 30 November 1979.
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    // DOS stores seconds in steps of two.
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // Lets mktime work out whether daylight saving applied on that date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The top byte is widened to unsigned first, because shifting a value of 128 or more by 24 would
// overflow int.
std::uint32_t Little32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Times from the first "UT" block of a local extra field.
void ApplyExtendedTimestamp(const std::vector<unsigned char>& extra, ZipEntry& entry) {
    std::size_t at = 0;
    // Extra blocks follow one another as a two-byte id, a two-byte size and then the data, low
    // byte first. Four bytes or fewer cannot hold a block with any data, so the walk stops there.
    while (extra.size() - at > 4) {
        const unsigned id = extra[at] | (extra[at + 1] << 8);
        const std::size_t size = extra[at + 2] | (extra[at + 3] << 8);
        const std::size_t data = at + 4;
        if (id == 0x5455) {
            // The block's declared size may reach past the field; reading is held to the bytes
            // that exist.
            const std::size_t end = std::min(extra.size(), data + size);
            if (data >= end)
                return;
            const unsigned flags = extra[data];
            std::size_t field = data + 1;
            // The order follows the flag bits 0, 1 and 2. Only times whose bit is set take up
            // room: flags of 5 put the write time at data + 1 and the creation time at data + 5.
            std::uint64_t* times[] = {&entry.writeTime, &entry.accessTime, &entry.creationTime};
            for (int bit = 0; bit < 3; ++bit) {
                if ((flags & (1u << bit)) == 0)
                    continue;
                // A time that is flagged but cut off is skipped, and the entry keeps the value it
                // had before.
                if (field + 4 <= end)
                    *times[bit] = FileTimeOf(Little32(&extra[field]));
                field += 4;
            }
            return;
        }
        at = data + size;
        // Keeps at below the size, so the unsigned subtraction in the loop condition cannot wrap.
        if (at >= extra.size())
            return;
    }
}

// ApplyMode uses these to tell a regular file's mode from that of links, devices and the like.
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixRegular = 0100000;
// The most an extracted file or folder is given: rwxr-xr-x.
constexpr mode_t kMostPermissions = 0755;

// ---------------------------------------------------------------------------------------------------
// Folders and files below a base, through descriptors that never follow a symbolic link.

class Fd {
public:
    // Takes ownership of the descriptor; -1 stands for none, and functions returning an Fd use it
    // to signal failure.
    explicit Fd(int fd = -1) : itsFd(fd) {}
    ~Fd() {
        if (itsFd >= 0)
            close(itsFd);
    }
    // Having only move operations rules out copies, so a descriptor has one owner and is closed
    // once.
    Fd(Fd&& other) noexcept : itsFd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (itsFd >= 0)
                close(itsFd);
            itsFd = other.release();
        }
        return *this;
    }
    int get() const { return itsFd; }
    // Gives up ownership: the caller must now close the descriptor.
    int release() {
        int fd = itsFd;
        itsFd = -1;
        return fd;
    }

private:
    int itsFd;
};

// Creates every missing folder along the path: "/a/b" makes "/a", then "/a/b". The search starts
// at 1 to step over a leading slash. Links are followed here, unlike in OpenFolders, so a base
// folder may itself be reached through a link.
bool MakeFoldersOf(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX)
        return false;
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (mkdir(path.substr(0, at).c_str(), kMostPermissions) != 0 && errno != EEXIST)
            return false;
    }
    if (mkdir(path.c_str(), kMostPermissions) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also what mkdir reports for an ordinary file of that name, so the result has to be
    // checked to be a folder.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the given components below the start descriptor, created where missing; -1 on failure
// (a component that is a link, a file, "..", or a folder that cannot be made).
Fd OpenFolders(Fd start, const std::vector<std::string>& components) {
    Fd current = std::move(start);
    for (const std::string& part : components) {
        if (part.empty() || part == ".")
            continue;
        // Climbing out is refused outright rather than resolved, which keeps the walk below its
        // start.
        if (part == "..")
            return Fd();
        // An existing name of any sort passes this step; the open below decides whether it is a
        // real folder.
        if (mkdirat(current.get(), part.c_str(), kMostPermissions) != 0 && errno != EEXIST)
            return Fd();
        // Each step is taken relative to the descriptor of the folder before it, not by a full
        // path, so renaming or replacing a folder already passed cannot redirect the rest of the
        // walk. O_NOFOLLOW makes a link in this place fail.
        Fd next(openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return Fd();
        // The move closes the parent folder, so the walk does not pile up open descriptors.
        current = std::move(next);
    }
    return current;
}

// The folder a target path names (absolute, or below the base) and the target's last component.
struct TargetPlace {
    // Holds -1 when the place could not be reached; callers test this before using file.
    Fd folder;
    std::string file;
};

// With base "/data/" and target "a/b.txt", the folder is /data/a and the file is "b.txt". With
// wholeIsFolder the last component is a folder too, so "a/b" opens /data/a/b and leaves file
// empty.
TargetPlace PlaceOf(const std::string& base, const std::string& target, bool wholeIsFolder) {
    TargetPlace place;
    std::vector<std::string> parts = Components(target);
    const bool absolute = !target.empty() && Separator(target[0]);
    Fd start;
    if (absolute) {
        // An absolute target ignores the base and walks down from the root under the same rule, so
        // a link anywhere on its way makes it fail.
        start = Fd(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        std::string folder = base;
        // Trailing separators go, but a lone "/" stays, since an empty path would be refused.
        while (folder.size() > 1 && Separator(folder.back()))
            folder.pop_back();
        if (!MakeFoldersOf(folder))
            return place;
        start = Fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (start.get() < 0)
        return place;
    if (!wholeIsFolder) {
        // A target ending in a separator gives an empty name here, which ZipExtract refuses.
        place.file = parts.back();
        parts.pop_back();
    }
    place.folder = OpenFolders(std::move(start), parts);
    return place;
}

// Goes on after short writes and interruptions. On failure, part of the data may already have been
// written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, as retrying it could loop forever.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The Windows attributes and the Unix mode (0 when none) of an entry.
void AttributesOf(const unz_file_info64& info, const std::string& rawName, std::uint32_t& attributes,
                  std::uint32_t& unixMode) {
    // The upper byte of the version field tells which kind of system made the entry, and that
    // decides how external_fa is read.
    const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xFF;
    const std::uint32_t external = static_cast<std::uint32_t>(info.external_fa);
    attributes = 0;
    unixMode = 0;
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        attributes = external & (ZipAttribute::kReadOnly | ZipAttribute::kHidden | ZipAttribute::kSystem |
                                 ZipAttribute::kDirectory | ZipAttribute::kArchive);
    } else {
        // For the remaining hosts the upper half is a Unix mode. The two bits tested below are its
        // folder type bit and its owner write bit, shifted up by 16. Example: 0x81A40000 gives
        // mode 0100644 and only the archive attribute, while 0x816D0000 (0100555) is read-only as
        // well.
        unixMode = external >> 16;
        attributes = ZipAttribute::kArchive;
        if (external & 0x40000000u)
            attributes |= ZipAttribute::kDirectory;
        if ((external & 0x00800000u) == 0)
            attributes |= ZipAttribute::kReadOnly;
    }
    // A trailing separator marks a folder whatever the host. This needs the raw name, because
    // ZipSafeName drops the separator.
    if (!rawName.empty() && Separator(rawName.back()))
        attributes |= ZipAttribute::kDirectory;
}

// The data of the reader's current entry, inflated here from its raw bytes so that what the entry declares
// bounds it: nothing beyond the declared size is ever handed out, and data that run past that size, end
// short of it or do not match the check sum fail the entry. Stored and deflated entries are read.
class EntryData {
public:
    EntryData() = default;
    ~EntryData() { close(); }
    EntryData(const EntryData&) = delete;
    EntryData& operator=(const EntryData&) = delete;

    // Works on the entry the reader stands on, so GoTo or ReadEntry must have run first. A failed
    // open leaves nothing open.
    std::uint32_t open(unzFile archive, std::uint64_t declaredSize, std::uint32_t checkSum) {
        close();
        int method = 0;
        // The last argument asks for raw data, so minizip does not inflate it.
        if (unzOpenCurrentFile2(archive, &method, nullptr, 1) != UNZ_OK)
            return ZipResult::kInflateFailed;
        itsArchive = archive;
        if (method == Z_DEFLATED) {
            // Negative window bits tell zlib to expect bare deflate data without a zlib header,
            // which is how zip stores it.
            if (inflateInit2(&itsStream, -MAX_WBITS) != Z_OK) {
                // itsArchive is already set but itsInflating is not, so this closes the minizip
                // entry without ending an inflate state that was never set up.
                close();
                return ZipResult::kInflateFailed;
            }
            itsInflating = true;
        } else if (method != 0) {
            close();
            return ZipResult::kInflateFailed;
        }
        itsDeclared = declaredSize;
        itsExpectedSum = checkSum;
        return ZipResult::kOk;
    }

    // Whether every declared byte has been handed out.
    bool allRead() const { return itsProduced == itsDeclared; }

    // Size bytes of the entry into out, fewer only at the declared end; count is 0 only once every declared
    // byte was read.
    std::uint32_t read(char* out, std::size_t size, std::size_t& count) {
        count = 0;
        // Three limits apply: the caller's buffer, what fits both zlib's and minizip's integer
        // types, and what is left of the declared size. With 20000 bytes declared and a buffer of
        // 16384, successive calls ask for 16384, 3616 and then 0.
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::min<std::size_t>(size, UINT_MAX / 2), itsDeclared - itsProduced));
        if (wanted == 0)
            return ZipResult::kOk;
        if (!itsInflating) {
            const int n = unzReadCurrentFile(itsArchive, out, static_cast<unsigned>(wanted));
            if (n <= 0)
                return ZipResult::kInflateFailed; // the stored data end before the declared size
            count = static_cast<std::size_t>(n);
        } else {
            const std::uint32_t code = inflateInto(out, wanted, count);
            if (code != ZipResult::kOk)
                return code;
            if (count == 0)
                return ZipResult::kInflateFailed; // the deflated data end before the declared size
        }
        // The sum runs over exactly the bytes handed out, so it is complete once itsProduced
        // reaches itsDeclared.
        itsSum = crc32(itsSum, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(count));
        itsProduced += count;
        return ZipResult::kOk;
    }

    // After the last declared byte: the entry's data must end there and match the check sum.
    std::uint32_t finish() {
        // Asking for one more byte shows whether the data go on. This byte is neither handed out
        // nor added to the sum.
        char probe[1];
        std::size_t more = 0;
        std::uint32_t code = ZipResult::kOk;
        if (!itsInflating) {
            if (unzReadCurrentFile(itsArchive, probe, 1) != 0)
                code = ZipResult::kInflateFailed;
        } else if (!itsEnded) {
            // Output can be complete before inflate has met the end mark, and an entry of zero
            // declared bytes has not been inflated at all. The probe must therefore reach the end
            // without yielding a byte.
            code = inflateInto(probe, 1, more);
            if (code == ZipResult::kOk && (more != 0 || !itsEnded))
                code = ZipResult::kInflateFailed;
        }
        if (code == ZipResult::kOk && itsSum != itsExpectedSum)
            code = ZipResult::kInflateFailed;
        // Must follow the comparison above, since closing resets the sum.
        close();
        return code;
    }

    // May be called in any state and more than once: what is not open is skipped. The input buffer
    // is kept for the next entry.
    void close() {
        if (itsInflating)
            inflateEnd(&itsStream);
        if (itsArchive)
            unzCloseCurrentFile(itsArchive);
        itsArchive = nullptr;
        itsStream = z_stream{};
        itsInflating = itsEnded = false;
        itsDeclared = itsProduced = 0;
        itsSum = 0;
    }

private:
    // Inflates into out until it is full or the deflated data end.
    std::uint32_t inflateInto(char* out, std::size_t size, std::size_t& count) {
        itsStream.next_out = reinterpret_cast<Bytef*>(out);
        itsStream.avail_out = static_cast<uInt>(size);
        while (itsStream.avail_out > 0 && !itsEnded) {
            // Input that inflate has not used stays in itsStream from one call to the next, so new
            // raw bytes are fetched only when none are left.
            if (itsStream.avail_in == 0) {
                if (!itsInput)
                    itsInput.reset(new unsigned char[kBufferSize]);
                const int n = unzReadCurrentFile(itsArchive, itsInput.get(), kBufferSize);
                if (n <= 0)
                    return ZipResult::kInflateFailed; // the deflated data end without their end mark
                itsStream.next_in = itsInput.get();
                itsStream.avail_in = static_cast<uInt>(n);
            }
            const int result = inflate(&itsStream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that inflate could make no progress. With its input used up,
            // the loop goes round and fetches more.
            if (result == Z_STREAM_END)
                itsEnded = true;
            else if (result != Z_OK && !(result == Z_BUF_ERROR && itsStream.avail_in == 0))
                return ZipResult::kInflateFailed;
        }
        count = size - itsStream.avail_out;
        return ZipResult::kOk;
    }

    unzFile itsArchive = nullptr;
    z_stream itsStream{};
    bool itsInflating = false;
    bool itsEnded = false;
    std::uint64_t itsDeclared = 0;
    std::uint64_t itsProduced = 0;
    uLong itsSum = 0;
    std::uint32_t itsExpectedSum = 0;
    std::unique_ptr<unsigned char[]> itsInput;
};

} // namespace

// ---------------------------------------------------------------------------------------------------

struct ZipHandle {
    // The public functions check this before touching the fields of either side.
    int kind = 0; // 1 reader, 2 writer

    // Reader.
    Source source;
    // Reads through the address of source above, so the handle must stay in place until unzClose.
    unzFile archive = nullptr;
    int entryCount = 0;
    int current = -1;   // the entry the reader stands on
    int openEntry = -1; // the entry open for piecewise reading
    EntryData data;     // the data of the entry being extracted
    ZipEntry cached;
    // The cached fields describe this entry; -1 means that nothing has been read yet.
    int cachedIndex = -1;
    std::uint32_t cachedMode = 0; // the cached entry's Unix mode
    bool cachedEncrypted = false;
    std::uint64_t cachedSize = 0; // the cached entry's declared size and check sum
    std::uint32_t cachedSum = 0;
    std::string password;
    bool hasPassword = false;
    std::unique_ptr<char[]> buffer;
    // Ends in a separator once the reader is open; relative targets are placed below it.
    std::string base;
    mode_t umask = 022; // the process's, when the reader was opened

    // Writer.
    int outFd = -1;
    bool ownsOut = false;
    unsigned char* outMemory = nullptr;
    std::uint64_t outSize = 0;
    // Bytes put out so far, which for a memory target is also where the next ones go.
    std::uint64_t outPosition = 0;
    bool ended = false;
};

namespace {

// Drops a piecewise extraction; the next memory call for that entry starts again at its first
// byte.
void CloseOpenEntry(ZipHandle* handle) {
    handle->data.close();
    handle->openEntry = -1;
}

// The reader only steps forward, so going back means starting over: from entry 5, entry 7 takes
// two steps, while entry 3 takes a rewind and three steps. The caller checks that the index is in
// range.
bool GoTo(ZipHandle* handle, int index) {
    if (index < handle->current || handle->current < 0) {
        if (unzGoToFirstFile(handle->archive) != UNZ_OK)
            return false;
        handle->current = 0;
    }
    while (handle->current < index) {
        if (unzGoToNextFile(handle->archive) != UNZ_OK) {
            // After a failed step the position is unknown, and -1 makes the next call rewind.
            handle->current = -1;
            return false;
        }
        ++handle->current;
    }
    return true;
}

std::uint32_t ReadEntry(ZipHandle* handle, int index) {
    // Even when the details are cached the reader has to be moved, since EntryData opens whichever
    // entry it stands on. The test for index >= 0 keeps the initial -1 from matching.
    if (handle->cachedIndex == index && index >= 0)
        return GoTo(handle, index) ? ZipResult::kOk : ZipResult::kCorrupt;
    if (!GoTo(handle, index))
        return ZipResult::kCorrupt;
    unz_file_info64 info{};
    // The first call only learns the length of the name; the second fetches it into a buffer of
    // that size plus a terminator.
    if (unzGetCurrentFileInfo64(handle->archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipResult::kCorrupt;
    std::vector<char> nameBuffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(handle->archive, &info, nameBuffer.data(),
                                static_cast<uLong>(nameBuffer.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipResult::kCorrupt;
    const std::string rawName(nameBuffer.data(), info.size_filename);
    // The local header is checked by opening the entry raw; its extra field is then read whole.
    if (unzOpenCurrentFile2(handle->archive, nullptr, nullptr, 1) != UNZ_OK)
        return ZipResult::kCorrupt;
    std::vector<unsigned char> extra;
    // With no buffer given, the call returns the size of the extra field.
    const int extraSize = unzGetLocalExtrafield(handle->archive, nullptr, 0);
    if (extraSize < 0) {
        unzCloseCurrentFile(handle->archive);
        return ZipResult::kReadFailed;
    }
    extra.resize(static_cast<std::size_t>(extraSize));
    if (extraSize > 0 &&
        unzGetLocalExtrafield(handle->archive, extra.data(), static_cast<unsigned>(extraSize)) != extraSize) {
        unzCloseCurrentFile(handle->archive);
        return ZipResult::kReadFailed;
    }
    // The entry was opened for its local header only; extraction opens it again through EntryData.
    unzCloseCurrentFile(handle->archive);

    // No failure is returned from here on, so the cached fields change together and a failed read
    // leaves the former entry's details intact.
    ZipEntry entry;
    entry.index = index;
    entry.name = ZipSafeName(rawName);
    AttributesOf(info, rawName, entry.attributes, handle->cachedMode);
    const std::uint64_t dosTime = FileTimeOf(DosTimeSeconds(info.dosDate));
    // The DOS time fills all three first; the extended block then replaces those it carries, so
    // the order matters.
    entry.accessTime = entry.creationTime = entry.writeTime = dosTime;
    ApplyExtendedTimestamp(extra, entry);
    // The public sizes are 32 bits wide and stop at 4294967295. Extraction works from cachedSize,
    // which keeps the full value.
    entry.compressedSize = static_cast<std::uint32_t>(std::min<ZPOS64_T>(info.compressed_size, UINT32_MAX));
    entry.uncompressedSize =
        static_cast<std::uint32_t>(std::min<ZPOS64_T>(info.uncompressed_size, UINT32_MAX));
    handle->cachedEncrypted = (info.flag & 1) != 0;
    handle->cachedSize = info.uncompressed_size;
    handle->cachedSum = static_cast<std::uint32_t>(info.crc);
    handle->cached = std::move(entry);
    handle->cachedIndex = index;
    return ZipResult::kOk;
}

// Allocated on first use and then reused for later entries.
char* Buffer(ZipHandle* handle) {
    if (!handle->buffer)
        handle->buffer.reset(new char[kBufferSize]);
    return handle->buffer.get();
}

// Gives an extracted file its permissions: a Unix regular file's own permission bits, else read and write
// for everyone, kept within the owner's read, write and execute and the others' read and execute, less
// the umask, so that no archive makes a file others may change, or one that runs as its owner or group;
// a read-only entry loses every write bit.
void ApplyMode(int fd, std::uint32_t attributes, std::uint32_t unixMode, mode_t umask) {
    const std::uint32_t type = unixMode & kUnixTypeMask;
    mode_t mode = 0666;
    // Examples with umask 022: mode 0100777 ends as 0755, and an entry without a mode goes from
    // 0666 to 0644. A type other than regular, such as a link, has its permission bits ignored.
    if ((type == kUnixRegular || type == 0) && (unixMode & 0777) != 0)
        mode = static_cast<mode_t>(unixMode & 0777);
    mode &= kMostPermissions & ~umask;
    if (attributes & ZipAttribute::kReadOnly)
        mode &= static_cast<mode_t>(~0222);
    // fchmod does not apply the umask by itself, which is why it was taken off above. Loss of the
    // write bits does not affect the descriptor already open.
    fchmod(fd, mode);
}

// The process's file mode creation mask, read without changing it (umask() would change it for every
// thread while it is read).
mode_t ProcessUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    // Fallback when the status file cannot be read or has no such line: the mask can only be
    // learned by setting one, so the old value is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A memory target takes a piece whole or not at all.
std::uint32_t WriterOutput(ZipHandle* handle, const unsigned char* data, std::size_t size) {
    if (handle->outMemory) {
        if (handle->outPosition + size > handle->outSize)
            return ZipResult::kMemoryTooSmall;
        std::memcpy(handle->outMemory + handle->outPosition, data, size);
        handle->outPosition += size;
        return ZipResult::kOk;
    }
    // Also reached by a writer opened on a null memory target.
    if (handle->outFd < 0)
        return ZipResult::kNoOutput;
    if (!WriteAll(handle->outFd, reinterpret_cast<const char*>(data), size))
        return ZipResult::kWriteFailed;
    handle->outPosition += size;
    return ZipResult::kOk;
}

} // namespace

// Makes a relative name with forward slashes: "C:\dir\a.txt" becomes "dir/a.txt", and "/a/./b/"
// becomes "a/b". The result is empty when nothing usable is left, as with "/" or "..".
std::string ZipSafeName(const std::string& name) {
    std::vector<std::string> kept;
    std::vector<std::string> parts = Components(name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string& part = parts[i];
        if (i == 0 && part.size() >= 2 && part[1] == ':')
            part.erase(0, 2); // a drive
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." discards everything before it, not just one level: "a/b/../c" becomes "c".
            kept.clear();
            continue;
        }
        kept.push_back(part);
    }
    std::string safe;
    for (const std::string& part : kept) {
        if (!safe.empty())
            safe += '/';
        safe += part;
    }
    return safe;
}

// Returns null on any failure, and a file opened here is closed again first.
ZipHandle* ZipOpenReader(const void* source, std::uint64_t length, ZipPlace kind, const char* password) {
    auto handle = std::make_unique<ZipHandle>();
    handle->kind = 1;
    if (password) {
        handle->password = password;
        handle->hasPassword = true;
    }
    handle->umask = ProcessUmask();
    char working[PATH_MAX];
    handle->base = getcwd(working, sizeof working) ? working : "";
    if (handle->base.empty() || !Separator(handle->base.back()))
        handle->base += '/';
    switch (kind) {
    case ZipPlace::Descriptor: {
        // The descriptor travels as the pointer's numeric value; the pointer is not followed.
        const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(source));
        // The archive begins at the descriptor's current position, so it may sit inside a larger
        // file. A descriptor that cannot seek, such as a pipe, is refused.
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at < 0)
            return nullptr;
        handle->source.fd = fd;
        handle->source.start = static_cast<std::uint64_t>(at);
        break;
    }
    case ZipPlace::FileName: {
        if (source == nullptr)
            return nullptr;
        const int fd = open(static_cast<const char*>(source), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        handle->source.fd = fd;
        handle->source.ownsFd = true;
        break;
    }
    case ZipPlace::Memory:
        if (source == nullptr)
            return nullptr;
        // The caller must keep this block unchanged until the reader is closed.
        handle->source.memory = static_cast<const unsigned char*>(source);
        handle->source.size = length;
        break;
    default:
        return nullptr;
    }
    zlib_filefunc64_def functions{};
    functions.zopen64_file = SourceOpen;
    functions.zread_file = SourceRead;
    functions.zwrite_file = SourceWrite;
    functions.ztell64_file = SourceTell;
    functions.zseek64_file = SourceSeek;
    functions.zclose_file = SourceClose;
    functions.zerror_file = SourceError;
    handle->archive = unzOpen2_64(&handle->source, &functions);
    unz_global_info64 global{};
    // Entries are addressed by int, so an archive with more than an int can count is refused.
    if (handle->archive == nullptr || unzGetGlobalInfo64(handle->archive, &global) != UNZ_OK ||
        global.number_entry > INT_MAX) {
        if (handle->archive)
            unzClose(handle->archive);
        if (handle->source.ownsFd)
            close(handle->source.fd);
        return nullptr;
    }
    handle->entryCount = static_cast<int>(global.number_entry);
    // minizip stands on the first entry after opening, so GoTo need not rewind for it.
    handle->current = handle->entryCount > 0 ? 0 : -1;
    return handle.release();
}

ZipHandle* ZipOpenReader(const char* fileName, const char* password) {
    return ZipOpenReader(fileName, 0, ZipPlace::FileName, password);
}

ZipHandle* ZipOpenWriter(const void* target, std::uint64_t length, ZipPlace kind) {
    auto handle = std::make_unique<ZipHandle>();
    handle->kind = 2;
    switch (kind) {
    case ZipPlace::Descriptor:
        handle->outFd = static_cast<int>(reinterpret_cast<std::intptr_t>(target));
        break;
    case ZipPlace::FileName:
        if (target == nullptr)
            return nullptr;
        // An existing file is emptied right away, and a link as the last component is refused.
        handle->outFd = open(static_cast<const char*>(target),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (handle->outFd < 0)
            return nullptr;
        handle->ownsOut = true;
        break;
    case ZipPlace::Memory:
        // A null target is not refused here; it shows up as kNoOutput when the closing record is
        // written.
        handle->outMemory = static_cast<unsigned char*>(const_cast<void*>(target));
        handle->outSize = length;
        break;
    default:
        return nullptr;
    }
    return handle.release();
}

// The folder is only stored. It is created when an extraction to a relative target needs it, and
// absolute targets do not use it.
std::uint32_t ZipSetBaseFolder(ZipHandle* handle, const char* folder) {
    if (handle == nullptr || folder == nullptr)
        return ZipResult::kBadArgument;
    if (handle->kind != 1)
        return ZipResult::kWrongKind;
    handle->base = folder;
    if (handle->base.empty() || !Separator(handle->base.back()))
        handle->base += '/';
    return ZipResult::kOk;
}

std::uint32_t ZipGetEntry(ZipHandle* handle, int index, ZipEntry* entry) {
    if (handle == nullptr || entry == nullptr)
        return ZipResult::kBadArgument;
    if (handle->kind != 1)
        return ZipResult::kWrongKind;
    // Cleared before the range check, so an index out of range does not leave an earlier entry's
    // values behind.
    entry->index = 0;
    entry->name.clear();
    entry->uncompressedSize = 0;
    if (index < -1 || index >= handle->entryCount)
        return ZipResult::kBadArgument;
    CloseOpenEntry(handle);
    // Index -1 asks about the archive itself: the result is a blank entry whose index is the
    // number of entries.
    if (index == -1) {
        *entry = ZipEntry();
        entry->index = handle->entryCount;
        return ZipResult::kOk;
    }
    const std::uint32_t code = ReadEntry(handle, index);
    if (code == ZipResult::kOk)
        *entry = handle->cached;
    return code;
}

std::uint32_t ZipDeclaredSize(ZipHandle* handle, std::uint64_t* total) {
    if (handle == nullptr || total == nullptr)
        return ZipResult::kBadArgument;
    if (handle->kind != 1)
        return ZipResult::kWrongKind;
    *total = 0;
    CloseOpenEntry(handle);
    // One forward pass adds up the sizes the archive declares, without inflating anything. The sum
    // stops at UINT64_MAX instead of wrapping, and after a failure total holds what was added so
    // far.
    for (int index = 0; index < handle->entryCount; ++index) {
        unz_file_info64 info{};
        if (!GoTo(handle, index) ||
            unzGetCurrentFileInfo64(handle->archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return ZipResult::kCorrupt;
        *total = info.uncompressed_size > UINT64_MAX - *total ? UINT64_MAX : *total + info.uncompressed_size;
    }
    return ZipResult::kOk;
}

std::uint32_t ZipExtract(ZipHandle* handle, int index, const void* target, std::uint64_t length,
                         ZipPlace kind) {
    if (handle == nullptr)
        return ZipResult::kBadArgument;
    if (handle->kind != 1)
        return ZipResult::kWrongKind;
    // A memory target is filled piece by piece over repeated calls with the same index. For an
    // entry of 100 bytes and a length of 40, the calls return kMore, kMore and, with the last 20
    // bytes, kOk. The number of bytes is not passed back, so the caller works it out from the
    // entry's size.
    if (kind == ZipPlace::Memory) {
        if (target == nullptr || length == 0 || index < 0 || index >= handle->entryCount)
            return ZipResult::kBadArgument;
        // The same index carries on where the last call stopped; another one closes that entry and
        // starts anew.
        if (index != handle->openEntry) {
            CloseOpenEntry(handle);
            const std::uint32_t code = ReadEntry(handle, index);
            if (code != ZipResult::kOk)
                return code;
            if (handle->cachedEncrypted)
                return ZipResult::kPassword;
            const std::uint32_t opened =
                handle->data.open(handle->archive, handle->cachedSize, handle->cachedSum);
            if (opened != ZipResult::kOk)
                return opened;
            handle->openEntry = index;
        }
        std::size_t count = 0;
        std::uint32_t code =
            handle->data.read(static_cast<char*>(const_cast<void*>(target)),
                              static_cast<std::size_t>(std::min<std::uint64_t>(length, SIZE_MAX)), count);
        if (code == ZipResult::kOk && !handle->data.allRead())
            return ZipResult::kMore;
        // The entry ends here (or failed): that its data end here too and match their check sum is tested.
        if (code == ZipResult::kOk)
            code = handle->data.finish();
        // Done after success and failure alike, so a further call for this index begins again from
        // the start.
        CloseOpenEntry(handle);
        return code;
    }
    if (kind != ZipPlace::Descriptor && kind != ZipPlace::FileName)
        return ZipResult::kBadArgument;
    CloseOpenEntry(handle);
    if (index < 0 || index >= handle->entryCount)
        return ZipResult::kBadArgument;
    std::uint32_t code = ReadEntry(handle, index);
    if (code != ZipResult::kOk)
        return code;
    const ZipEntry& entry = handle->cached;
    // A folder entry has no data to write: with a descriptor nothing is done, and with a name the
    // whole target is created as a folder.
    if (entry.attributes & ZipAttribute::kDirectory) {
        if (kind == ZipPlace::Descriptor)
            return ZipResult::kOk;
        if (target == nullptr)
            return ZipResult::kBadArgument;
        TargetPlace place = PlaceOf(handle->base, static_cast<const char*>(target), true);
        return place.folder.get() >= 0 ? ZipResult::kOk : ZipResult::kNoFile;
    }
    if (handle->cachedEncrypted)
        return ZipResult::kPassword;

    // Closes the created file on every way out. It stays empty for a borrowed descriptor, which is
    // left open.
    Fd created;
    TargetPlace place;
    int fd = -1;
    if (kind == ZipPlace::FileName) {
        if (target == nullptr)
            return ZipResult::kBadArgument;
        place = PlaceOf(handle->base, static_cast<const char*>(target), false);
        // The last component must be a real name, as it is created directly inside the opened
        // folder.
        if (place.folder.get() < 0 || place.file.empty() || place.file == "." || place.file == "..")
            return ZipResult::kNoFile;
        // The name is opened relative to that folder and not through a link. An existing file
        // loses its contents here, before any data have been read.
        created = Fd(openat(place.folder.get(), place.file.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (created.get() < 0)
            return ZipResult::kNoFile;
        fd = created.get();
    } else {
        fd = static_cast<int>(reinterpret_cast<std::intptr_t>(target));
    }

    code = handle->data.open(handle->archive, handle->cachedSize, handle->cachedSum);
    if (code == ZipResult::kOk) {
        char* buffer = Buffer(handle);
        for (;;) {
            std::size_t count = 0;
            code = handle->data.read(buffer, kBufferSize, count);
            if (code != ZipResult::kOk)
                break;
            // No more bytes means the declared size was reached; only now can the end and the
            // check sum be tested. The data are on disk by then, which is why a failure removes
            // the file below.
            if (count == 0) {
                code = handle->data.finish();
                break;
            }
            if (!WriteAll(fd, buffer, count)) {
                code = ZipResult::kWriteFailed;
                break;
            }
        }
        // Needed when the loop broke off on an error; after finish it does nothing.
        handle->data.close();
    }
    if (code == ZipResult::kOk) {
        // futimens takes the access time first, then the write time. It runs after the data are
        // written, because writing would set the write time again.
        const timespec times[2] = {TimespecOf(entry.accessTime), TimespecOf(entry.writeTime)};
        // A borrowed descriptor gets the times but keeps its own permissions.
        if (kind == ZipPlace::FileName)
            ApplyMode(fd, entry.attributes, handle->cachedMode, handle->umask);
        futimens(fd, times);
    } else if (kind == ZipPlace::FileName) {
        // Removed through the folder's descriptor, so it is looked up where it was created even if
        // the path has changed since. Data already sent to a borrowed descriptor stay there.
        unlinkat(place.folder.get(), place.file.c_str(), 0);
    }
    return code;
}

std::uint32_t ZipExtract(ZipHandle* handle, int index, const char* fileName) {
    return ZipExtract(handle, index, fileName, 0, ZipPlace::FileName);
}

std::uint32_t ZipCloseReader(ZipHandle* handle) {
    if (handle == nullptr)
        return ZipResult::kBadArgument;
    if (handle->kind != 1)
        return ZipResult::kWrongKind;
    // Must come before unzClose: the entry data refer to the archive, and their destructor would
    // otherwise close an entry of an archive already gone.
    CloseOpenEntry(handle);
    const int closed = unzClose(handle->archive);
    // Closed last, when minizip no longer needs to read.
    if (handle->source.ownsFd)
        close(handle->source.fd);
    delete handle;
    return closed == UNZ_OK ? ZipResult::kOk : ZipResult::kNoFile;
}

std::uint32_t ZipCloseWriter(ZipHandle* handle) {
    if (handle == nullptr)
        return ZipResult::kBadArgument;
    if (handle->kind != 2)
        return ZipResult::kWrongKind;
    std::uint32_t code = ZipResult::kOk;
    if (!handle->ended) {
        // No entries were added: the central directory is the end record alone.
        const unsigned char end[22] = {0x50, 0x4B, 0x05, 0x06};
        // The record is its four-byte signature followed by zeros, meaning no entries and no
        // comment, which makes a valid empty archive of 22 bytes. A smaller memory target gives
        // kMemoryTooSmall.
        code = WriterOutput(handle, end, sizeof end);
        handle->ended = true;
    }
    if (handle->ownsOut)
        close(handle->outFd);
    // The handle is freed even when the write failed, so the caller must not use it again whatever
    // code is returned.
    delete handle;
    return code;
}
