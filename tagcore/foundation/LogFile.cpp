/*
 * Opens files through the system's open(), which accepts flags such as O_NOFOLLOW, and wraps the
 * descriptor in a GNU stdio_filebuf. Translate derives the system flags and the stream flags from
 * one mode number, OpenBuffer applies both, and OpenStream adds a stream that deletes the buffer.
 */
#include "tagcore/foundation/LogFile.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
struct OpenFlags {
    int system = 0;
    std::ios_base::openmode stream{};
};

OpenFlags Translate(int mode) {
    bool in = mode & 0x01, out = mode & 0x02, ate = mode & 0x04, app = mode & 0x08, trunc = mode & 0x10;
    bool nocreate = mode & 0x20, noreplace = mode & 0x40;
    // Appending or truncating implies writing, as does a mode without the in bit: 0x09 (in, app)
    // opens for reading and writing.
    if (app || trunc || !in)
        out = true;
    OpenFlags f;
    f.system = (in && out) ? O_RDWR : out ? O_WRONLY : O_RDONLY;
    bool createsFile = out && (!in || trunc || app);
    if (createsFile && !nocreate)
        f.system |= O_CREAT;
    // Plain out (0x02) empties an existing file; adding ate (0x06) keeps its contents.
    if (trunc || (out && !in && !app && !ate))
        f.system |= O_TRUNC;
    if (app)
        f.system |= O_APPEND;
    // An existing file makes the open fail, and O_CREAT is set here even when nocreate was given.
    if (noreplace)
        f.system |= O_EXCL | O_CREAT;
    f.system |= O_NOFOLLOW | O_CLOEXEC;
    f.stream = std::ios_base::out;
    if (in)
        f.stream |= std::ios_base::in;
    if (app)
        f.stream |= std::ios_base::app;
    if (mode & 0x80)
        f.stream |= std::ios_base::binary;
    return f;
}

class OwningStream : public std::ostream {
public:
    explicit OwningStream(std::filebuf* buffer) : std::ostream(buffer), itsBuffer(buffer) {}
    ~OwningStream() override {
        // Buffered text is pushed out before the buffer, which also owns the descriptor, is
        // deleted.
        itsBuffer->pubsync();
        delete itsBuffer;
    }

private:
    std::filebuf* itsBuffer;
};
} // namespace

std::filebuf* LogFile::OpenBuffer(const char* fileName, int mode, size_t bufferSize) {
    if (!fileName || !*fileName)
        return new std::filebuf();
    OpenFlags f = Translate(mode);
    int fd = ::open(fileName, f.system, 0644);
    if (fd < 0)
        return new std::filebuf();
    if (mode & 0x04)
        ::lseek(fd, 0, SEEK_END);
    return new __gnu_cxx::stdio_filebuf<char>(fd, f.stream, bufferSize);
}

std::ostream* LogFile::OpenStream(const char* fileName, int mode) {
    return new OwningStream(OpenBuffer(fileName, mode));
}
