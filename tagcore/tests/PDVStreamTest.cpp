/*
 * Tests how messages are cut into PDVs, packed into P-DATA-TF PDUs and put together again. On the
 * writing side a message stream fills PDVs, hands them to a PDU stream, and that one writes to a
 * transport in memory, whose bytes are then split by an independent parser. On the reading side
 * handmade or previously written bytes go up through the same layers. The PDU stream outlives the
 * message streams and carries state between them: a finished message may still sit in its buffer
 * until FinishPDU(). Refusals are compared by result code, mostly with the exact message as well.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/DICOMMessageInputStream.h"
#include "tagcore/network/DICOMMessageOutputStream.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDVInputStream.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using namespace pdu_test;

// One PDV as found on the wire, with the index of the PDU that carried it.
struct WirePDV {
    // The length as it stands on the wire. It counts the ID and the control byte, so it is 2 more
    // than data.size().
    unsigned itemLength;
    unsigned char id;
    // Bit 0 marks a command, bit 1 the last fragment: 0x03 is the end of a command, 0x02 the end
    // of a data set, 0x00 a data set fragment with more to follow.
    unsigned char control;
    Bytes data;
    // Counted from 0 in wire order; equal values in two PDVs mean that they shared a PDU.
    size_t pdu;
};

// Splits P-DATA-TF PDUs into their PDVs; every PDU must be P-DATA-TF and every PDV must lie inside
// its PDU.
std::vector<WirePDV> ParsePDataTF(const Bytes& wire, size_t* pduCount = nullptr) {
    std::vector<WirePDV> pdvs;
    size_t at = 0, pdu = 0;
    // Big-endian read. Each byte is widened to unsigned before the shift, since a byte of 0x80 or
    // more shifted by 24 would not fit a signed int.
    auto be32 = [&](size_t i) {
        return (unsigned(wire[i]) << 24) | (unsigned(wire[i + 1]) << 16) | (unsigned(wire[i + 2]) << 8) |
               unsigned(wire[i + 3]);
    };
    while (at < wire.size()) {
        EXPECT_LE(at + 6, wire.size());
        EXPECT_EQ(wire[at], 4) << "PDU " << pdu;
        // The PDU length leaves out its own 6-byte header, so both are added: a body of 462 bytes
        // starting at offset 0 ends at 468.
        const size_t end = at + 6 + be32(at + 2);
        EXPECT_LE(end, wire.size());
        at += 6;
        while (at < end) {
            WirePDV pdv;
            pdv.itemLength = be32(at);
            pdv.id = wire[at + 4];
            pdv.control = wire[at + 5];
            EXPECT_LE(at + 4 + pdv.itemLength, end) << "a PDV spans two PDUs";
            // The item length starts counting after its own 4 bytes, so the data run from at + 6
            // to at + 4 + itemLength. With an item length of 152 that is 150 bytes.
            pdv.data.assign(wire.begin() + static_cast<long>(at + 6), wire.begin() + static_cast<long>(at + 4 + pdv.itemLength));
            pdv.pdu = pdu;
            pdvs.push_back(pdv);
            at += 4 + pdv.itemLength;
        }
        ++pdu;
    }
    if (pduCount)
        *pduCount = pdu;
    return pdvs;
}

// Test data that shows misplaced bytes. As 31 is odd, i * 31 runs through all 256 byte values
// before it repeats; i >> 8 then shifts each following block by one, so a block moved by 256 bytes
// also differs. The seed moves the start: byte 0 is 7 for seed 1 and 14 for seed 2.
Bytes Pattern(size_t length, unsigned seed = 1) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// A PDV item: 4-byte length (data + 2), ID, control byte, data.
Bytes PDVItem(unsigned char id, unsigned char control, const Bytes& data) {
    Bytes item;
    Append32(item, static_cast<unsigned>(data.size() + 2));
    item.push_back(id);
    item.push_back(control);
    Append(item, data);
    return item;
}

// Packs the items back to back into one PDU, whose length covers them all. Item lengths are taken
// as given, so each item has to be complete with its own header.
Bytes PDataTF(std::initializer_list<Bytes> items) {
    Bytes body;
    for (const Bytes& item : items)
        Append(body, item);
    return PDU(4, body);
}

// ------------------------------------------------------------------------------------------------
// Writing

TEST(DICOMMessageOutputStream, DataSetIsCutIntoFullPDVsEachInItsOwnPDUAndTheLastHeldInTheStream) {
    MemoryTransport transport({}, 32768); // a socket's block size
    PDUOutputStream pdus(transport, 32768);
    const Bytes data = Pattern(100000);
    {
        DICOMMessageOutputStream message(pdus);
        message.SetMessageType(PDVOutputStream::DataSet);
        message.SetPresentationContextID(5);
        // The send length counts both headers: 32768 less the 6-byte PDU header leaves 32762 for a
        // PDV, and less the PDV's own 6 bytes (length, ID, control) leaves 32756 for data.
        EXPECT_EQ(message.GetMaxUserDataSize(), 32756u);
        EXPECT_EQ(message.GetMaxPDVSize(), 32762u);
        EXPECT_EQ(message.GetMaximumOutputBlockSize(), 32756u);
        // Written in uneven pieces, as an element writer does.
        size_t at = 0;
        // The sizes run 1, 4, 13, 40, 121 and so on, and the modulo keeps them at 9001 or below,
        // so the writes do not line up with the 32756-byte PDV limit.
        for (size_t piece = 1; at < data.size(); piece = piece * 3 % 9001 + 1) {
            const size_t n = std::min(piece, data.size() - at);
            message.Write(data.data() + at, static_cast<unsigned>(n));
            at += n;
        }
        EXPECT_EQ(message.GetLength(), 100000u);
        message.FinishMessage();
        // Finishing resets the count, which held all 100000 bytes of the message across its PDVs,
        // not just those of the current one.
        EXPECT_EQ(message.GetLength(), 0u);
        EXPECT_EQ(transport.itsFlushes, 1);
        // The PDU with the last fragment is still buffered: 6 + 1732 bytes.
        EXPECT_EQ(pdus.GetPDULength(), 1738u);
        // 3 * 32756 = 98268 bytes went out in three full PDUs; the remaining 1732 wait in the PDU
        // stream, where a following message could still join them.
        size_t sent = 0;
        ParsePDataTF(transport.Output(), &sent);
        EXPECT_EQ(sent, 3u);
    }
    EXPECT_EQ(pdus.GetPDULength(), 1738u); // destroying a finished message sends nothing more
    // Needed to send the fourth PDU: finishing the message flushes the transport but leaves a
    // partly filled PDU open.
    pdus.FinishPDU();

    size_t pduCount = 0;
    const std::vector<WirePDV> pdvs = ParsePDataTF(transport.Output(), &pduCount);
    ASSERT_EQ(pdvs.size(), 4u);
    EXPECT_EQ(pduCount, 4u);
    const unsigned sizes[] = {32756, 32756, 32756, 1732};
    // Just the final fragment has bit 1 set; bit 0 stays clear throughout because this is a data
    // set.
    const unsigned char controls[] = {0x00, 0x00, 0x00, 0x02};
    Bytes joined;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pdvs[i].data.size(), sizes[i]) << i;
        EXPECT_EQ(pdvs[i].itemLength, sizes[i] + 2) << i;
        EXPECT_EQ(pdvs[i].control, controls[i]) << i;
        EXPECT_EQ(pdvs[i].id, 5) << i;
        EXPECT_EQ(pdvs[i].pdu, i);
        Append(joined, pdvs[i].data);
    }
    EXPECT_EQ(joined, data);
}

// A finished message does not close its PDU. The command takes 156 bytes and the data set 306,
// each with its 6-byte PDV header, and these 462 fit easily into one body of at most 32762.
TEST(DICOMMessageOutputStream, SmallCommandIsOnePDVAndTheDataSetThatFollowsSharesItsPDU) {
    MemoryTransport transport;
    PDUOutputStream pdus(transport, 32768);
    const Bytes command = Pattern(150, 2);
    const Bytes dataSet = Pattern(300, 3);
    {
        DICOMMessageOutputStream message(pdus);
        message.SetMessageType(PDVOutputStream::Command);
        message.SetPresentationContextID(1);
        message.Write(command.data(), static_cast<unsigned>(command.size()));
        message.FinishMessage();
    }
    // The command's PDV is complete but still buffered in the PDU stream, which is what lets the
    // data set share the PDU.
    EXPECT_TRUE(transport.Output().empty());
    {
        DICOMMessageOutputStream message(pdus);
        message.SetMessageType(PDVOutputStream::DataSet);
        message.SetPresentationContextID(1);
        // Write() takes this buffer over, so the test must not delete it.
        auto* buffer = new IOBuffer(300);
        buffer->CopyIn(dataSet.data(), 300);
        message.Write(buffer);
        EXPECT_EQ(message.GetLength(), 300u);
        message.FinishMessage();
    }
    pdus.FinishPDU();
    size_t pduCount = 0;
    const std::vector<WirePDV> pdvs = ParsePDataTF(transport.Output(), &pduCount);
    EXPECT_EQ(pduCount, 1u);
    ASSERT_EQ(pdvs.size(), 2u);
    EXPECT_EQ(pdvs[0].itemLength, 152u);
    EXPECT_EQ(pdvs[0].control, 0x03);
    EXPECT_EQ(pdvs[0].data, command);
    EXPECT_EQ(pdvs[1].itemLength, 302u);
    EXPECT_EQ(pdvs[1].control, 0x02);
    EXPECT_EQ(pdvs[1].data, dataSet);
}

// The stream cannot send a full PDV as soon as it fills up, because it does not yet know whether
// more data follow. It must hold it until the next byte or the end of the message; otherwise an
// exact multiple would need an empty extra PDV just to carry the last-fragment bit.
TEST(DICOMMessageOutputStream, ExactMultipleEndsOnAFullPDVAndEmptyMessageWritesNothing) {
    for (unsigned full : {1u, 2u, 3u}) {
        MemoryTransport transport;
        PDUOutputStream pdus(transport, 32768);
        const Bytes data = Pattern(32756 * full);
        DICOMMessageOutputStream message(pdus);
        message.SetMessageType(PDVOutputStream::DataSet);
        message.SetPresentationContextID(7);
        message.Write(data.data(), static_cast<unsigned>(data.size()));
        message.FinishMessage();
        pdus.FinishPDU();
        const std::vector<WirePDV> pdvs = ParsePDataTF(transport.Output());
        ASSERT_EQ(pdvs.size(), full);
        for (unsigned i = 0; i < full; ++i) {
            EXPECT_EQ(pdvs[i].data.size(), 32756u);
            // The bit sits on the last full PDV itself: for 2 * 32756 = 65512 bytes the controls
            // are 0x00 and 0x02.
            EXPECT_EQ(pdvs[i].control, i + 1 == full ? 0x02 : 0x00);
        }
    }

    MemoryTransport transport;
    PDUOutputStream pdus(transport, 32768);
    {
        // Without a single data byte, finishing produces no PDV at all, not even an empty one with
        // the last-fragment bit, and the PDU stream then has nothing to send.
        DICOMMessageOutputStream message(pdus);
        message.SetMessageType(PDVOutputStream::Command);
        message.FinishMessage();
    }
    EXPECT_EQ(pdus.GetPDULength(), 0u);
    pdus.FinishPDU();
    EXPECT_TRUE(transport.Output().empty());
}

// The ID and the command bit are part of every PDV header, so changing them midway would give one
// message fragments that contradict each other. Both setters throw code 6 once bytes are held,
// while setting the present value again is allowed.
TEST(DICOMMessageOutputStream, TypeAndContextAreFixedOnceTheMessageHasBytes) {
    MemoryTransport transport;
    PDUOutputStream pdus(transport, 32768);
    DICOMMessageOutputStream message(pdus);
    message.SetPresentationContextID(3); // before any byte
    message.SetMessageType(PDVOutputStream::DataSet);
    const Bytes ten = Pattern(10);
    message.Write(ten.data(), 10);
    message.SetPresentationContextID(3); // unchanged: no effect
    auto failure = Failure([&] { message.SetPresentationContextID(5); });
    EXPECT_EQ(failure.first, 6);
    EXPECT_EQ(failure.second, "DICOMMessageOutputStream::SetPresentationContextID(): Invalid attempt to change "
                              "presentation context ID for non-empty message");
    failure = Failure([&] { message.SetMessageType(PDVOutputStream::Command); });
    EXPECT_EQ(failure.first, 6);
    EXPECT_EQ(failure.second,
              "DICOMMessageOutputStream::SetMessageType(): Invalid attempt to change message type for non-empty message");
    // The refused call left the old ID in place.
    EXPECT_EQ(message.GetPresentationContextID(), 3);

    // The PDV layer alone refuses the same while its current PDV holds data.
    PDVOutputStream pdv(pdus);
    pdv.Write(ten.data(), 10);
    failure = Failure([&] { pdv.SetPresentationContextID(9); });
    EXPECT_EQ(failure.first, 6);
    EXPECT_EQ(failure.second, "PDVOutputStream::SetPresentationContextID(): Invalid attempt to change presentation "
                              "context ID for non-empty PDV");
    failure = Failure([&] { pdv.SetMessageType(PDVOutputStream::Command); });
    EXPECT_EQ(failure.first, 6);
}

// At this layer a buffer stays in one piece: if it does not fit into the free space, the current
// PDV is closed first, and if it could not fit into an empty PDV, it is refused. Splitting longer
// data is left to the message stream.
TEST(PDVOutputStream, BuffersAreNeverSplitAndOversizedOnesAreRefused) {
    MemoryTransport transport;
    PDUOutputStream pdus(transport, 1000); // PDVs of at most 988 data bytes
    PDVOutputStream pdv(pdus);
    pdv.SetMessageType(PDVOutputStream::DataSet);
    pdv.SetPresentationContextID(1);
    EXPECT_EQ(pdv.GetMaxUserDataSize(), 988u);

    const Bytes first = Pattern(900);
    pdv.Write(first.data(), 900);
    // 988 - 900 = 88, so the 200-byte block that follows cannot join this PDV.
    EXPECT_EQ(pdv.GetAvailableFreeSpace(), 88u);
    auto* block = new IOBuffer(200);
    const Bytes second = Pattern(200, 9);
    block->CopyIn(second.data(), 200);
    pdv.Write(block); // does not fit: the 900 bytes become a PDV of their own
    // Counts the data alone, without ID and control byte, unlike GetPDVLength() on the reading
    // side.
    EXPECT_EQ(pdv.GetPDVLength(), 200u);
    pdv.Write(new IOBuffer(16)); // empty: dropped

    // One byte above the limit of 988. The refusal must leave the 200 bytes already held
    // untouched; they are compared as the second PDV below.
    auto* tooBig = new IOBuffer(989);
    const Bytes big = Pattern(989);
    tooBig->CopyIn(big.data(), 989);
    auto failure = Failure([&] { pdv.Write(tooBig); }); // the buffer is deleted (the leak checker watches)
    EXPECT_EQ(failure.first, 7);
    EXPECT_EQ(failure.second, "PDVOutputStream::Write(): IOBuffer contains more bytes than PDV user data size");

    // The argument 1 marks this as the last fragment, which gives the control byte 0x02; the PDV
    // closed to make room got 0x00.
    pdv.FinishPDV(1);
    pdv.FinishPDV(1); // spent: nothing more happens
    pdv.FinishPDU();
    const std::vector<WirePDV> pdvs = ParsePDataTF(transport.Output());
    ASSERT_EQ(pdvs.size(), 2u);
    EXPECT_EQ(pdvs[0].data, first);
    EXPECT_EQ(pdvs[0].control, 0x00);
    EXPECT_EQ(pdvs[1].data, second);
    EXPECT_EQ(pdvs[1].control, 0x02);
    EXPECT_EQ(pdvs[0].pdu, 0u);
    EXPECT_EQ(pdvs[1].pdu, 1u); // 906 + 206 bytes do not fit into one 994-byte body

    // Further data after the last fragment is refused instead of being silently lost.
    failure = Failure([&] { pdv.Write(first.data(), 1); });
    EXPECT_EQ(failure.first, 6);
}

// The destructor must finish what the caller did not, or the peer would wait for a last fragment
// that never comes.
TEST(DICOMMessageOutputStream, DestroyingAnUnfinishedMessageEndsIt) {
    MemoryTransport transport;
    PDUOutputStream pdus(transport, 32768);
    const Bytes data = Pattern(40);
    {
        DICOMMessageOutputStream message(pdus);
        message.SetMessageType(PDVOutputStream::DataSet);
        message.SetPresentationContextID(1);
        message.Write(data.data(), 40);
        message.Flush(); // closes the PDV; it is held back, not yet written
        // The closed PDV is kept out of the PDU stream since its control byte is still open: more
        // data would make it 0x00, the end of the message makes it 0x02.
        EXPECT_EQ(pdus.GetPDULength(), 0u);
    }
    EXPECT_EQ(transport.itsFlushes, 1);
    pdus.FinishPDU();
    const std::vector<WirePDV> pdvs = ParsePDataTF(transport.Output());
    ASSERT_EQ(pdvs.size(), 1u);
    EXPECT_EQ(pdvs[0].control, 0x02);
    EXPECT_EQ(pdvs[0].data, data);
}

// Opening a message stream switches the PDU stream to P-DATA-TF, type 4. A pending PDU of another
// type has to leave first, or message data would end up under its header.
TEST(DICOMMessageOutputStream, PDUOfAnotherTypeIsSentBeforeTheFirstMessage) {
    MemoryTransport transport;
    PDUOutputStream pdus(transport, 32768);
    pdus.SetPDUType(PDUOutputStream::AReleaseRQ);
    pdus.DULWrite(0u);
    DICOMMessageOutputStream message(pdus);
    EXPECT_EQ(pdus.GetPDUType(), 4);
    // Type 5, reserved 0, length 4, then the four bytes from DULWrite(0u). They are out although
    // FinishPDU() was not called here.
    EXPECT_EQ(transport.Output(), (Bytes{5, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
}

// ------------------------------------------------------------------------------------------------
// Reading

TEST(DICOMMessageInputStream, MessagesWrittenWithAnySendLengthReadBackWhole) {
    // The cases sit around the PDV limit, send length - 12. Length 14 leaves 2 data bytes per PDV,
    // so 9 bytes need 5 PDVs; 100 leaves 88, so 150 splits into 88 and 62; 4084 fills one PDV of
    // 4096 exactly; 32756 and 65512 fill exactly one and two.
    struct Case {
        unsigned sendLength;
        size_t commandLength;
        size_t dataLength;
    } cases[] = {{14, 9, 31}, {100, 150, 1000}, {4096, 80, 4084}, {16390, 200, 100000}, {32768, 150, 100000},
                 {32768, 32756, 65512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sendLength);
        MemoryTransport out;
        PDUOutputStream pdus(out, c.sendLength);
        const Bytes command = Pattern(c.commandLength, 4);
        const Bytes dataSet = Pattern(c.dataLength, 5);
        for (const auto& [type, bytes] : {std::make_pair(PDVOutputStream::Command, &command),
                                          std::make_pair(PDVOutputStream::DataSet, &dataSet)}) {
            DICOMMessageOutputStream message(pdus);
            message.SetMessageType(type);
            message.SetPresentationContextID(3);
            message.Write(bytes->data(), static_cast<unsigned>(bytes->size()));
            message.FinishMessage();
        }
        pdus.FinishPDU();

        MemoryTransport in(out.Output());
        PDUInputStream pduIn(in);
        // The reader accepts no more than the writer was allowed to send, so the same number
        // serves as both limits.
        pduIn.SetMaxPDUReceiveLength(c.sendLength);
        DICOMMessageInputStream message(pduIn);
        for (const Bytes* expected : {&command, &dataSet}) {
            ASSERT_EQ(message.Start(), 1);
            EXPECT_EQ(message.GetCurrentPresentationContextID(), 3);
            EXPECT_EQ(message.GetMessageType(),
                      expected == &command ? PDVInputStream::Command : PDVInputStream::DataSet);
            // The 10 spare bytes let a read past the end of the message show up as a wrong size.
            Bytes got(expected->size() + 10);
            // Reads of uneven sizes across PDV and PDU boundaries.
            size_t at = 0;
            // Piece is at least 3 and the spare room keeps the request above 0, so a return of 0
            // can only mean the end of the message. The sizes start 7, 38, 193.
            for (unsigned piece = 7;; piece = piece * 5 % 7919 + 3) {
                const unsigned n = message.Read(got.data() + at, std::min<unsigned>(piece, unsigned(got.size() - at)));
                if (n == 0)
                    break;
                at += n;
            }
            got.resize(at);
            EXPECT_EQ(got, *expected);
            // The length counts the data bytes of the current message alone; Start() begins anew
            // for the data set.
            EXPECT_EQ(message.GetLength(), expected->size());
        }
        EXPECT_EQ(message.Start(), 0); // the transport ends between messages
    }
}

// One Read() goes on through PDV and PDU headers until the request is met: 20 + 30 + 0 + 40 = 90
// bytes. The empty PDV must not be taken for the end of the message, as its last-fragment bit is
// clear.
TEST(DICOMMessageInputStream, CommandOverThreePDVsComesInOneRead) {
    const Bytes a = Pattern(20, 1), b = Pattern(30, 2), c = Pattern(40, 3);
    Bytes input = PDataTF({PDVItem(1, 0x01, a), PDVItem(1, 0x01, b)});
    Append(input, PDataTF({PDVItem(1, 0x01, {}), PDVItem(1, 0x03, c)})); // an empty PDV is passed over
    MemoryTransport transport(input);
    PDUInputStream pdus(transport);
    DICOMMessageInputStream message(pdus);
    ASSERT_EQ(message.Start(), 1);
    // The total is unknown until the PDV with the last-fragment bit is open, hence -1 instead of
    // the bytes left in this PDV.
    EXPECT_EQ(message.GetRemainingLength(), -1); // more PDVs are to come
    Bytes got(90);
    EXPECT_EQ(message.Read(got.data(), 90), 90u);
    Bytes expected = a;
    Append(expected, b);
    Append(expected, c);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(message.Read(got.data(), 90), 0u);
    EXPECT_EQ(message.GetRemainingLength(), 0);
    EXPECT_EQ(message.IsEndOfMessage(), 1);
}

TEST(DICOMMessageInputStream, SkipAndFlushCrossPDVsAndTheDestructorDrainsTheMessage) {
    const Bytes a = Pattern(100, 1), b = Pattern(100, 2), next = Pattern(10, 3);
    Bytes input = PDataTF({PDVItem(3, 0x00, a)});
    Append(input, PDataTF({PDVItem(3, 0x02, b), PDVItem(3, 0x03, next)}));
    {
        MemoryTransport transport(input);
        PDUInputStream pdus(transport);
        DICOMMessageInputStream message(pdus);
        ASSERT_EQ(message.Start(), 1);
        // Takes the 100 bytes of a and 50 of b, so the next byte read is b[50] and 100 - 51 = 49
        // remain.
        EXPECT_EQ(message.Skip(150), 150u);
        unsigned char byte = 0;
        ASSERT_EQ(message.Read(&byte, 1), 1u);
        EXPECT_EQ(byte, b[50]);
        EXPECT_EQ(message.GetRemainingLength(), 49); // the last PDV is open: exact
        // Start() does not drop unread data by itself; the caller has to read on or call Flush()
        // first.
        auto failure = Failure([&] { message.Start(); });
        EXPECT_EQ(failure.first, 58);
        EXPECT_EQ(failure.second,
                  "PDVInputStream::Start(): Previous message not finished when attempting to start reading next message");
        message.Flush();
        // Skipped and flushed bytes count too: 100 + 100.
        EXPECT_EQ(message.GetLength(), 200u);
        ASSERT_EQ(message.Start(), 1);
        Bytes got(10);
        EXPECT_EQ(message.Read(got.data(), 10), 10u);
        EXPECT_EQ(got, next);
    }
    {
        MemoryTransport transport(input);
        PDUInputStream pdus(transport);
        {
            DICOMMessageInputStream first(pdus);
            ASSERT_EQ(first.Start(), 1);
            unsigned char byte = 0;
            // One byte is enough to leave the message open; 99 bytes of a and all of b are still
            // to be drained.
            first.Read(&byte, 1);
        } // drains the rest of the first message
        DICOMMessageInputStream second(pdus);
        ASSERT_EQ(second.Start(), 1);
        EXPECT_EQ(second.GetMessageType(), PDVInputStream::Command);
        // The second stream begins exactly at the next PDV header, though both lie in the same
        // PDU. Its one PDV is also the last, so the length is known at once.
        EXPECT_EQ(second.GetRemainingLength(), 10);
    }
}

// Each input opens with one sound PDV header, so Start() succeeds and the failure comes out of
// Read(). Asking for 100 bytes when the first PDV has 16 forces the stream on to the broken place.
// In the last case 6 bytes are cut off, leaving 10 of the 16 that the headers announce.
TEST(DICOMMessageInputStream, FailuresOfTheStreamCarryTheirCodes) {
    const Bytes data = Pattern(16);
    struct Case {
        const char* name;
        Bytes input;
        int code;
        const char* text;
    } cases[] = {
        {"continuation in another context", PDataTF({PDVItem(1, 0x00, data), PDVItem(3, 0x02, data)}), 32,
         "PDU_Service::GetInputTransferSyntax(): Presentation context specified in data message does not match "
         "current presentation context in use for command"},
        {"release request inside a message",
         [&] {
             Bytes b = PDataTF({PDVItem(1, 0x00, data)});
             Append(b, PDU(5, {0, 0, 0, 0}));
             return b;
         }(),
         13, "PDVInputStream::ReadHeader(): Unexpected PDU type received - Expected PDataTF PDU but got AReleaseRQ"},
        {"transport ends inside a message", PDataTF({PDVItem(1, 0x00, data)}), 2,
         "PDVInputStream::ReadHeader(): EOF while reading PDV header"},
        {"transport ends inside PDV data",
         [&] {
             Bytes b = PDataTF({PDVItem(1, 0x02, data)});
             b.resize(b.size() - 6);
             return b;
         }(),
         2, "PDUInputStream::Read: EOF before end of PDU data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTransport transport(c.input);
        PDUInputStream pdus(transport);
        DICOMMessageInputStream message(pdus);
        ASSERT_EQ(message.Start(), 1);
        Bytes got(100);
        auto failure = Failure([&] { message.Read(got.data(), 100); });
        EXPECT_EQ(failure.first, c.code);
        EXPECT_EQ(failure.second, c.text);
    }
}

TEST(PDVInputStream, PartlyReadPDVCannotBeRestarted) {
    const Bytes data = Pattern(10);
    MemoryTransport transport(PDataTF({PDVItem(1, 0x02, data)}));
    PDUInputStream pdus(transport);
    PDVInputStream pdv(pdus);
    ASSERT_EQ(pdv.Start(), 1);
    EXPECT_EQ(pdv.Start(), 1); // header read, no data yet: confirmed
    // 10 data bytes plus ID and control byte.
    EXPECT_EQ(pdv.GetPDVLength(), 12u);
    unsigned char two[2];
    EXPECT_EQ(pdv.Read(two, 2), 2u);
    // Once data have been taken, a restart would read the remaining 8 bytes as a header, so it is
    // refused with code 55; the message layer reports its own 58.
    auto failure = Failure([&] { pdv.Start(); });
    EXPECT_EQ(failure.first, 55);
    EXPECT_EQ(failure.second,
              "PDVInputStream::Start(): Previous PDV not finished when attempting to start reading next PDV");
    // Limited to what the PDV still holds: 10 - 2 = 8.
    EXPECT_EQ(pdv.Skip(100), 8u);
    EXPECT_EQ(pdv.Start(), 0); // between messages at the end of the transport
}

// Headers that lie about their length are refused before anything beyond the PDV header is consumed,
// so a length can never wrap around or make the next PDU's header be read as data.
TEST(PDVInputStream, MalformedPDVsAreRefused) {
    // Builds a PDU whose own length is true for the body, so that just the PDV header inside it
    // can be wrong. The tail follows outside that PDU.
    auto raw = [](std::initializer_list<unsigned char> body, Bytes tail = {}) {
        Bytes b = PDU(4, Bytes(body));
        Append(b, tail);
        return b;
    };
    // Sound bytes after the broken PDU: a reader that ran over the end would find data here
    // instead of the end of the transport, and the consumed count would give it away.
    const Bytes nextPDU = PDataTF({PDVItem(1, 0x03, Pattern(8))});
    struct Case {
        const char* name;
        Bytes input;
        int code;
        const char* text;
        // Shows how far the reader got: 6 for the PDU header, 4 more for the item length, 2 more
        // for ID and control. A length below 2 is refused at 10, before the ID is read; one that
        // is too large at 12. For 0xFFFFFFFF, adding the 4 length bytes in 32 bits would wrap to
        // 3, which is why such a value must fail the comparison with the bytes left.
        size_t consumed; // transport bytes taken when the failure is raised
    } cases[] = {
        {"item length 0", raw({0, 0, 0, 0, 1, 3}, nextPDU), 24,
         "PDVInputStream::ReadHeader(): Invalid PDV length 0 (smaller than 2)", 10},
        {"item length 1", raw({0, 0, 0, 1, 1, 3}, nextPDU), 24,
         "PDVInputStream::ReadHeader(): Invalid PDV length 1 (smaller than 2)", 10},
        {"item length one beyond its PDU", raw({0, 0, 0, 5, 1, 3, 0xAA, 0xBB}, nextPDU), 24,
         "PDVInputStream::ReadHeader(): PDV length 5 exceeds the 4 bytes left in its PDU", 12},
        {"item length near 2^32", raw({0xFF, 0xFF, 0xFF, 0xFF, 1, 3, 0xAA}, nextPDU), 24,
         "PDVInputStream::ReadHeader(): PDV length 4294967295 exceeds the 3 bytes left in its PDU", 12},
        {"PDU ends inside the length", raw({0, 0}, nextPDU), 6,
         "PDVInputStream::ReadHeader(): Short read while reading length", 8},
        {"PDU ends before the context ID", raw({0, 0, 0, 2}, nextPDU), 2,
         "PDVInputStream::ReadHeader(): EOF while reading presentation context ID", 10},
        {"PDU ends before the control byte", raw({0, 0, 0, 2, 1}, nextPDU), 2,
         "PDVInputStream::ReadHeader(): EOF while reading PDV message header", 11},
        {"empty P-DATA-TF", raw({}), 2, "PDVInputStream::ReadHeader(): EOF while reading length", 6},
        {"not a P-DATA-TF", PDU(2, Bytes(10, 0)), 13,
         "PDVInputStream::ReadHeader(): Unexpected PDU type received - Expected PDataTF PDU but got AAssociateAC", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTransport transport(c.input);
        PDUInputStream pdus(transport);
        DICOMMessageInputStream message(pdus);
        auto failure = Failure([&] { message.Start(); });
        EXPECT_EQ(failure.first, c.code);
        EXPECT_EQ(failure.second, c.text);
        EXPECT_EQ(transport.itsPosition, c.consumed);
        // After the refusal the stream offers no data from the broken PDV.
        EXPECT_EQ(message.HasMoreData(), 0);
    }

    // The same refusal in the middle of a message, when the next PDV header is due.
    Bytes input = PDataTF({PDVItem(1, 0x00, Pattern(4))});
    // The item claims 9 bytes, but after its length field the PDU holds 5: ID, control and three
    // data bytes.
    Append(input, raw({0, 0, 0, 9, 1, 0x02, 1, 2, 3}));
    MemoryTransport transport(input);
    PDUInputStream pdus(transport);
    DICOMMessageInputStream message(pdus);
    ASSERT_EQ(message.Start(), 1);
    Bytes got(20);
    auto failure = Failure([&] { message.Read(got.data(), 20); });
    EXPECT_EQ(failure.first, 24);
    message.Flush(); // the broken message is given up; nothing more is read
    // The 3 data bytes of the refused PDV stay unread, even after Flush(): with a wrong length
    // there is no telling where the next header would start.
    EXPECT_EQ(transport.itsPosition, input.size() - 3);
}

} // namespace
