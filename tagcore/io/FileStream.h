#pragma once

#include <fstream>

#include "tagcore/io/InputStream.h"
#include "tagcore/io/OutputStream.h"

// A plain file stream without locks, readable as an InputStream and writable as an OutputStream. It
// cannot seek. The open mode is a classic mode number (see LFStream); the share mode has no effect.
class TAGCORE_API FileStream : public InputStream, public OutputStream, public std::fstream {
public:
    FileStream(const char* path, int mode, int share);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Reads until the count is reached or the file ends; throws when nothing could be read because the
    // file failed before its end.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    void Write(const unsigned char* data, unsigned int count) override;
    using OutputStream::Write;
    void Flush() override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override;
    // Flushes and closes the file.
    void Close() override;

    static unsigned int GetDefaultBufferSize() { return itsDefaultBufferSize; }
    static void SetDefaultBufferSize(unsigned int size) { itsDefaultBufferSize = size; }

    static unsigned int itsDefaultBufferSize;

private:
    char* itsBuffer;
};
