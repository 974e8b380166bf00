#pragma once

#include <cstddef>
#include <streambuf>

// The stream buffer of the locking file streams (internal to the library): a file opened with the
// system's open call, so that its descriptor can be locked, with one buffer that serves reading or
// writing at a time. Reads and writes of at least a buffer's worth go straight to the file.
//
// A failing system call throws from the buffer's operations (the stream then sets its bad bit) and
// keeps the system's error number, which LastError() returns.
class LFStreamBuffer : public std::streambuf {
public:
    LFStreamBuffer() = default;
    ~LFStreamBuffer() override;
    LFStreamBuffer(const LFStreamBuffer&) = delete;
    LFStreamBuffer& operator=(const LFStreamBuffer&) = delete;

    // Opens the path with the open(2) flags; moves to the end when atEnd. False (errno set) on failure
    // or when a file is open already.
    bool Open(const char* path, int flags, bool atEnd);
    // Writes what is buffered and closes the file; false (errno set) when either fails.
    bool Close();
    bool IsOpen() const { return itsFd >= 0; }
    int Descriptor() const { return itsFd; }
    // Uses the caller's buffer of size bytes (0: none, every byte goes to the file at once). The buffer
    // must outlive this object or the next call.
    void UseBuffer(char* buffer, std::size_t size);
    int LastError() const { return itsLastError; }
    // The file's size, or -1 when it cannot be had.
    long long Size() const;
    // The position of the next byte read or written, or -1 without a file.
    long long Position() const;

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streambuf* setbuf(char* buffer, std::streamsize size) override;

private:
    enum Mode { Idle, Reading, Writing };

    // Leaves reading or writing: pending output is written, unread input is given back to the file.
    bool ToIdle();
    bool FlushOutput();
    // Reads up to count bytes straight from the file; -1 on failure.
    long long ReadFile(char* data, std::size_t count);
    bool WriteFile(const char* data, std::size_t count);
    [[noreturn]] void Fail(int error);

    int itsFd = -1;
    char* itsBuffer = nullptr;
    std::size_t itsSize = 0;
    char itsOneByte = 0;
    Mode itsMode = Idle;
    int itsLastError = 0;
};
