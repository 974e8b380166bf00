#pragma once

#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/TCResult.h"

// A byte buffer that a stream hands to its transport together with the outcome of the transfer
// (result code and system error code) and the amount wanted.
class TAGCORE_API IOBuffer : public ByteBuffer {
public:
    IOBuffer();
    explicit IOBuffer(unsigned int capacity);
    // The copy starts with a clean status: result code, system error, flag and request size all 0.
    IOBuffer(const IOBuffer& other);
    // Assignment copies the status as well.
    IOBuffer& operator=(const IOBuffer& other);
    ~IOBuffer() override;

    TCResultCode GetResultCode() const { return itsResultCode; }
    void SetResultCode(TCResultCode code) { itsResultCode = code; }
    int GetSystemErrorCode() const { return itsSystemErrorCode; }
    void SetSystemErrorCode(int code) { itsSystemErrorCode = code; }
    int IsWriteRequest() const { return itsWriteRequested; }
    void SetWriteRequested(int flag) { itsWriteRequested = flag; }
    unsigned int GetRequestSize() const { return itsRequestSize; }
    void SetRequestSize(unsigned int size) { itsRequestSize = size; }

    // Empties the buffer and clears the result and system error codes; the write-requested flag and
    // the request size are kept.
    void Clear() override;

private:
    TCResultCode itsResultCode;
    int itsSystemErrorCode;
    int itsWriteRequested;
    unsigned int itsRequestSize;
};
