#pragma once

#include <cstdint>

// Result codes of the disc and storage stand-ins, with the values and meanings of the system interfaces they
// stand for: 0 and other non-negative values succeed, negative values fail.
using DiscResult = std::int32_t;

namespace disc_result {
constexpr DiscResult kOk = 0;                                                  // S_OK
constexpr DiscResult kFalse = 1;                                               // S_FALSE: no more items
constexpr DiscResult kNotImplemented = static_cast<DiscResult>(0x80004001u);   // E_NOTIMPL
constexpr DiscResult kNoInterface = static_cast<DiscResult>(0x80004002u);      // E_NOINTERFACE
constexpr DiscResult kPointer = static_cast<DiscResult>(0x80004003u);          // E_POINTER
constexpr DiscResult kFail = static_cast<DiscResult>(0x80004005u);             // E_FAIL
constexpr DiscResult kUnexpected = static_cast<DiscResult>(0x8000FFFFu);       // E_UNEXPECTED
constexpr DiscResult kOutOfMemory = static_cast<DiscResult>(0x8007000Eu);      // E_OUTOFMEMORY
constexpr DiscResult kInvalidArgument = static_cast<DiscResult>(0x80070057u);  // E_INVALIDARG
constexpr DiscResult kFileNotFound = static_cast<DiscResult>(0x80070002u);     // no such file or folder
constexpr DiscResult kAccessDenied = static_cast<DiscResult>(0x80070005u);     // access denied
constexpr DiscResult kFileExists = static_cast<DiscResult>(0x80070050u);       // the name exists already
constexpr DiscResult kInvalidName = static_cast<DiscResult>(0x800300FCu);      // STG_E_INVALIDNAME
constexpr DiscResult kReadFault = static_cast<DiscResult>(0x8003001Eu);        // STG_E_READFAULT
constexpr DiscResult kWriteFault = static_cast<DiscResult>(0x8003001Du);       // STG_E_WRITEFAULT
constexpr DiscResult kNotStorage = static_cast<DiscResult>(0x80030103u);       // neither a folder nor a compound file
constexpr DiscResult kMediumNotPresent = static_cast<DiscResult>(0x8004020Fu); // IMAPI_E_MEDIUM_NOTPRESENT
constexpr DiscResult kDeviceInvalid = static_cast<DiscResult>(0x80040211u);    // the recorder is unusable
constexpr DiscResult kNotOpened = static_cast<DiscResult>(0x80040201u);        // the disc master is not open
constexpr DiscResult kNoActiveFormat = static_cast<DiscResult>(0x80040205u);   // no active format or recorder
constexpr DiscResult kDiscFull = static_cast<DiscResult>(0x8004020Bu);         // the image does not fit
constexpr DiscResult kBadName = static_cast<DiscResult>(0x80040208u);          // a name the disc cannot hold
constexpr DiscResult kAlreadyOpen = static_cast<DiscResult>(0x80040222u);      // opened exclusively already

inline bool Succeeded(DiscResult result) { return result >= 0; }
inline bool Failed(DiscResult result) { return result < 0; }
} // namespace disc_result
