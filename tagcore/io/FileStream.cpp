/*
 * Carries out the InputStream and OutputStream calls on a std::fstream, turning its failure flags
 * into StreamIOException in Read, Write and Flush. The constructor does not throw when the file
 * cannot be opened; that shows in is_open and the stream state. The buffer the fstream works in
 * belongs to this class.
 */
#include "tagcore/io/FileStream.h"

#include <cerrno>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/FileOpenMode.h"

FileStream::FileStream(const char* path, int mode, int) : itsBuffer(nullptr) {
    unsigned int size = itsDefaultBufferSize;
    if (size > 0) {
        itsBuffer = new char[size];
        // Handed over before open, because a file buffer may ignore the request once a file is
        // open.
        rdbuf()->pubsetbuf(itsBuffer, static_cast<std::streamsize>(size));
    } else {
        rdbuf()->pubsetbuf(nullptr, 0);
    }
    open(path, FileOpenMode::StandardFromClassic(mode));
}

FileStream::~FileStream() {
    try {
        // Closing writes out what is still in the buffer, so it must come before the delete.
        // Exceptions stop here, as a destructor must not let them out.
        if (is_open())
            std::fstream::close();
    } catch (...) {
    }
    delete[] itsBuffer;
}

unsigned int FileStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    while (done < count) {
        unsigned int want = count - done;
        // Keeps each request within a signed 32-bit streamsize.
        if (want > 0x7FFFFFFFu)
            want = 0x7FFFFFFFu;
        read(reinterpret_cast<char*>(buffer + done), static_cast<std::streamsize>(want));
        unsigned int got = static_cast<unsigned int>(gcount());
        done += got;
        if (got < want)
            break;
    }
    // Bytes already read are returned even if an error followed them. The failure flag then stays
    // set, so the next call reads nothing and throws.
    if (done == 0 && count > 0 && fail() && !eof())
        throw StreamIOException("FileStream::Read(): fstream::read failed", TCSystemCallFailed, errno);
    // A short read sets the end and failure flags, which would make every later operation on the
    // stream fail.
    if (eof())
        clear();
    return done;
}

void FileStream::Write(const unsigned char* data, unsigned int count) {
    if (count == 0)
        return;
    write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    if (fail())
        throw StreamIOException("FileStream::Write(): fstream::write failed", TCSystemCallFailed, errno);
}

void FileStream::Flush() {
    flush();
    if (fail())
        throw StreamIOException("FileStream::Flush(): fstream::flush() failed", TCSystemCallFailed, errno);
}

void FileStream::Seek(unsigned int) {
    throw StreamIOException("FileStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

int FileStream::CanSeek() const { return 0; }

unsigned int FileStream::GetStreamPosition() const {
    throw StreamIOException("FileStream does not support GetStreamPosition()", TCUnsupportedOperation, 0);
}

void FileStream::Close() {
    if (!is_open())
        return;
    flush();
    std::fstream::close();
}
