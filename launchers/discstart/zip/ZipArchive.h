#pragma once

#include <cstdint>
#include <string>

// The launcher's interface to zip archives, over zlib's minizip reader: an archive handle with plain
// integer result codes. A reader handle opens an archive from a file name, an open file descriptor or a
// memory block; it answers each entry's information (its name made safe, its attributes and times) and
// extracts an entry to a file below the handle's base folder, to an open descriptor, or piece by piece
// into memory. A writer handle exists only with its closing half: closing it writes the archive's
// central directory. Nothing throws; every operation answers a code of ZipResult.
//
// Entry names are made safe component by component: "/" and "\" both separate, a drive ("C:"), empty
// and "." components are dropped, and a ".." component drops itself with everything before it, so a name
// never leaves the base folder ("C:\..\..\Windows\x.dll" -> "Windows/x.dll", "a/b/../c.txt" -> "c.txt").
// Extraction creates folders and files only through descriptors opened without following symbolic
// links, never creates a link (a link entry becomes a file holding its target text), and removes a file
// whose data do not match the entry's size or check sum: data that run past the declared size are never
// written. Files and folders get at most rwxr-xr-x (an entry's own Unix permission bits, or rw-r--r--),
// less the umask: never writable by others, never set-user-ID, set-group-ID or sticky.

namespace ZipResult {
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kNoFile = 0x200;           // a file could not be opened or created, or no zip archive
constexpr std::uint32_t kWriteFailed = 0x400;      // writing extracted data or the central directory failed
constexpr std::uint32_t kMore = 0x600;             // more data of the entry remains (piecewise extraction)
constexpr std::uint32_t kCorrupt = 0x700;          // the entry's local header does not match
constexpr std::uint32_t kReadFailed = 0x800;       // the local extra field could not be read
constexpr std::uint32_t kPassword = 0x1000;        // the entry is encrypted
constexpr std::uint32_t kBadArgument = 0x10000;    // no handle, index out of range, unknown kind
constexpr std::uint32_t kMemoryTooSmall = 0x30000; // the writer's memory output is too small
constexpr std::uint32_t kWrongKind = 0x80000;      // a writer given to a reader operation, or the reverse
constexpr std::uint32_t kNoOutput = 0x1000000;     // the writer has no output
constexpr std::uint32_t kSeekFailed = 0x2000000;   // the descriptor given as source cannot be positioned
constexpr std::uint32_t kInflateFailed =
    0x5000000; // the entry's data could not be decompressed or ended early
} // namespace ZipResult

// Where an archive comes from, or where an entry goes.
enum class ZipPlace : int {
    Descriptor = 1, // an open file descriptor, passed as (void*)(intptr_t)fd; used from its current position
    FileName = 2,   // a file name (const char*)
    Memory = 3,     // a memory block and its length
};

// Windows file attributes of an entry.
namespace ZipAttribute {
constexpr std::uint32_t kReadOnly = 0x01;
constexpr std::uint32_t kHidden = 0x02;
constexpr std::uint32_t kSystem = 0x04;
constexpr std::uint32_t kDirectory = 0x10;
constexpr std::uint32_t kArchive = 0x20;
} // namespace ZipAttribute

// An entry's information. For the index -1 it describes the archive: index = number of entries, empty
// name, everything else 0. Times are Windows file times (100 ns since 1601-01-01, UTC).
struct ZipEntry {
    int index = 0;
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t accessTime = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t writeTime = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
};

struct ZipHandle;

// Opens a reader; null when the source cannot be read as a zip archive. The password is kept, but
// encrypted entries are never decrypted (they answer kPassword).
ZipHandle* ZipOpenReader(const void* source, std::uint64_t length, ZipPlace kind, const char* password);
ZipHandle* ZipOpenReader(const char* fileName, const char* password);
// Opens a writer over a file name, a descriptor or a memory block. Entries cannot be added; closing it
// writes the (empty) central directory.
ZipHandle* ZipOpenWriter(const void* target, std::uint64_t length, ZipPlace kind);

// The folder that file names are extracted below ("/" is appended unless it ends with "/" or "\").
// A reader starts with the process's current folder.
std::uint32_t ZipSetBaseFolder(ZipHandle* handle, const char* folder);
std::uint32_t ZipGetEntry(ZipHandle* handle, int index, ZipEntry* entry);
// The sizes every entry declares, added up (UINT64_MAX at most): the bytes extracting all of them writes,
// since no entry is extracted past the size it declares. Read from the central directory alone.
std::uint32_t ZipDeclaredSize(ZipHandle* handle, std::uint64_t* total);
// Extracts entry index: to the file named by target (below the base folder unless absolute; missing
// folders are created), to a descriptor, or into a memory block of length bytes, one piece per call
// (kMore while data remain, kOk with the last piece).
std::uint32_t ZipExtract(ZipHandle* handle, int index, const void* target, std::uint64_t length,
                         ZipPlace kind);
std::uint32_t ZipExtract(ZipHandle* handle, int index, const char* fileName);
std::uint32_t ZipCloseReader(ZipHandle* handle);
std::uint32_t ZipCloseWriter(ZipHandle* handle);

// The safe form of an entry name (see above); "" when nothing is left.
std::string ZipSafeName(const std::string& name);
