#pragma once

#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreException.h"

// A failure of a stream, file or network operation, or malformed data met while reading.
// Carries the result code and the operating system's error number (Windows, socket or errno).
class TAGCORE_API StreamIOException : public TagcoreException {
public:
    StreamIOException(const char* message, TCResultCode resultCode, int systemErrorCode);
    StreamIOException(const StreamIOException& other) = default;
    StreamIOException& operator=(const StreamIOException& other);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
    // Result code, system error code and message, then the whole chain of nested exceptions.
    RWCString ToString() const override;

    TCResultCode GetResultCode() const { return itsResultCode; }
    int GetSystemErrorCode() const { return itsSystemErrorCode; }

private:
    TCResultCode itsResultCode;
    int itsSystemErrorCode;
};
