#pragma once

#include <cstddef>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class IOBuffer;
class LogStream;

// The transport under the DICOM upper layer: a byte stream to one peer. The protocol code reads and
// writes PDUs through it and never touches sockets.
class TAGCORE_API DULStream {
public:
    explicit DULStream(unsigned int preferredInputBlockSize = 0xFFFFFFFFu,
                       unsigned int maximumOutputBlockSize = 0xFFFFFFFFu);
    DULStream(const DULStream&) = default;
    DULStream& operator=(const DULStream&) = default;
    virtual ~DULStream();

    // Reads up to size bytes; the count (fewer only at the peer's end of file).
    virtual size_t Read(unsigned char* buffer, size_t size) = 0;
    // Reads and discards up to count bytes, stopping at end of file; the number skipped.
    virtual size_t Skip(size_t count);
    // Sends the buffer's unread bytes and deletes the buffer.
    virtual void Write(IOBuffer* buffer) = 0;
    virtual void Write(const unsigned char* data, size_t size) = 0;
    virtual void Close() = 0;
    virtual void FlushOutput();
    virtual int GetTimeout();
    // 1 when the time-out was taken, 0 when the transport has none.
    virtual int SetTimeout(int seconds);
    // Bytes readable without waiting, -1 when the transport cannot tell.
    virtual int BytesAvailable();
    virtual int SetReadAheadLimit(unsigned int limit);
    virtual void SetOutputLowWaterMark(unsigned int bytes);
    virtual unsigned int GetOutputLowWaterMark();
    virtual void SetOutputHighWaterMark(unsigned int bytes);
    virtual unsigned int GetOutputHighWaterMark();
    virtual unsigned int GetPreferredInputBlockSize();
    virtual unsigned int GetMaximumOutputBlockSize();
    virtual RWCString GetPeerName();
    virtual RWCString GetPeerIPAddress();
    virtual RWCString GetPeerPort();
    virtual int InputConnected();
    virtual int OutputConnected();
    // Sends the unread bytes of the buffers in order and deletes them, also when sending fails. A
    // transport that can gathers them into one write, so that a PDU's header and body leave together;
    // this one writes them one after the other.
    virtual void WriteGather(IOBuffer* const* buffers, size_t count);

    void SetPreferredInputBlockSize(unsigned int size) { itsPreferredInputBlockSize = size; }
    void SetMaximumOutputBlockSize(unsigned int size) { itsMaximumOutputBlockSize = size; }
    // The process-wide error log and tracer.
    LogStream& GetErrorLog();
    LogStream& GetTraceLog();

    // Big-endian fields of 1, 2 and 4 bytes. A read returns the count Read gave; a short count
    // leaves the value unswapped.
    size_t DULRead(unsigned char& value);
    size_t DULRead(unsigned short& value);
    size_t DULRead(unsigned int& value);
    void DULWrite(unsigned char value);
    void DULWrite(unsigned short value);
    void DULWrite(unsigned int value);

private:
    unsigned int itsPreferredInputBlockSize;
    unsigned int itsMaximumOutputBlockSize;
};
