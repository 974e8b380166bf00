/*
 * Checks PDU framing in both directions against an in-memory transport, so that results are judged
 * by the exact bytes consumed or sent. Input cases lay out headers and bodies by hand, open a PDU
 * with Start and then read, skip or discard its body, while the transport's position shows how far
 * the stream went. Output cases fill a PDU and compare the recorded chunks with expected bytes
 * built by the same header helper. Refusals are caught by Failure, whose pair of result code and
 * text must both match, so rewording a message in the streams breaks these cases. The default
 * length limits are shared by all streams, and a case that changes one has to put it back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using namespace pdu_test;

// Builds the 6 bytes in front of each PDU: type, a zero byte, and a 32-bit length with the high
// byte first, so Header(4, 16384) is 4, 0, 0, 0, 0x40, 0x00. The length counts the body alone, not
// these 6 bytes.
Bytes Header(unsigned char type, unsigned length) {
    Bytes header{type, 0};
    Append32(header, length);
    return header;
}

TEST(PDUInputStream, HeaderAtTheLimitIsAcceptedAlsoWhenStartIsRepeated) {
    // The body length equals the default receive limit exactly, which shows that the limit is
    // inclusive and leaves out the header.
    Bytes input = Header(4, 32768);
    input.resize(input.size() + 32768, 0x11);
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    EXPECT_EQ(stream.GetMaxPDUReceiveLength(), 32768u);
    ASSERT_EQ(stream.Start(), 1);
    EXPECT_EQ(stream.GetPDUType(), 4);
    EXPECT_EQ(stream.GetPDULength(), 32768u);
    EXPECT_EQ(stream.Start(), 1); // checked again, nothing read
    EXPECT_EQ(transport.itsPosition, 6u);

    // Lowering the limit before the body is touched makes the repeated check refuse it.
    stream.SetMaxPDUReceiveLength(32767);
    auto failure = Failure([&] { stream.Start(); });
    EXPECT_EQ(failure.first, 24);
    EXPECT_EQ(failure.second,
              "PDUInputStream::ReadHeader(): Received PDataTF with length exceeding allowed maximum length");
}

TEST(PDUInputStream, LengthAboveTheLimitIsRefusedBeforeTheBody) {
    Bytes input = Header(1, 32769);
    // Only 100 of the announced 32769 bytes exist. The refusal must come from the header alone,
    // without waiting for the body.
    input.resize(input.size() + 100, 0);
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    auto failure = Failure([&] { stream.Start(); });
    EXPECT_EQ(failure.first, 24);
    EXPECT_EQ(
        failure.second,
        "PDUInputStream::ReadHeader(): Received AAssociateRQ with length exceeding allowed maximum length");
    EXPECT_EQ(transport.itsPosition, 6u);
    EXPECT_EQ(stream.HasMoreData(), 0);
}

// The point where the input ends decides the outcome. With at most two bytes Start returns 0, but
// a valid type followed by an incomplete length throws code 2. The type is checked before the
// length: "T / " read as a length is 0x54202F20, far above the limit, yet the request line fails
// with code 15 and not 24.
TEST(PDUInputStream, HostileHeaders) {
    struct Case {
        Bytes input;
        int start; // result of Start when it does not throw
        int code;  // result code when it throws
        const char* text;
    } cases[] = {
        {{}, 0, 0, nullptr},
        {{0x04}, 0, 0, nullptr},
        {{0x04, 0x00}, 0, 0, nullptr},
        {{0x09, 0x00, 0, 0, 0, 4}, 0, 15, "PDUInputStream::ReadHeader(): Received Invalid PDU Type (0)"},
        {{0x00, 0x00, 0, 0, 0, 4}, 0, 15, "PDUInputStream::ReadHeader(): Received Invalid PDU Type (0)"},
        // "GET / HTTP/1.1" on the DICOM port
        {{'G', 'E', 'T', ' ', '/', ' '},
         0,
         15,
         "PDUInputStream::ReadHeader(): Received Invalid PDU Type (0)"},
        {{0x04, 0x00, 0x00, 0x00},
         0,
         2,
         "PDUInputStream::ReadHeader(): Short read while reading PDU length of PDataTF"},
        {{0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         0,
         24,
         "PDUInputStream::ReadHeader(): Received AAbortRQ with length exceeding allowed maximum length"},
    };
    for (const Case& c : cases) {
        MemoryTransport transport(c.input);
        PDUInputStream stream(transport);
        // A null text marks the rows where Start must return normally; their code field is unused.
        if (!c.text) {
            EXPECT_EQ(stream.Start(), c.start);
            continue;
        }
        auto failure = Failure([&] { stream.Start(); });
        EXPECT_EQ(failure.first, c.code);
        EXPECT_EQ(failure.second, c.text);
        // An upper bound and not an equality, because some rows hold fewer than 6 bytes. No row
        // may cause a read past the header.
        EXPECT_LE(transport.itsPosition, 6u);
    }
}

TEST(PDUInputStream, ReadsStopAtTheEndOfThePDU) {
    Bytes input = Header(4, 40);
    for (int i = 0; i < 40; ++i)
        input.push_back(static_cast<unsigned char>(i));
    Append(input, Header(5, 4));
    Append(input, {0, 0, 0, 0});
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    ASSERT_EQ(stream.Start(), 1);
    unsigned char buffer[100];
    EXPECT_EQ(stream.Read(buffer, 100), 40u);
    EXPECT_EQ(buffer[39], 39);
    EXPECT_EQ(stream.Read(buffer, 100), 0u);
    EXPECT_EQ(stream.HasMoreData(), 0);
    // The next PDU is untouched until Start opens it.
    EXPECT_EQ(transport.itsPosition, 46u);
    ASSERT_EQ(stream.Start(), 1);
    EXPECT_EQ(stream.GetPDUType(), 5);
}

TEST(PDUInputStream, TransportEndingInsideTheBodyFails) {
    Bytes input = Header(4, 40);
    // Supplies 10 of the 40 promised body bytes, so the header is accepted and the failure can
    // only appear while the body is consumed.
    input.resize(input.size() + 10, 0);
    {
        MemoryTransport transport(input);
        PDUInputStream stream(transport);
        ASSERT_EQ(stream.Start(), 1);
        unsigned char buffer[40];
        auto failure = Failure([&] { stream.Read(buffer, 40); });
        EXPECT_EQ(failure.first, 2);
        EXPECT_EQ(failure.second, "PDUInputStream::Read: EOF before end of PDU data");
        // Nothing more to deliver: a plain 0.
        EXPECT_EQ(stream.Read(buffer, 40), 0u);
    }
    {
        // Skip needs a fresh transport and stream, since the failed Read above has already used up
        // the first pair.
        MemoryTransport transport(input);
        PDUInputStream stream(transport);
        ASSERT_EQ(stream.Start(), 1);
        auto failure = Failure([&] { stream.Skip(40); });
        EXPECT_EQ(failure.first, 2);
        EXPECT_EQ(failure.second, "PDUInputStream::Skip: EOF before end of PDU data");
    }
}

TEST(PDUInputStream, FieldsAndItemBoundsNeverPassTheirEnd) {
    Bytes input = Header(1, 7);
    Append(input, {0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    Append(input, Header(5, 4));
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    ASSERT_EQ(stream.Start(), 1);
    unsigned char byte = 0;
    unsigned short word = 0;
    unsigned int value = 0;
    EXPECT_EQ(stream.DULRead(byte), 1u);
    EXPECT_EQ(byte, 0xAB);
    {
        // The bound narrows the 6 remaining bytes to 3 for as long as it lives. A field read is
        // all or nothing: the 4-byte read returns 0 and consumes nothing, so the word still gets
        // 01 02. A buffer read instead delivers what is left, here the single byte 03.
        PDUInputStream::ItemBound bound(stream, 3);
        EXPECT_EQ(stream.GetAvailableLength(), 3u);
        EXPECT_EQ(stream.DULRead(value), 0u); // 4 bytes do not fit into the item
        EXPECT_EQ(stream.DULRead(word), 2u);
        EXPECT_EQ(word, 0x0102);
        unsigned char buffer[8];
        EXPECT_EQ(stream.Read(buffer, 8), 1u);
        EXPECT_EQ(stream.Read(buffer, 8), 0u);
    }
    // Leaving the block lifted the bound, and the bytes 04 05 06 behind the item are readable
    // again.
    EXPECT_EQ(stream.GetAvailableLength(), 3u);
    EXPECT_EQ(stream.DULRead(value), 0u); // 4 bytes do not fit into the PDU either
    EXPECT_EQ(stream.Skip(100), 3u);
    // 6 header bytes plus 7 body bytes: the oversized Skip stopped before the next header.
    EXPECT_EQ(transport.itsPosition, 13u);
}

TEST(PDUInputStream, DiscardSkipsTheWholePDU) {
    Bytes input = Header(4, 5000);
    input.resize(input.size() + 5000, 0);
    Append(input, Header(6, 4));
    Append(input, {0, 0, 0, 0});
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    // Called without Start, so DiscardPDU has to read the header itself before dropping the 5000
    // bytes behind it.
    EXPECT_EQ(stream.DiscardPDU(), 1);
    ASSERT_EQ(stream.Start(), 1);
    EXPECT_EQ(stream.GetPDUType(), 6);
}

TEST(PDUInputStream, LimitsAndNames) {
    MemoryTransport transport;
    PDUInputStream stream(transport);
    // Small limits are raised to 8, but 0 is kept as it is.
    stream.SetMaxPDUReceiveLength(5);
    EXPECT_EQ(stream.GetMaxPDUReceiveLength(), 8u);
    stream.SetMaxPDUReceiveLength(0);
    EXPECT_EQ(stream.GetMaxPDUReceiveLength(), 0u);

    // The default is static and outlives this case. Without the restore, later streams would start
    // with a limit of 8, and cases that rely on 32768 would fail.
    const unsigned saved = PDUInputStream::GetDefaultMaxPDUReceiveLength();
    PDUInputStream::SetDefaultMaxPDUReceiveLength(3);
    EXPECT_EQ(PDUInputStream::GetDefaultMaxPDUReceiveLength(), 8u);
    PDUInputStream::SetDefaultMaxPDUReceiveLength(saved);

    EXPECT_EQ(PDUInputStream::PDUTypeToString(PDUInputStream::AAssociateRJ), "AAssociateRJ");
    EXPECT_EQ(PDUInputStream::PDUTypeToString(static_cast<PDUInputStream::PDUType>(12)),
              "Invalid PDU Type (12)");
    EXPECT_EQ(PDUOutputStream::PDUTypeToString(PDUOutputStream::AReleaseRP), "AReleaseRP");
    stream.Close();
    EXPECT_TRUE(transport.itsClosed);
}

TEST(PDUOutputStream, LongWritesAreCutIntoFullPDUs) {
    MemoryTransport transport({}, 4096);
    // The send limit includes the 6-byte header, unlike the receive limit: 16390 - 6 = 16384 bytes
    // of user data.
    PDUOutputStream stream(transport, 16390);
    EXPECT_EQ(stream.GetMaxUserDataSize(), 16384u);
    stream.SetPDUType(PDUOutputStream::PDataTF);
    Bytes data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    stream.Write(data.data(), data.size());
    // One full PDU went, header and body in one transport write.
    ASSERT_EQ(transport.itsChunks.size(), 1u);
    ASSERT_EQ(transport.itsChunks[0].size(), 6u + 16384u);
    EXPECT_EQ(Bytes(transport.itsChunks[0].begin(), transport.itsChunks[0].begin() + 6),
              (Bytes{4, 0, 0, 0, 0x40, 0x00}));
    // 20000 - 16384 = 3616 bytes stay buffered until FinishPDU, because Write sends by itself only
    // when a PDU is full.
    EXPECT_EQ(stream.GetPDULength(), 3616u);
    EXPECT_EQ(stream.GetAvailableFreeSpace(), 16384u - 3616u);
    stream.FinishPDU();
    stream.FinishPDU(); // nothing more to send
    Bytes expected = Header(4, 16384);
    expected.insert(expected.end(), data.begin(), data.begin() + 16384);
    Append(expected, Header(4, 3616));
    expected.insert(expected.end(), data.begin() + 16384, data.end());
    EXPECT_EQ(transport.Output(), expected);
}

TEST(PDUOutputStream, SendLengthLimits) {
    MemoryTransport transport;
    PDUOutputStream stream(transport, 32768);
    stream.SetMaxPDUSendLength(10);
    // The minimum is 8 bytes of user data plus the 6-byte header, 14 in total.
    EXPECT_EQ(stream.GetMaxPDUSendLength(), 14u);
    EXPECT_EQ(stream.GetMaxUserDataSize(), 8u);
    // The transport here offers unlimited blocks; the PDU's own size caps them.
    EXPECT_EQ(stream.GetMaximumOutputBlockSize(), 8u);

    const unsigned saved = PDUOutputStream::GetDefaultMaxPDUSendLength();
    // For this default 0 is raised to the minimum like any other small value.
    PDUOutputStream::SetDefaultMaxPDUSendLength(0);
    EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), 14u);
    PDUOutputStream::SetDefaultMaxPDUSendLength(saved);
    EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), 32768u);
}

TEST(PDUOutputStream, TypeChangesOnlyWhenEmpty) {
    MemoryTransport transport;
    PDUOutputStream stream(transport, 32768);
    stream.SetPDUType(PDUOutputStream::AAbortRQ); // empty: fine
    stream.SetPDUType(PDUOutputStream::AAssociateRQ);
    // Four bytes are now buffered, which is what locks the type.
    stream.DULWrite(0x00010000u);
    auto failure = Failure([&] { stream.SetPDUType(PDUOutputStream::AAbortRQ); });
    EXPECT_EQ(failure.first, 6);
    EXPECT_EQ(failure.second,
              "PDUOutputStream::SetPDUType(): Invalid attempt to change PDU type for non-empty PDU");
    stream.SetPDUType(PDUOutputStream::AAssociateRQ); // same type: no effect
    EXPECT_EQ(stream.GetPDUType(), 1);
    EXPECT_TRUE(transport.itsChunks.empty());
}

TEST(PDUOutputStream, BuffersAreAppendedWholeOrRefused) {
    MemoryTransport transport;
    PDUOutputStream stream(transport, 106); // 100 bytes of user data
    stream.SetPDUType(PDUOutputStream::PDataTF);

    // One byte above the 100 that fit, so even an empty PDU could not take this buffer whole.
    IOBuffer* tooBig = new IOBuffer(101);
    Bytes filler(101, 0x55);
    tooBig->CopyIn(filler.data(), 101);
    auto failure = Failure([&] { stream.Write(tooBig); });
    EXPECT_EQ(failure.first, 7);
    EXPECT_EQ(failure.second,
              "PDUOutputStream::Write(): IOBuffer contains more bytes than PDU user data size");

    // 16 is only the capacity. Nothing was copied in, so no PDU may result from it; the expected
    // output below starts with the 60 bytes.
    stream.Write(new IOBuffer(16)); // empty: dropped
    Bytes sixty(60, 0x01);
    stream.Write(sixty.data(), sixty.size());
    IOBuffer* block = new IOBuffer(50);
    Bytes fifty(50, 0x02);
    block->CopyIn(fifty.data(), 50);
    // 60 + 50 = 110 exceeds 100, and a buffer is not split the way a plain byte write is. The 60
    // bytes leave as a short PDU and the block opens the next one.
    stream.Write(block); // does not fit behind the 60 bytes: they go first
    EXPECT_EQ(stream.GetPDULength(), 50u);
    stream.FinishPDU();

    Bytes expected = Header(4, 60);
    Append(expected, sixty);
    Append(expected, Header(4, 50));
    Append(expected, fifty);
    EXPECT_EQ(transport.Output(), expected);
}

TEST(PDUOutputStream, DroppedWithoutSending) {
    MemoryTransport transport;
    {
        PDUOutputStream stream(transport, 32768);
        stream.SetPDUType(PDUOutputStream::AReleaseRQ);
        stream.DULWrite(0u);
        stream.DiscardPDU();
        EXPECT_EQ(stream.GetPDULength(), 0u);
        // Leaves four unsent bytes in the stream when it is destroyed. The check stands outside
        // the block so that it also covers the destructor, which must not send them.
        stream.DULWrite(0u);
    }
    EXPECT_TRUE(transport.itsChunks.empty());
}

} // namespace
