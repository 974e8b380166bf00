#pragma once

#include <cstring>
#include <string>

#include "tagcore/foundation/TCTrace.h"

// Small helpers shared by the two halves of PDU_Service (requester and acceptor); not exported.
namespace pdu_service_support {

inline bool TracePDU() {
    return gTCTracer.Trace(TCTrace::TCTracePDU) != 0;
}

// Equal texts, a null text counting as empty.
inline bool SameText(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// The key of a usable context in the association's index: abstract syntax, "\", transfer syntax.
inline std::string KeyOf(const char* abstractSyntax, const char* transferSyntax) {
    std::string key(abstractSyntax ? abstractSyntax : "");
    key += '\\';
    key += transferSyntax ? transferSyntax : "";
    return key;
}

} // namespace pdu_service_support
