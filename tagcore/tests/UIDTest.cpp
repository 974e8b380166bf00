/*
 * Checks how the two UID classes store, compare and read identifiers: UID reports a size padded to
 * an even number, ULUID the exact text length. The same inputs go through both, from plain text,
 * from data elements and from a network stream. The stream is a fake that wraps a string in a PDU
 * header and serves it from memory, so reads can be made to end early. The last test covers which
 * dictionary a UID refers to after loading, copying, assigning and a failed load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDUInputStream.h"

namespace {

// The bytes of one PDU; Read never passes its end.
class FakePDUInputStream {
public:
    // The stream is started here, so a test's first read begins at the first byte of the body.
    explicit FakePDUInputStream(std::string data) : itsTransport(WithHeader(data)), itsStream(itsTransport) {
        itsStream.Start();
    }
    operator PDUInputStream&() { return itsStream; }

private:
    class Transport : public DULStream {
    public:
        explicit Transport(std::string data) : itsData(std::move(data)) {}
        size_t Read(unsigned char* buffer, size_t count) override {
            // A request beyond the end is cut to what is left, and at the end it yields 0, so
            // memcpy stays inside the string.
            const size_t n = std::min(count, itsData.size() - itsPosition);
            std::memcpy(buffer, itsData.data() + itsPosition, n);
            itsPosition += n;
            return n;
        }
        // This overload takes ownership of the buffer and must free it even though nothing is
        // sent.
        void Write(IOBuffer* buffer) override { delete buffer; }
        void Write(const unsigned char*, size_t) override {}
        void Close() override {}

    private:
        std::string itsData;
        size_t itsPosition = 0;
    };
    static std::string WithHeader(const std::string& body) {
        // The length field holds the body size without these six bytes, highest byte first: a body
        // of 18 gives 0, 0, 0, 18.
        const auto n = static_cast<unsigned>(body.size());
        const char header[6] = {4, 0, char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return std::string(header, 6) + body;
    }

    // Members are built in the order of declaration, and the stream is constructed from the
    // transport, so the transport has to come first.
    Transport itsTransport;
    PDUInputStream itsStream;
};

struct SetCase {
    std::string bytes;
    int length;
    const char* text;
    unsigned uidSize;
    unsigned uluidSize;
};

TEST(UID, SetTrimsPadsAndRefuses) {
    // Overlong text is treated in two ways: with length -1 these 70 digits are cut to 64, while an
    // explicit length of 65 is refused and leaves the UID empty.
    const std::string seventy(70, '1');
    const SetCase cases[] = {
        {"1.2.3.4", 7, "1.2.3.4", 8, 7},
        {std::string("1.2.3.4\0", 8), 8, "1.2.3.4", 8, 7},
        {"1.2.3.4 ", 8, "1.2.3.4", 8, 7},
        {"1.2.3.4", -1, "1.2.3.4", 8, 7},
        {"1.2.34", 6, "1.2.34", 6, 6},
        {std::string(65, '1'), 65, "", 0, 0},
        {seventy, -1, "1111111111111111111111111111111111111111111111111111111111111111", 64, 64},
        {"A.2.3", -1, "", 0, 0},
        {"1.2.3   ", -1, "1.2.3", 6, 5},
        {" 1.2", -1, "", 0, 0},
        {"", 0, "", 0, 0},
        {"", -1, "", 0, 0},
        {"1.2.3x", 6, "1.2.3", 6, 5},    // the last byte is taken for a pad byte
        {"1.2x.3", 6, "1.2x.3", 6, 6},  // inner characters are not checked
        {"1.2.3.4", 3, "1.2", 4, 3},
        {"1.2.3.4", 2, "1.", 2, 2},     // a full stop is a UID character and stays
    };
    for (const SetCase& c : cases) {
        UID uid;
        uid.Set(c.bytes.data(), c.length);
        ULUID uluid;
        uluid.Set(c.bytes.data(), c.length);
        SCOPED_TRACE(c.bytes + " / " + std::to_string(c.length));
        EXPECT_STREQ(static_cast<const char*>(uid), c.text);
        EXPECT_EQ(uid.GetSize(), c.uidSize);
        EXPECT_EQ(uluid.GetSize(), c.uluidSize);
        EXPECT_EQ(uid.IsNull(), c.uidSize == 0 ? 1 : 0);
    }
    UID none;
    none.Set(nullptr, 5);
    EXPECT_TRUE(none.IsNull());
}

TEST(UID, ComparesByTextAndSize) {
    UID uid(RWCString("1.2.3.4"));
    ULUID uluid(RWCString("1.2.3.4"));
    EXPECT_EQ(uid.GetSize(), 8u);
    EXPECT_EQ(uluid.GetSize(), 7u);
    EXPECT_TRUE(uid == uluid);
    EXPECT_TRUE(uluid == uid);
    EXPECT_TRUE(uid == "1.2.3.4");
    EXPECT_TRUE(uid == RWCString("1.2.3.4"));
    EXPECT_FALSE(uid == static_cast<const char*>(nullptr));
    // The plain string is not trimmed before it is compared, so its trailing space makes it
    // different; Set would have dropped it.
    EXPECT_TRUE(uid != "1.2.3.4 ");
    EXPECT_TRUE(uid == UID("1.2.3.4", 7));
    EXPECT_TRUE(uid != UID(RWCString("1.2.3.5")));
    EXPECT_TRUE(uluid == ULUID(uid));
    // Copying from the other class works the size out again, from 7 to the padded 8.
    UID copy(uluid);
    EXPECT_EQ(copy.GetSize(), 8u);
    EXPECT_EQ(RWCString(copy), "1.2.3.4");

    // Shortening cuts the text and then applies each class's own size rule: three characters count
    // 4 in a UID and 3 in a ULUID.
    copy.SetLength(3);
    EXPECT_STREQ(static_cast<const char*>(copy), "1.2");
    EXPECT_EQ(copy.GetSize(), 4u);
    uluid.SetLength(3);
    EXPECT_EQ(uluid.GetSize(), 3u);
}

TEST(UID, FromAndToElements) {
    UID uid(RWCString("1.2.3"));
    VR element(0x0008, 0x0016, uid);
    EXPECT_EQ(element.GetLength(), 6u);
    EXPECT_EQ(element.GetTypeCode(), VR::MakeTypeCode('U', 'I'));
    EXPECT_EQ(std::memcmp(element.GetData(), "1.2.3\0", 6), 0);
    UID back(element);
    EXPECT_TRUE(back == "1.2.3");
    EXPECT_EQ(back.GetSize(), 6u);
    ULUID exact(element);
    EXPECT_EQ(exact.GetSize(), 5u);

    // This text has 68 characters, over the limit of 64. Coming from an element it is refused, not
    // cut.
    const char* tooLong = "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26";
    VR longElement(0x0008, 0x0018, tooLong, 0);
    UID refused(longElement);
    EXPECT_TRUE(refused.IsNull());
}

TEST(UID, ReadFromTheUpperLayer) {
    {
        FakePDUInputStream stream(std::string("1.2.840.10008.1.2\0", 18));
        UID uid;
        ULUID uluid;
        // Reading 17 bytes leaves the padding NUL in the stream, yet the size is 18 because it
        // follows from the text and not from the bytes read.
        ASSERT_EQ(uid.Read(stream, 17), 1);
        EXPECT_TRUE(uid == "1.2.840.10008.1.2");
        EXPECT_EQ(uid.GetSize(), 18u);
        FakePDUInputStream again(std::string("1.2.840.10008.1.2\0", 18));
        ASSERT_EQ(uluid.Read(again, 18), 1);
        EXPECT_EQ(uluid.GetSize(), 17u); // the padding NUL does not count
    }
    {
        FakePDUInputStream stream("");
        // The old value is there to show that a read of length 0 succeeds and clears it. The two
        // failing reads below clear theirs as well.
        UID uid(RWCString("1.2"));
        EXPECT_EQ(uid.Read(stream, 0), 1);
        EXPECT_TRUE(uid.IsNull());
    }
    {
        FakePDUInputStream stream(std::string(80, '1'));
        UID uid(RWCString("1.2"));
        // The body holds enough bytes, so the refusal comes from the length of 65 alone.
        EXPECT_EQ(uid.Read(stream, 65), 0);
        EXPECT_TRUE(uid.IsNull());
    }
    {
        FakePDUInputStream stream("1.2.3");
        ULUID uid(RWCString("1.2"));
        EXPECT_EQ(uid.Read(stream, 10), 0); // the PDU ends first
        EXPECT_TRUE(uid.IsNull());
    }
}

TEST(UID, DictionaryIsNotCopiedAndOwnedOnesAreFreed) {
    UID uid(RWCString("1.2.840.10008.1.2"));
    EXPECT_EQ(uid.GetUIDDictionary(), &MUIDDictionary::GetDefaultUIDDictionary());
    EXPECT_EQ(uid.SetUIDDictionary(RWCString(QN_SOURCE_DIR "/data/uiddict.txt")), 1);
    const MUIDDictionary* own = uid.GetUIDDictionary();
    ASSERT_NE(own, &MUIDDictionary::GetDefaultUIDDictionary());
    ASSERT_NE(own->FindUID("1.2.840.10008.1.2"), nullptr);

    // A copy starts with the default dictionary, whereas assignment takes over the text and keeps
    // the dictionary that the target already had.
    UID copy(uid);
    EXPECT_EQ(copy.GetUIDDictionary(), &MUIDDictionary::GetDefaultUIDDictionary());
    UID assigned;
    MUIDDictionary other;
    assigned.SetUIDDictionary(other);
    assigned = uid;
    EXPECT_EQ(assigned.GetUIDDictionary(), &other);
    EXPECT_TRUE(assigned == uid);

    // A failed load leaves no dictionary at all: neither the earlier one nor the default comes
    // back.
    EXPECT_EQ(uid.SetUIDDictionary(RWCString("/nonexistent/uids.txt")), 0);
    EXPECT_EQ(uid.GetUIDDictionary(), nullptr);
    uid.UnsetDictionary();
    EXPECT_EQ(uid.GetUIDDictionary(), nullptr);
}

} // namespace
