/*
 * Reads a Part 10 file through a single locked LFStream, held in itsLockStream from OpenFile until
 * Close. The constructor opens and measures the file and then calls the inherited Open; reads and
 * seeks go through ReadImpl and SeekImpl to the stream's buffer. A null itsLockStream means
 * closed: reading and seeking then throw, while Close returns without doing anything.
 */
#include "tagcore/files/Part10FileInputStream.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "tagcore/files/Part10FileOpener.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/LFStream.h"
#include "tagcore/io/LFStreamBuffer.h"

namespace {
const char LogPrefix[] = "DICOMObject::LoadFromFile(";
const char ExceptionPrefix[] = "Part10FileInputStream::Open(";
} // namespace

Part10FileInputStream::Part10FileInputStream(const RWCString& path, int versionOptional, int lenient)
    : itsFileSize(0), itsLockStream(nullptr), itsPath(path) {
    try {
        // OpenFile has to come first, because ReadImpl and SeekImpl throw as long as itsLockStream
        // is null.
        OpenFile();
        Open(versionOptional, lenient);
    } catch (const StreamIOException&) {
        // The destructor does not run when a constructor throws, so the lock is given back here. A
        // second exception from Close is swallowed to let the first one reach the caller.
        try {
            Close();
        } catch (...) {
        }
        throw;
    } catch (...) {
        try {
            Close();
        } catch (...) {
        }
        throw;
    }
}

Part10FileInputStream::~Part10FileInputStream() {
    try {
        Close();
    } catch (...) {
    }
}

void Part10FileInputStream::OpenFile() {
    itsLockStream = Part10FileOpener::OpenAndLock(itsPath, 0x01 | 0x80, LFStream::Shared, LogPrefix, ExceptionPrefix);
    long long size = itsLockStream->FileSize();
    if (size < 0) {
        int error = itsLockStream->LastError();
        std::string text = std::string(ExceptionPrefix) + itsPath.data() + "): File open failed";
        throw StreamIOException(text.c_str(), TCSystemCallFailed, error ? error : errno);
    }
    if (size == 0) {
        std::string text = std::string(ExceptionPrefix) + itsPath.data() + "): Empty file";
        throw StreamIOException(text.c_str(), TCParseFailed, 0);
    }
    // Sizes are 32-bit; a larger file reports the most that fits.
    itsFileSize = size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
}

unsigned int Part10FileInputStream::GetFileSize() const { return itsFileSize; }

int Part10FileInputStream::CanSeek() const { return 1; }

unsigned int Part10FileInputStream::ReadImpl(unsigned char* buffer, unsigned int count) {
    if (!itsLockStream)
        throw StreamIOException("Part10FileInputStream::Read: file is not open", TCInvalidFileHandle, 0);
    try {
        // At the end of the file sgetn gives fewer bytes than asked for, down to 0; that is
        // returned as the count and is not an error here.
        std::streamsize got = itsLockStream->rdbuf()->sgetn(reinterpret_cast<char*>(buffer), count);
        return static_cast<unsigned int>(got);
    } catch (const std::system_error& error) {
        throw StreamIOException("Part10FileInputStream::Read(): itsLockStream->read failed", TCSystemCallFailed,
                                error.code().value());
    }
}

void Part10FileInputStream::SeekImpl(unsigned int position) {
    if (!itsLockStream)
        throw StreamIOException("Part10FileInputStream::Seek: file is not open", TCInvalidFileHandle, 0);
    auto at = itsLockStream->rdbuf()->pubseekpos(static_cast<std::streamoff>(position), std::ios_base::in);
    if (at == std::streampos(-1))
        throw StreamIOException("Part10FileInputStream::Seek: seek failed", TCSystemCallFailed,
                                itsLockStream->LastError());
}

void Part10FileInputStream::Close() {
    if (!itsLockStream)
        return;
    LFStream* stream = itsLockStream;
    // Cleared before the unlock, so that a further Close, such as the destructor's, finds nothing
    // left to do even if a step below throws.
    itsLockStream = nullptr;
    ResetState();
    stream->Unlock();
    delete stream;
    Part10FileOpener::Trace(Part10FileOpener::LogHead("Part10FileInputStream::Close() (", itsPath) +
                            "File is unlocked.");
}
