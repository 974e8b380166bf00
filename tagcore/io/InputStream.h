#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// A source of bytes. Read may deliver fewer bytes than asked for at any time; 0 means end of data.
class TAGCORE_API InputStream {
public:
    InputStream() = default;
    InputStream(const InputStream&) = default;
    InputStream& operator=(const InputStream&) = default;
    virtual ~InputStream();

    virtual unsigned int Read(unsigned char* buffer, unsigned int count) = 0;
    // Seeks forward on a seekable stream, otherwise reads and drops; returns the bytes skipped.
    virtual unsigned int Skip(unsigned int count);
    virtual void Seek(unsigned int position);
    virtual int CanSeek() const;
    // The total length when known, else -1.
    virtual int Length() const;
    virtual unsigned int GetStreamPosition() const;
    virtual void Pushback(const unsigned char* data, unsigned int count);
    virtual unsigned int GetPushbackLimit() const;
    virtual unsigned int GetPreferredInputBlockSize() const;
    virtual void SetPreferredInputBlockSize(unsigned int size);
    virtual void Close() = 0;

    // The most bytes this stream can still deliver, or -1 when it cannot tell. Readers use it to refuse
    // a length read from the data that the source cannot hold, before they allocate for it.
    virtual long long GetRemainingLength() const;
};
