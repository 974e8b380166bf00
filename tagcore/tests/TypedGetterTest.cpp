/*
 * Checks typed reads, presence tests and removal on a data object whose elements are addressed by
 * tag, by group and element, by keyword, or by private creator with a keyword or element byte. The
 * fixture loads the dictionaries once, then fills a fresh object before each test with
 * hand-written little-endian bytes, so the expected numbers can be worked out from SetUp. Keyword
 * reads depend on those dictionaries, private reads also on the block that the creator holds in
 * the object. Getters report 1 or 0 and hand the value back through a reference or buffer.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

const char* const kCreator = "QUORIN0";

// A data set in which another vendor holds block 0010 of group 0023, so that QUORIN0 gets block 0011:
// its elements sit at (0023,11xx) and only the private forms find them without knowing that.
class TypedGetterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }

    // The order of the pushes matters: the foreign creator element has to be there first, since
    // the literal tags 1101 and 1102 in the tests rest on the creator getting block 0011.
    void SetUp() override {
        object.Push(Text(0x0023, 0x0010, "OTHER VENDOR", "LO"));
        // Two equal bytes read as 0x0909 in either byte order, which cannot be mistaken for the 3
        // stored under the other creator.
        object.Push(Bytes(0x0023, 0x1001, {9, 9}, "US")); // the other vendor's element at the same offset
        MVRFactory<VR> factory(object);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-filled object.
        ASSERT_EQ(object.Push(kCreator, "QUORINDemoFileVersion", factory.GetPrivateVR(kCreator, "QUORINDemoFileVersion", 3)), 1);
        // The tag (0,0) is a placeholder: creator and keyword decide where the element goes, here
        // (0023,1102).
        ASSERT_EQ(object.Push(kCreator, "OrigSOPInstUID", Text(0, 0, "1.2.840.99.1")), 1);
        ASSERT_EQ(object.Push(kCreator, "QuorinIntercept", Bytes(0, 0, {0xFE, 0xFF, 0xFF, 0xFF})), 1);
        // Two little-endian floats, 1.0 (0x3F800000) and 2.0 (0x40000000). The same eight bytes
        // serve the raw byte reads and the refused single-float read.
        ASSERT_EQ(object.Push(kCreator, "QUORINSharpenKernelData", Bytes(0, 0, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40})), 1);
        ASSERT_EQ(object.Push(kCreator, "QUORINMammoEdges", Bytes(0, 0, {1, 0, 2, 0, 3, 0})), 1);
        // Low byte first, 00 02 is 0x0200, which is 512.
        object.Push(Bytes(0x0028, 0x0010, {0x00, 0x02}, "US"));
        object.Push(Bytes(0x0018, 0x9219, {0xFF, 0xFF}, "SS"));
        object.Push(Bytes(0x0018, 0x6020, {0xFE, 0xFF, 0xFF, 0xFF}, "SL"));
        object.Push(Bytes(0x0018, 0x9095, {0x01, 0x00, 0x01, 0x00}, "UL"));
        object.Push(Bytes(0x0008, 0x9459, {0, 0, 0xC0, 0x3F}, "FL"));
        // Highest byte last, this is 0x3FF8000000000000, the double 1.5.
        object.Push(Bytes(0x0018, 0x9087, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "FD"));
        object.Push(Bytes(0x0072, 0x0082, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "SV"));
        // Both the lowest and the highest bit are set, so a swapped, shortened or signed read
        // would show up as another number.
        object.Push(Bytes(0x0072, 0x0083, {1, 0, 0, 0, 0, 0, 0, 0x80}, "UV"));
        // Each tag is two 16-bit numbers, group first, and each number is swapped by itself: 20 00
        // 0D 00 gives (0020,000D), not one 32-bit value.
        object.Push(Bytes(0x0000, 0x0901, {0x10, 0x00, 0x10, 0x00, 0x20, 0x00, 0x0D, 0x00}, "AT"));
        object.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
    }

    DICOMDataObject object;
};

TEST_F(TypedGetterTest, PrivateFormsFindTheCreatorsBlock) {
    ASSERT_EQ(object.HasPrivateBlock(kCreator, 0x0023), 1);
    unsigned short byName = 0, byByte = 0, byTag = 0, byGroup = 0;
    // The four reads must reach one element. The creator forms put block 0x11 in front of element
    // byte 0x01, while the last two spell out the resulting 0x1101.
    EXPECT_EQ(object.GetUINT16(kCreator, "QUORINDemoFileVersion", byName), 1);
    EXPECT_EQ(object.GetUINT16(kCreator, 0x01, byByte, 0x0023), 1);
    EXPECT_EQ(object.GetUINT16(MAttributeTag(0x0023, 0x1101), byTag), 1);
    EXPECT_EQ(object.GetUINT16(0x0023, 0x1101, byGroup), 1);
    EXPECT_EQ(byName, 3);
    EXPECT_EQ(byByte, 3);
    EXPECT_EQ(byTag, 3);
    EXPECT_EQ(byGroup, 3);
    // Only the low byte of the element byte counts.
    unsigned short high = 0;
    EXPECT_EQ(object.GetUINT16(kCreator, 0x7701, high, 0x0023), 1);
    EXPECT_EQ(high, 3);

    RWCString uid;
    EXPECT_EQ(object.GetString(kCreator, "OrigSOPInstUID", uid), 1);
    EXPECT_EQ(uid, "1.2.840.99.1");
    char buffer[64];
    EXPECT_EQ(object.GetString(kCreator, 0x02, buffer, sizeof buffer, 0x0023), 1);
    EXPECT_STREQ(buffer, "1.2.840.99.1");
    // The text has 12 characters and needs 13 bytes with its terminating NUL.
    EXPECT_EQ(object.GetString(kCreator, "OrigSOPInstUID", buffer, 8), 0); // does not fit
    // The copying getters allocate an array that belongs to the caller, hence the delete[] after
    // each of them.
    char* copy = nullptr;
    EXPECT_EQ(object.GetStringCopy(kCreator, "OrigSOPInstUID", copy), 1);
    EXPECT_STREQ(copy, "1.2.840.99.1");
    delete[] copy;

    int intercept = 0;
    EXPECT_EQ(object.GetINT32(kCreator, "QuorinIntercept", intercept), 1);
    EXPECT_EQ(intercept, -2);
    EXPECT_EQ(object.GetINT32(kCreator, 0x16, intercept, 0x0023), 1);

    unsigned short edges[4] = {0, 0, 0, 0};
    // The size argument counts bytes, not words: the three words need 6, and sizeof edges offers
    // 8.
    EXPECT_EQ(object.GetWords(kCreator, "QUORINMammoEdges", edges, sizeof edges), 1);
    EXPECT_EQ(edges[2], 3);
    EXPECT_EQ(object.GetWords(kCreator, 0x40, edges, 4, 0x0023), 0); // capacity in bytes too small
    unsigned short* words = nullptr;
    EXPECT_EQ(object.GetWordsCopy(kCreator, 0x40, words, 0x0023), 1);
    EXPECT_EQ(words[1], 2);
    delete[] words;
    unsigned char* bytes = nullptr;
    EXPECT_EQ(object.GetBytesCopy(kCreator, "QUORINSharpenKernelData", bytes), 1);
    EXPECT_EQ(bytes[3], 0x3F);
    delete[] bytes;
    unsigned char raw[8];
    EXPECT_EQ(object.GetBytes(kCreator, 0x49, raw, sizeof raw, 0x0023), 1);
    float kernel = 0;
    EXPECT_EQ(object.GetFLOAT(kCreator, "QUORINSharpenKernelData", kernel), 0); // two values: not one float

    EXPECT_EQ(object.HasAttribute(kCreator, "QUORINDemoFileVersion"), 1);
    EXPECT_EQ(object.HasAttribute(kCreator, 0x01, 0x0023), 1);
    EXPECT_EQ(object.HasAttribute(kCreator, 0x01, 0x0025), 0); // no block in that group
    EXPECT_EQ(object.HasAttribute(kCreator, "QUORINSpineLabelSet"), 0);
    EXPECT_EQ(object.HasNonNullAttribute(kCreator, "QUORINDemoFileVersion"), 1);
    // GetVR returns a pointer, so equality here means the very same element, not one with equal
    // contents.
    EXPECT_EQ(object.GetVR(kCreator, "OrigSOPInstUID"), object.GetVR(0x0023, 0x1102));
    EXPECT_EQ(object.GetVR(kCreator, 0x02, 0x0023), object.GetVR(MAttributeTag(0x0023, 0x1102)));
}

TEST_F(TypedGetterTest, UnknownCreatorsAndKeywordsGiveNothing) {
    // One variable goes through three failing reads and is checked afterwards, which shows that
    // none of them wrote to it.
    unsigned short value = 0;
    EXPECT_EQ(object.GetUINT16("NO SUCH CREATOR", 0x01, value, 0x0023), 0);
    // This creator does hold a block, but turning a keyword into an element byte takes a
    // dictionary. The read by byte at the end of the test needs just the block and succeeds.
    EXPECT_EQ(object.GetUINT16("OTHER VENDOR", "QUORINDemoFileVersion", value), 0); // no dictionary
    EXPECT_EQ(object.GetUINT16(kCreator, "NoSuchKeyword", value), 0);
    EXPECT_EQ(object.HasAttribute("NO SUCH CREATOR", 0x01, 0x0023), 0);
    EXPECT_EQ(object.GetVR("NO SUCH CREATOR", "QUORINDemoFileVersion"), nullptr);
    RWCString text;
    EXPECT_EQ(object.GetString("NoSuchKeywordAnywhere", text), 0);
    EXPECT_EQ(value, 0);
    // The other vendor's element at the same offset is reachable through its own block only.
    EXPECT_EQ(object.GetUINT16("OTHER VENDOR", 0x01, value, 0x0023), 1);
    EXPECT_EQ(value, 0x0909);
}

TEST_F(TypedGetterTest, StandardFormsAndWrongLengths) {
    unsigned short rows = 0;
    EXPECT_EQ(object.GetUINT16("Rows", rows), 1);
    EXPECT_EQ(rows, 512);
    // The odd starting value shows that a refused read leaves the caller's variable alone.
    int wrong = 7;
    EXPECT_EQ(object.GetINT32(0x0028, 0x0010, wrong), 0); // a US value is not 4 bytes long
    EXPECT_EQ(wrong, 7);
    short ss = 0;
    EXPECT_EQ(object.GetINT16("TagAngleSecondAxis", ss), 1);
    EXPECT_EQ(ss, -1);
    int sl = 0;
    EXPECT_EQ(object.GetINT32(MAttributeTag(0x0018, 0x6020), sl), 1);
    EXPECT_EQ(sl, -2);
    unsigned int ul = 0;
    EXPECT_EQ(object.GetUINT32("SpectroscopyAcquisitionPhaseRows", ul), 1);
    EXPECT_EQ(ul, 0x00010001u);
    float fl = 0;
    EXPECT_EQ(object.GetFLOAT("RecommendedDisplayFrameRateInFloat", fl), 1);
    EXPECT_EQ(fl, 1.5f);
    double fd = 0;
    EXPECT_EQ(object.GetDOUBLE(0x0018, 0x9087, fd), 1);
    EXPECT_EQ(fd, 1.5);
    std::int64_t sv = 0;
    EXPECT_EQ(object.GetINT64(MAttributeTag(0x0072, 0x0082), sv), 1);
    EXPECT_EQ(sv, -1);
    std::uint64_t uv = 0;
    EXPECT_EQ(object.GetUINT64(0x0072, 0x0083, uv), 1);
    EXPECT_EQ(uv, 0x8000000000000001ull);
    RWTValOrderedVector<MAttributeTag> tags;
    EXPECT_EQ(object.GetAttributeList(0x0000, 0x0901, tags), 1);
    ASSERT_EQ(tags.entries(), 2u);
    EXPECT_EQ(tags[1].GetTag(), 0x0020000Du);
    RWCString name;
    EXPECT_EQ(object.GetString("PatientName", name), 1);
    EXPECT_EQ(name, "DOE^JOHN");
    // Nine bytes are the exact fit for eight characters and the NUL; the same buffer declared as 8
    // is refused.
    char buffer[9];
    EXPECT_EQ(object.GetString("PatientName", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "DOE^JOHN");
    EXPECT_EQ(object.GetString(0x0010, 0x0010, buffer, 8), 0);
    EXPECT_EQ(object.HasAttribute(0x0010, 0x0010), 1);
    EXPECT_EQ(object.HasAttribute(MAttributeTag(0x0010, 0x0020)), 0);
}

TEST_F(TypedGetterTest, BigEndianObjectsConvert) {
    DICOMDataObject big(TCEndian::BigEndian);
    // The bytes are the reverse of those in the fixture and still mean 512; read low byte first
    // they would give 2.
    big.Push(Bytes(0x0028, 0x0010, {0x02, 0x00}, "US", TCEndian::BigEndian));
    unsigned short rows = 0;
    EXPECT_EQ(big.GetUINT16(MAttributeTag(0x0028, 0x0010), rows), 1);
    EXPECT_EQ(rows, 512);
    // This form returns the number itself instead of a success flag.
    EXPECT_EQ(big.GetUINT16(0x0028, 0x0010), 512);
}

TEST_F(TypedGetterTest, RemoveByCreatorAndKeywordHandsOverOnce) {
    // RemoveVR passes ownership to the caller, so the unique_ptr frees the element. A second call
    // for the same keyword finds nothing and returns null.
    std::unique_ptr<VR> taken(object.RemoveVR(kCreator, "QUORINDemoFileVersion"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetTag(), 0x00231101u);
    EXPECT_EQ(object.RemoveVR(kCreator, "QUORINDemoFileVersion"), nullptr);
    // Taking out one element leaves the creator's block in place, so its other elements can still
    // be found by creator and byte.
    std::unique_ptr<VR> byByte(object.RemoveVR(kCreator, 0x02, 0x0023));
    ASSERT_NE(byByte, nullptr);
    EXPECT_EQ(byByte->GetTag(), 0x00231102u);
    EXPECT_EQ(object.HasAttribute(kCreator, 0x02, 0x0023), 0);
}

} // namespace
