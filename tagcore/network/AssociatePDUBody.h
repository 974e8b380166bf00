#pragma once

#include <cstring>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

// What A-ASSOCIATE-RQ and -AC share (both classes befriend it): the fixed fields after the PDU header
// (protocol version, two reserved bytes, called and calling AE titles, 32 reserved bytes), the application
// context and user information items around the list of presentation-context items, and the loop over
// the variable items. Items is the PDU's list of presentation-context items. Internal to the toolkit.
template <class PDU> struct AssociatePDUBody {
    // The fixed fields' length.
    static constexpr unsigned FixedLength = 68;

    // The header and fixed fields and the application context of another PDU of the class.
    static void CopyFixed(PDU& pdu, const PDU& other) {
        pdu.itsReserved = other.itsReserved;
        pdu.itsPDULength = other.itsPDULength;
        pdu.itsProtocolVersion = other.itsProtocolVersion;
        pdu.itsReserved2 = other.itsReserved2;
        pdu.itsCalledAppTitle = other.itsCalledAppTitle;
        pdu.itsCallingAppTitle = other.itsCallingAppTitle;
        std::memcpy(pdu.itsReserved3, other.itsReserved3, sizeof pdu.itsReserved3);
        pdu.itsApplicationContext = other.itsApplicationContext;
    }

    // Recomputes the PDU length (the fixed fields and the items' sizes); returns it + 6.
    template <class Items> static unsigned Size(PDU& pdu, const Items& items) {
        unsigned long length = FixedLength;
        length += pdu.itsApplicationContext.Size();
        for (auto* item : items)
            length += item->Size();
        length += pdu.itsUserInformation.Size();
        pdu.itsPDULength = static_cast<unsigned>(length);
        return pdu.itsPDULength + 6;
    }

    // Sends the PDU whole (see WholePDUWrite); 1, or 0 without sending anything when an item cannot be
    // encoded. where is the trace entry's text.
    template <class Items>
    static int Write(PDU& pdu, PDUOutputStream& stream, PDUOutputStream::PDUType type, const Items& items,
                     const char* where) {
        Size(pdu, items);
        if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
            pdu.Trace(where);
        WholePDUWrite whole(stream, type, pdu.itsPDULength);
        stream.DULWrite(pdu.itsProtocolVersion);
        stream.DULWrite(pdu.itsReserved2);
        pdu.itsCalledAppTitle.Write(stream);
        pdu.itsCallingAppTitle.Write(stream);
        stream.Write(pdu.itsReserved3, sizeof pdu.itsReserved3);
        if (!pdu.itsApplicationContext.Write(stream))
            return 0;
        for (auto* item : items)
            if (!item->Write(stream))
                return 0;
        if (!pdu.itsUserInformation.Write(stream))
            return 0;
        whole.Send();
        return 1;
    }

    // The header fields Start has read, then the fixed fields; who ("Class::ReadDynamic: ") prefixes the
    // failure when the PDU ends inside them.
    static void ReadFixed(PDU& pdu, PDUInputStream& stream, const char* who) {
        pdu.itsReserved = stream.GetReserved();
        pdu.itsPDULength = stream.GetPDULength();
        // The fixed part is bounded by the PDU: a PDU too short for it reads short.
        if (stream.DULRead(pdu.itsProtocolVersion) != 2 || stream.DULRead(pdu.itsReserved2) != 2 ||
            !pdu.itsCalledAppTitle.Read(stream) || !pdu.itsCallingAppTitle.Read(stream) ||
            stream.Read(pdu.itsReserved3, sizeof pdu.itsReserved3) != sizeof pdu.itsReserved3)
            PDUCodec::Fail(RWCString(who) + "EOF while reading body", TCEndOfFile);
    }

    // The variable items up to the end of the PDU: readItem(type, count, left) reads the item whose type
    // byte has just been read and sets count to its bytes after the type byte (left: the PDU's bytes not
    // yet read, the type byte included). Items whose lengths do not add up to the PDU length fail with
    // badLength and lengthCode. Returns the PDU length + 5.
    template <class ReadItem>
    static unsigned ReadItems(PDU& pdu, PDUInputStream& stream, const char* who, const char* badLength,
                              TCResultCode lengthCode, ReadItem readItem) {
        long long left = static_cast<long long>(pdu.itsPDULength) - FixedLength;
        long long consumed = 5 + FixedLength;
        while (left > 0) {
            if (left < 4)
                PDUCodec::Fail(badLength, lengthCode);
            unsigned char type = 0;
            if (stream.DULRead(type) != 1)
                PDUCodec::Fail(RWCString(who) + "EOF while reading subitem type", TCEndOfFile);
            unsigned itemCount = 0;
            readItem(type, itemCount, left);
            left -= static_cast<long long>(itemCount) + 1;
            consumed += static_cast<long long>(itemCount) + 1;
        }
        if (consumed != static_cast<long long>(pdu.itsPDULength) + 5)
            PDUCodec::Fail(badLength, lengthCode);
        return static_cast<unsigned>(consumed);
    }

    // The trace entry's first lines: where, the class name, the fixed fields and the application context.
    static LogStream& TraceFixed(const PDU& pdu, const char* where, const char* name) {
        LogStream& log = gTCTracer;
        log << startinfoentry << where << name << ":\n"
            << "\tPDU Length:          " << pdu.itsPDULength << "\n"
            << "\tProtocol Version:    " << static_cast<unsigned>(pdu.itsProtocolVersion) << "\n"
            << "\tCalled AE Title:     " << static_cast<const char*>(pdu.itsCalledAppTitle) << "\n"
            << "\tCalling AE Title:    " << static_cast<const char*>(pdu.itsCallingAppTitle) << "\n"
            << "\tApplication Context: " << PDUCodec::UIDForDump(pdu.itsApplicationContext.GetName()) << "\n";
        return log;
    }
};
