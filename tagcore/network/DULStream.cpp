/*
 * Supplies the parts of a transport that do not depend on the kind of connection. A derived class
 * has to provide Read, Write and Close; the skipping, gathered writing and big-endian field
 * helpers here are built on those calls. The remaining virtual methods give neutral answers for a
 * transport without time-outs, water marks or peer details, and a derived class overrides those it
 * can serve.
 */
#include "tagcore/network/DULStream.h"

#include <algorithm>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/foundation/TCEndian.h"

DULStream::DULStream(unsigned int preferredInputBlockSize, unsigned int maximumOutputBlockSize)
    : itsPreferredInputBlockSize(preferredInputBlockSize), itsMaximumOutputBlockSize(maximumOutputBlockSize) {}

DULStream::~DULStream() = default;

// Reads into a scratch buffer whose content is dropped. A count of 5000 takes reads of 2048, 2048
// and 904 bytes when each is filled; a read of 0 bytes ends the loop early, and the result is then
// less than count.
size_t DULStream::Skip(size_t count) {
    unsigned char scratch[2048];
    size_t skipped = 0;
    while (skipped < count) {
        const size_t n = Read(scratch, std::min(count - skipped, sizeof scratch));
        if (n == 0)
            break;
        skipped += n;
    }
    return skipped;
}

void DULStream::FlushOutput() {}
int DULStream::GetTimeout() { return 0; }
int DULStream::SetTimeout(int) { return 0; }
int DULStream::BytesAvailable() { return -1; }
int DULStream::SetReadAheadLimit(unsigned int) { return 1; }
void DULStream::SetOutputLowWaterMark(unsigned int) {}
unsigned int DULStream::GetOutputLowWaterMark() { return 0; }
void DULStream::SetOutputHighWaterMark(unsigned int) {}
unsigned int DULStream::GetOutputHighWaterMark() { return 0; }
unsigned int DULStream::GetPreferredInputBlockSize() { return itsPreferredInputBlockSize; }
unsigned int DULStream::GetMaximumOutputBlockSize() { return itsMaximumOutputBlockSize; }
RWCString DULStream::GetPeerName() { return RWCString(); }
RWCString DULStream::GetPeerIPAddress() { return RWCString(); }
RWCString DULStream::GetPeerPort() { return RWCString(); }
int DULStream::InputConnected() { return 1; }
int DULStream::OutputConnected() { return 1; }

// Ownership of each buffer passes to Write one at a time. With four buffers and a failure at index
// 1, Write has dealt with 0 and 1, the handler deletes 2 and 3, and the exception goes on to the
// caller, who must not delete any of them.
void DULStream::WriteGather(IOBuffer* const* buffers, size_t count) {
    // Declared outside the try block because the handler needs to know which buffer failed.
    size_t next = 0;
    try {
        for (; next < count; ++next)
            Write(buffers[next]);
    } catch (...) {
        // Write deleted the buffer that failed; the ones after it were never handed over.
        for (++next; next < count; ++next)
            delete buffers[next];
        throw;
    }
}

LogStream& DULStream::GetErrorLog() { return gTCErrorLog; }
LogStream& DULStream::GetTraceLog() { return gTCTracer; }

size_t DULStream::DULRead(unsigned char& value) { return Read(&value, 1); }

size_t DULStream::DULRead(unsigned short& value) {
    const size_t n = Read(reinterpret_cast<unsigned char*>(&value), sizeof value);
    // Swapped only when both bytes arrived. The bytes 01 02 load as 0x0201 on a little-endian host
    // and become 0x0102; a big-endian host already holds the right value.
    if (n == sizeof value && TCEndian::NativeIsLittleEndian())
        value = TCEndian::SwitchEndian(value);
    return n;
}

size_t DULStream::DULRead(unsigned int& value) {
    const size_t n = Read(reinterpret_cast<unsigned char*>(&value), sizeof value);
    if (n == sizeof value && TCEndian::NativeIsLittleEndian())
        value = TCEndian::SwitchEndian(value);
    return n;
}

void DULStream::DULWrite(unsigned char value) { Write(&value, 1); }

void DULStream::DULWrite(unsigned short value) {
    // The parameter is a copy, so swapping it in place leaves the caller's variable alone.
    if (TCEndian::NativeIsLittleEndian())
        value = TCEndian::SwitchEndian(value);
    Write(reinterpret_cast<const unsigned char*>(&value), sizeof value);
}

void DULStream::DULWrite(unsigned int value) {
    if (TCEndian::NativeIsLittleEndian())
        value = TCEndian::SwitchEndian(value);
    Write(reinterpret_cast<const unsigned char*>(&value), sizeof value);
}
