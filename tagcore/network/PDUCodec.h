#pragma once

#include <cstdio>

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/network/PDUInputStream.h"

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

// How a failure names a wrong type byte after "incorrect ... type": not at all, or as
// " (" received ") should be " expected, in hexadecimal ("0x..") or decimal.
enum class TypeText { None, Hex, Decimal };

[[noreturn]] inline void FailType(const char* who, const char* what, unsigned received, unsigned expected,
                                  TypeText told, TCResultCode code) {
    RWCString text(who);
    text += "incorrect ";
    text += what;
    if (told == TypeText::Hex)
        FailWrongType((text + " (").data(), received, expected, code);
    if (told == TypeText::Decimal)
        text += " (" + Decimal(received) + ") should be " + Decimal(expected);
    Fail(text, code);
}

// Read of a PDU: its header through Start, then its body through ReadDynamic; count = PDU length + 6. No
// header fails with "<who>EOF while reading PDU Header" (result 2), another type with
// "<who>incorrect PDU type" (result 22, the types as told).
template <class PDU>
int ReadPDU(PDU& pdu, unsigned char type, PDUInputStream& stream, unsigned& count, const char* who, TypeText told) {
    if (!stream.Start())
        Fail(RWCString(who) + "EOF while reading PDU Header", TCEndOfFile);
    if (stream.GetPDUType() != type)
        FailType(who, "PDU type", stream.GetPDUType(), type, told, TCPDUTypeMismatch);
    unsigned body = 0;
    pdu.ReadDynamic(stream, body);
    count = body + 1;
    return 1;
}

// Read of an item: its type byte, then the rest through ReadDynamic; count includes the type byte. No
// byte fails with "<who>EOF while reading item type" (result 2), another type with
// "<who>incorrect item type" (result 23, the types as told).
template <class Item>
int ReadItem(Item& item, unsigned char type, PDUInputStream& stream, unsigned& count, const char* who, TypeText told) {
    unsigned char read = 0;
    if (stream.DULRead(read) != 1)
        Fail(RWCString(who) + "EOF while reading item type", TCEndOfFile);
    if (read != type)
        FailType(who, "item type", read, type, told, TCItemTypeMismatch);
    unsigned body = 0;
    item.ReadDynamic(stream, body);
    count = body + 1;
    return 1;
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
