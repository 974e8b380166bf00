/*
 * Declares a stream with two reading points: Read and Skip advance the source and record, while
 * ReadBufferedData and SkipBufferedData work only on what was recorded and never touch the source.
 */
#pragma once

#include <deque>

#include "tagcore/io/InputStream.h"

class ByteBuffer;

// Records whatever is read or skipped through it, so that the bytes can be replayed later in order
// (ReadBufferedData) or dropped (SkipBufferedData). The source is borrowed; the buffers are owned.
class TAGCORE_API BufferingInputStream : public InputStream {
public:
    static constexpr unsigned int BufferSize = 8192;

    // Keeps the source's address, so the source must outlive the use of this stream and its
    // copies.
    explicit BufferingInputStream(InputStream& source);
    BufferingInputStream(const BufferingInputStream& other);
    BufferingInputStream& operator=(const BufferingInputStream& other);
    ~BufferingInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    int Length() const override;
    unsigned int GetStreamPosition() const override;
    void Pushback(const unsigned char* data, unsigned int count) override;
    unsigned int GetPushbackLimit() const override;
    unsigned int GetPreferredInputBlockSize() const override;
    void SetPreferredInputBlockSize(unsigned int size) override;
    void Close() override;
    long long GetRemainingLength() const override;

    // Returns fewer than count bytes once the recording runs out, and 0 for a null buffer.
    unsigned int ReadBufferedData(unsigned char* buffer, unsigned int count);
    unsigned int SkipBufferedData(unsigned int count);
    unsigned int GetBufferedBytesAvailable() const { return itsBufferedBytes; }

private:
    void BufferData(const unsigned char* data, unsigned int count);
    ByteBuffer* GetWriteBuffer();
    ByteBuffer* GetReadBuffer();
    // A null buffer means dropping the bytes instead of copying them out.
    unsigned int TakeBufferedData(unsigned char* buffer, unsigned int count);
    void CopyBuffersFrom(const BufferingInputStream& other);
    void DeleteBuffers();

    InputStream* itsSource;
    std::deque<ByteBuffer*> itsBuffers; // oldest first
    // The block being replayed, already out of itsBuffers and owned as well.
    ByteBuffer* itsReadBuffer = nullptr;
    // Bytes not yet replayed, in itsReadBuffer and itsBuffers together.
    unsigned int itsBufferedBytes = 0;
};
