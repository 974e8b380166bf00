/*
 * Checks how AETitle turns text and received bytes into a field of 16 characters padded with
 * blanks, and which defaults the network classes start from. Everything runs over transports in
 * memory: hand-made PDU bytes pass through PDUInputStream into a title, and titles written through
 * PDUOutputStream are compared byte by byte with the expected PDU. The last test changes static
 * settings and has to put them back, because they outlive it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tagcore/dictionary/AETitle.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using namespace pdu_test;

TEST(AETitle, Normalisation) {
    // Leading blanks go before the cut to 16: "  ABCDEFGHIJKLMNOPQRST" keeps A to P, where cutting
    // first would keep just A to N. Blanks inside a title stay, and a null pointer counts as empty
    // text.
    const struct {
        const char* in;
        const char* padded;
        const char* title;
    } cases[] = {
        {"  ABCDEFGH", "ABCDEFGH        ", "ABCDEFGH"},
        {"STORESCP", "STORESCP        ", "STORESCP"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"  ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"AB CD  ", "AB CD           ", "AB CD"},
        {"lower", "lower           ", "lower"},
        {"", "                ", ""},
        {"                    ", "                ", ""},
        {nullptr, "                ", ""},
    };
    for (const auto& c : cases) {
        AETitle title;
        title.Set(c.in);
        SCOPED_TRACE(c.in ? c.in : "(null)");
        EXPECT_STREQ(static_cast<const char*>(title), c.padded);
        EXPECT_EQ(title.GetTitle(), c.title);
        EXPECT_EQ(title.GetSize(), 16u);
        EXPECT_EQ(title.IsNull(), c.title[0] == '\0' ? 1 : 0);
    }
    EXPECT_STREQ(static_cast<const char*>(AETitle()), "                ");
    // Blanks at either end do not affect a comparison with text, but a blank inside the title
    // does, and a null pointer does not equal a filled title.
    EXPECT_TRUE(AETitle("  X") == "X   ");
    EXPECT_FALSE(AETitle("X") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(AETitle("AB CD") != AETitle("ABCD"));
    AETitle copy(RWCString(" PACS"));
    AETitle& same = copy;
    copy = same; // assigning a title to itself changes nothing
    EXPECT_STREQ(static_cast<const char*>(copy), "PACS            ");
}

TEST(AETitle, ReadAndWrite) {
    Bytes body;
    // The explicit length carries the text past its NUL; without it the string would end at PEER
    // and the field would fall short of 16 bytes.
    AppendText(body, std::string("  PEER\0XYZ       ", 16));
    AppendText(body, "NEXTTITLE_______");
    MemoryTransport transport(PDU(1, body));
    PDUInputStream in(transport);
    ASSERT_EQ(in.Start(), 1);
    AETitle title;
    ASSERT_EQ(title.Read(in), 1);
    EXPECT_STREQ(static_cast<const char*>(title), "PEER            "); // a NUL ends the title
    ASSERT_EQ(title.Read(in), 1);
    EXPECT_STREQ(static_cast<const char*>(title), "NEXTTITLE_______");
    // Two fields of 16 have used all 32 bytes. The failed read also blanks the title, so NEXTTITLE
    // does not survive it.
    EXPECT_EQ(title.Read(in), 0); // the PDU is used up
    EXPECT_EQ(title.IsNull(), 1);

    MemoryTransport out;
    PDUOutputStream output(out, 32768);
    output.SetPDUType(PDUOutputStream::AAssociateRQ);
    EXPECT_EQ(AETitle("  ME").Write(output), 1);
    EXPECT_EQ(AETitle().Write(output), 1);
    // An empty title still occupies its full 16 bytes.
    EXPECT_EQ(output.GetPDULength(), 32u);
    output.FinishPDU();
    Bytes expected;
    AppendText(expected, "ME              ");
    AppendText(expected, "                ");
    EXPECT_EQ(out.Output(), PDU(1, expected));
}

TEST(AETitle, FieldCutShortLeavesABlankTitle) {
    Bytes body;
    AppendText(body, "TENLETTERS");
    // The PDU claims 16 bytes, the transport ends after 10: a stream failure, and the title is blank.
    Bytes input = PDU(1, body);
    // Byte 5 is the lowest byte of the big-endian PDU length, so the claimed 10 becomes 16.
    input[5] = 16;
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    ASSERT_EQ(stream.Start(), 1);
    // Starting from a filled title shows that a failed read replaces the old value and does not
    // keep it.
    AETitle title("OLD");
    EXPECT_THROW(title.Read(stream), StreamIOException);
    EXPECT_EQ(title.IsNull(), 1);

    // A PDU that really is shorter than the field: a short count, no exception.
    MemoryTransport shortPDU(PDU(1, body));
    PDUInputStream stream2(shortPDU);
    ASSERT_EQ(stream2.Start(), 1);
    AETitle other("OLD");
    EXPECT_EQ(other.Read(stream2), 0);
    EXPECT_EQ(other.IsNull(), 1);
}

TEST(AETitle, DefaultsOfTheUpperLayer) {
    EXPECT_EQ(AETitle::GetDefaultAETitle(), "");
    AETitle::SetDefaultAETitle("VIEWER");
    EXPECT_EQ(AETitle::GetDefaultAETitle(), "VIEWER");
    AETitle::SetDefaultAETitle("");

    EXPECT_EQ(PDUInputStream::GetDefaultMaxPDUReceiveLength(), 32768u);
    EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), 32768u);
    EXPECT_EQ(PDU_Service::GetDefaultARRTimer(), 180);
    EXPECT_EQ(PDU_Service::GetEnableCompressedTransferSyntax(), 1);

    // The two directions have different minimums. Receiving keeps 0 and lifts 5 to 8, while
    // sending lifts whatever is below 14, including 0, to 14; that is why 13 stays 13 for one and
    // becomes 14 for the other.
    const struct {
        unsigned in, receive, send;
    } lengths[] = {{0, 0, 14}, {5, 8, 14}, {8, 8, 14}, {13, 13, 14}, {14, 14, 14}, {16384, 16384, 16384},
                   {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& l : lengths) {
        PDUInputStream::SetDefaultMaxPDUReceiveLength(l.in);
        PDUOutputStream::SetDefaultMaxPDUSendLength(l.in);
        EXPECT_EQ(PDUInputStream::itsDefaultMaxPDUReceiveLength, l.receive) << l.in;
        EXPECT_EQ(PDUOutputStream::itsDefaultMaxPDUSendLength, l.send) << l.in;
    }
    // Static settings, restored for the tests that run later in the same process.
    PDUInputStream::SetDefaultMaxPDUReceiveLength(32768);
    PDUOutputStream::SetDefaultMaxPDUSendLength(32768);
}

} // namespace
