/*
 * Adds a result code and a system error number to the toolkit's exception and formats them as
 * text. Clone and GetType are overridden so that handling through a base pointer keeps the derived
 * type and its fields. ToString builds one line for this exception, then lets the nested exception
 * describe itself.
 */
#include "tagcore/foundation/StreamIOException.h"

#include <cstdio>

StreamIOException::StreamIOException(const char* message, TCResultCode resultCode, int systemErrorCode)
    : TagcoreException(message), itsResultCode(resultCode), itsSystemErrorCode(systemErrorCode) {}

StreamIOException& StreamIOException::operator=(const StreamIOException& other) {
    // Read the fields first: other may be the nested exception that the base assignment frees.
    const TCResultCode resultCode = other.itsResultCode;
    const int systemErrorCode = other.itsSystemErrorCode;
    TagcoreException::operator=(other);
    itsResultCode = resultCode;
    itsSystemErrorCode = systemErrorCode;
    return *this;
}

ExceptionBase* StreamIOException::Clone() const { return new StreamIOException(*this); }

const char* StreamIOException::GetType() const { return "StreamIOException"; }

RWCString StreamIOException::ToString() const {
    char number[16];
    RWCString text(GetType());
    text += ": ResultCode = ";
    text += TCResult::Describe(itsResultCode);
    std::snprintf(number, sizeof number, "%d", static_cast<int>(itsResultCode));
    // Appended before the next snprintf, because both numbers share the one buffer.
    text += " (";
    text += number;
    std::snprintf(number, sizeof number, "%d", itsSystemErrorCode);
    // The system error number is sure to have a meaning only for a failed system call; with other
    // result codes the text puts it in brackets and marks it as possibly not applicable.
    if (itsResultCode == TCSystemCallFailed) {
        text += ") System Error Code (may be WIN32 or errno) = ";
        text += number;
    } else {
        text += ") (System Error Code (may be WIN32 or errno) (May not be applicable) = ";
        text += number;
        text += ")";
    }
    text += " Message = ";
    text += GetMessageA();
    if (const ExceptionBase* nested = GetException()) {
        text += "\n  Nested Exception = ";
        // The call is virtual: a nested StreamIOException adds its own nested exception in turn,
        // and the recursion ends where GetException returns null.
        text += nested->ToString();
    }
    return text;
}
