#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// A file of this machine read in pieces: opened without following a symbolic link, never a whole-file
// buffer. Tests can make the opening or the reading of a named file fail (failOpening, failReading), as an
// unreadable or damaged file would, whoever runs them.
class LocalFile {
public:
    LocalFile() = default;
    ~LocalFile();
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    // Opens a regular file for reading; false with errno set when that fails (a symbolic link, a folder, a
    // device or a file that cannot be read).
    bool open(const std::string& path);
    // Reads up to size bytes: the count read, 0 at the end, -1 with errno set on a read error.
    ssize_t read(void* buffer, std::size_t size);
    // Reads at an offset without moving the position: as read.
    ssize_t readAt(void* buffer, std::size_t size, off_t offset);
    void close();
    bool isOpen() const { return itsDescriptor >= 0; }

    // Test seam: files whose last path component is this name fail to open (EACCES) or to read (EIO)
    // until cleared with an empty name.
    static void failOpening(const std::string& name);
    static void failReading(const std::string& name);

private:
    int itsDescriptor = -1;
    bool itsFailReading = false;
};
