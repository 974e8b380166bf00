#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class IOBuffer;

// A sink of bytes.
class TAGCORE_API OutputStream {
public:
    OutputStream() = default;
    OutputStream(const OutputStream&) = default;
    OutputStream& operator=(const OutputStream&) = default;
    virtual ~OutputStream();

    // Writes the buffer's unread bytes and deletes the buffer, also when the write throws.
    virtual void Write(IOBuffer* buffer);
    virtual void Write(const unsigned char* data, unsigned int count) = 0;
    virtual void Flush() = 0;
    virtual unsigned int GetMaximumOutputBlockSize() const;
    virtual void Seek(unsigned int position);
    virtual int CanSeek() const;
    virtual unsigned int GetStreamPosition() const;
    virtual void Close();
    // 1 when what is written now is the data set of a Part 10 file, whose file meta information (group
    // 0002) went before it; 0 for any other target.
    virtual int TakesFileDataSet() const;

    void SetMaximumOutputBlockSize(unsigned int) {}
};
