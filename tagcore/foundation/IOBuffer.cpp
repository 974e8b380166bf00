/*
 * Adds transfer status to ByteBuffer: the base class handles the bytes in each operation, and the
 * code here decides what happens to the status fields.
 */
#include "tagcore/foundation/IOBuffer.h"

IOBuffer::IOBuffer() : itsResultCode(TCNoError), itsSystemErrorCode(0), itsWriteRequested(0), itsRequestSize(0) {}

IOBuffer::IOBuffer(unsigned int capacity)
    : ByteBuffer(capacity), itsResultCode(TCNoError), itsSystemErrorCode(0), itsWriteRequested(0), itsRequestSize(0) {}

IOBuffer::IOBuffer(const IOBuffer& other)
    : ByteBuffer(other), itsResultCode(TCNoError), itsSystemErrorCode(0), itsWriteRequested(0), itsRequestSize(0) {}

IOBuffer& IOBuffer::operator=(const IOBuffer& other) {
    if (this == &other)
        return *this;
    ByteBuffer::operator=(other);
    itsResultCode = other.itsResultCode;
    itsSystemErrorCode = other.itsSystemErrorCode;
    itsWriteRequested = other.itsWriteRequested;
    itsRequestSize = other.itsRequestSize;
    return *this;
}

IOBuffer::~IOBuffer() = default;

void IOBuffer::Clear() {
    ByteBuffer::Clear();
    itsResultCode = TCNoError;
    itsSystemErrorCode = 0;
}
