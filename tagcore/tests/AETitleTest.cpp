#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tagcore/network/AETitle.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace {

using namespace pdu_test;

std::string Padded(const AETitle& title) {
    return std::string(static_cast<const char*>(title));
}

TEST(AETitle, NormalisingKeepsSixteenCharactersAfterLeadingBlanks) {
    struct Case {
        const char* input;
        const char* padded;
    } cases[] = {
        {"   STORESCP", "STORESCP        "},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        {"  ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        {"MY AE  ", "MY AE           "},
        {"", "                "},
        {nullptr, "                "},
        {"lower", "lower           "},
    };
    for (const Case& c : cases) {
        AETitle title(c.input);
        EXPECT_EQ(Padded(title), c.padded) << (c.input ? c.input : "(null)");
        EXPECT_EQ(title.GetSize(), 16u);
        EXPECT_EQ(title.length(), 16u);
    }
    EXPECT_EQ(AETitle("   STORESCP").GetTitle(), "STORESCP");
    EXPECT_EQ(AETitle(static_cast<const char*>(nullptr)).IsNull(), 1);
    EXPECT_EQ(AETitle("").IsNull(), 1);
    EXPECT_EQ(AETitle("X").IsNull(), 0);
}

TEST(AETitle, Comparisons) {
    EXPECT_TRUE(AETitle("PACS") == AETitle("PACS   "));
    EXPECT_FALSE(AETitle("PACS") == AETitle("pacs"));
    EXPECT_FALSE(AETitle("MY AE") == AETitle("MYAE"));
    EXPECT_TRUE(AETitle("PACS") != AETitle("PACS2"));
    EXPECT_TRUE(AETitle("PACS") == "  PACS");
    EXPECT_FALSE(AETitle("") == static_cast<const char*>(nullptr));
    EXPECT_FALSE(AETitle("PACS") == static_cast<const char*>(nullptr));

    AETitle title("FIRST");
    title = title;
    EXPECT_EQ(title.GetTitle(), "FIRST");
    title = "SECOND";
    EXPECT_EQ(title.GetTitle(), "SECOND");
    title.Set(RWCString("  THIRD"));
    EXPECT_EQ(title.GetTitle(), "THIRD");
}

TEST(AETitle, ReadNormalisesTheReceivedField) {
    Bytes body;
    AppendText(body, "  REMOTE        ");
    AppendText(body, "AB");
    body.push_back(0);
    AppendText(body, "CDEFGHIJKLMN");
    body.push_back(0);
    ASSERT_EQ(body.size(), 32u);
    MemoryTransport transport(PDU(1, body));
    PDUInputStream stream(transport);
    ASSERT_EQ(stream.Start(), 1);
    AETitle title;
    EXPECT_EQ(title.Read(stream), 1);
    EXPECT_EQ(Padded(title), "REMOTE          ");
    EXPECT_EQ(title.Read(stream), 1);
    EXPECT_EQ(Padded(title), "AB              "); // a NUL ends the title

    MemoryTransport out;
    PDUOutputStream output(out, 32768);
    output.SetPDUType(PDUOutputStream::AAssociateRQ);
    EXPECT_EQ(AETitle("  REMOTE").Write(output), 1);
    EXPECT_EQ(AETitle().Write(output), 1);
    EXPECT_EQ(output.GetPDULength(), 32u);
    output.FinishPDU();
    Bytes expected;
    AppendText(expected, "REMOTE          ");
    AppendText(expected, "                ");
    EXPECT_EQ(transport.itsPosition, 38u);
    EXPECT_EQ(out.Output(), PDU(1, expected));
}

TEST(AETitle, ShortFieldLeavesABlankTitle) {
    Bytes body;
    AppendText(body, "TENLETTERS");
    Bytes input = PDU(1, body);
    input[5] = 16; // the PDU claims 16 bytes, the transport ends after 10
    MemoryTransport transport(input);
    PDUInputStream stream(transport);
    ASSERT_EQ(stream.Start(), 1);
    AETitle title("OLD");
    EXPECT_THROW(title.Read(stream), StreamIOException);
    EXPECT_EQ(title.IsNull(), 1);

    // A PDU that really is shorter: a short count, no exception.
    MemoryTransport shortPDU(PDU(1, body));
    PDUInputStream stream2(shortPDU);
    ASSERT_EQ(stream2.Start(), 1);
    AETitle other("OLD");
    EXPECT_EQ(other.Read(stream2), 0);
    EXPECT_EQ(other.IsNull(), 1);
}

TEST(AETitle, DefaultTitle) {
    const RWCString saved = AETitle::GetDefaultAETitle();
    AETitle::SetDefaultAETitle("VIEWER");
    EXPECT_EQ(AETitle::GetDefaultAETitle(), "VIEWER");
    AETitle::SetDefaultAETitle(saved);
}

} // namespace
