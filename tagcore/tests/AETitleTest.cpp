#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tagcore/network/AETitle.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"

namespace {

class BytesIn : public PDUInputStream {
public:
    explicit BytesIn(std::string data) : itsData(std::move(data)) {}
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        unsigned n = static_cast<unsigned>(std::min<size_t>(count, itsData.size() - itsPosition));
        std::memcpy(buffer, itsData.data() + itsPosition, n);
        itsPosition += n;
        return n;
    }
    void Close() override {}

private:
    std::string itsData;
    size_t itsPosition = 0;
};

class BytesOut : public PDUOutputStream {
public:
    void Write(const unsigned char* data, unsigned int count) override {
        itsData.append(reinterpret_cast<const char*>(data), count);
    }
    void Flush() override {}
    std::string itsData;
};

TEST(AETitle, Normalisation) {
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
    EXPECT_TRUE(AETitle("  X") == "X   ");
    EXPECT_FALSE(AETitle("X") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(AETitle("AB CD") != AETitle("ABCD"));
    AETitle copy(RWCString(" PACS"));
    AETitle& same = copy;
    copy = same; // assigning a title to itself changes nothing
    EXPECT_STREQ(static_cast<const char*>(copy), "PACS            ");
}

TEST(AETitle, ReadAndWrite) {
    BytesIn in(std::string("  PEER\0XYZ       ", 16) + "NEXTTITLE_______");
    AETitle title;
    ASSERT_EQ(title.Read(in), 1);
    EXPECT_STREQ(static_cast<const char*>(title), "PEER            ");
    ASSERT_EQ(title.Read(in), 1);
    EXPECT_STREQ(static_cast<const char*>(title), "NEXTTITLE_______");
    EXPECT_EQ(title.Read(in), 0); // nothing left
    EXPECT_EQ(title.IsNull(), 1);

    BytesOut out;
    EXPECT_EQ(AETitle("ME").Write(out), 1);
    EXPECT_EQ(out.itsData, "ME              ");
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
    PDUInputStream::SetDefaultMaxPDUReceiveLength(32768);
    PDUOutputStream::SetDefaultMaxPDUSendLength(32768);
}

} // namespace
