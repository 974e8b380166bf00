/*
 * Supplies defaults for sinks that only append: buffer writes are passed to the derived class's
 * raw write, and position calls throw.
 */
#include "tagcore/io/OutputStream.h"

#include <memory>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"

OutputStream::~OutputStream() = default;

void OutputStream::Write(IOBuffer* buffer) {
    // Owning the buffer from the start deletes it on every way out, including an exception.
    std::unique_ptr<IOBuffer> owned(buffer);
    if (!owned)
        return;
    unsigned int count = owned->GetBytesAvailable();
    // An empty buffer still reaches the derived class, as a null pointer with count 0, so
    // implementations must accept that.
    Write(count ? owned->GetCopyOutPointer() : nullptr, count);
}

unsigned int OutputStream::GetMaximumOutputBlockSize() const { return 0xFFFFFFFFu; }

void OutputStream::Seek(unsigned int) {
    throw StreamIOException("OutputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

int OutputStream::CanSeek() const { return 0; }

unsigned int OutputStream::GetStreamPosition() const {
    throw StreamIOException("OutputStream does not support GetStreamPosition()", TCUnsupportedOperation, 0);
}

void OutputStream::Close() {}

int OutputStream::TakesFileDataSet() const { return 0; }
