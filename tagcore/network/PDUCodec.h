#pragma once

#include <cstdio>

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/dictionary/ULUID.h"

// Helpers the PDU and item codecs share. Internal to the toolkit.
namespace PDUCodec {

[[noreturn]] inline void Fail(const char* text, TCResultCode code) {
    throw StreamIOException(text, code, 0);
}

[[noreturn]] inline void Fail(const RWCString& text, TCResultCode code) {
    throw StreamIOException(text.data(), code, 0);
}

inline RWCString Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return RWCString(text);
}

inline RWCString Decimal(long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return RWCString(text);
}

// prefix, "0x" received, ") should be ", "0x" expected.
[[noreturn]] inline void FailWrongType(const char* prefix, unsigned received, unsigned expected,
                                       TCResultCode code) {
    RWCString text(prefix);
    text += Hex(received);
    text += ") should be ";
    text += Hex(expected);
    Fail(text, code);
}

// A UID for trace dumps: its name when the UID dictionary knows it, else "(n bytes) " and the UID.
inline RWCString UIDForDump(const ULUID& uid) {
    const MUIDDictionary* dictionary = uid.GetUIDDictionary();
    if (!dictionary)
        dictionary = &MUIDDictionary::GetDefaultUIDDictionary();
    if (!uid.IsNull()) {
        if (const MUIDDictionaryEntry* entry = dictionary->FindUID(RWCString(static_cast<const char*>(uid))))
            return entry->GetDescription();
    }
    return "(" + Decimal(uid.GetSize()) + " bytes) " + RWCString(static_cast<const char*>(uid));
}

} // namespace PDUCodec
