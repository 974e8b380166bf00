#pragma once

#include "tagcore/files/Part10InputStream.h"

// A Part 10 file read from another input stream, which is borrowed: Close and the destructor close it,
// nothing deletes it.
class TAGCORE_API Part10InputStreamInputStream : public Part10InputStream {
public:
    Part10InputStreamInputStream();
    ~Part10InputStreamInputStream() override;

    // Reads the meta information from the source. A failure closes this stream (and the source) and
    // passes the StreamIOException on.
    void Open(InputStream& source, int versionOptional, int lenient);
    using Part10InputStream::Open;

    // The source's length, or 0 when there is none or it is unknown.
    unsigned int GetFileSize() const override;
    int Length() const override;
    int CanSeek() const override;
    // Closes the source and forgets it.
    void Close() override;
    long long GetRemainingLength() const override;

protected:
    unsigned int ReadImpl(unsigned char* buffer, unsigned int count) override;
    void SeekImpl(unsigned int position) override;

private:
    InputStream* itsSource;
};
