/*
 * Checks how a DICOMDataObject reads, computes and records lossy image compression. The tests fill
 * an object through Set and SetUS, call one of its methods with a transfer syntax, and read the
 * attributes back through Get. A ratio may come from the recorded value, from the description text
 * or from the compressed size. The update tests cover images being sent and images received, with
 * or without decompression.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

// The lookup result is dereferenced unchecked, so the UID must be one the default manager knows.
const TransferSyntaxType& Syntax(const RWCString& uid) {
    return *TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(uid);
}

// The factory picks the value representation from the tag, so the caller gives text alone. A
// backslash in the text separates multiple values.
void Set(DICOMDataObject& object, unsigned short group, unsigned short element, const char* value) {
    MVRFactory<VR> factory(object);
    object.Push(factory.GetVR(group, element, RWCString(value), ' '));
}

void SetUS(DICOMDataObject& object, unsigned short group, unsigned short element, unsigned short value) {
    // The low byte comes first: 4096, or 0x1000, is stored as 00 10.
    unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    object.Push(Bytes(group, element, {bytes[0], bytes[1]}, "US"));
}

// The marker text tells a missing attribute from an empty one, which would give an empty string.
std::string Get(const DICOMDataObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    if (!object.GetString(group, element, value))
        return "<absent>";
    std::string s = value.std();
    // DICOM pads text to an even length, so the 11 characters of ISO_10918_1 can come back with a
    // trailing space.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

class LossyCompression : public ::testing::Test {
protected:
    // The dictionaries must be loaded before a test builds attributes, because Set relies on the
    // factory to find the type for a tag.
    void SetUp() override { LoadShippedDictionaries(); }
};

} // namespace

TEST_F(LossyCompression, RatioRecordedInTheObject) {
    struct Case {
        const char* name;
        const char* flag;           // (0028,2110), null: absent
        const char* ratio;          // (0028,2112)
        const char* imageType;      // (0008,0008)
        const char* description;    // (0008,2111)
        RWCString target;
        // The ratio as a whole number, or -1 when none can be determined.
        int expected;
    };
    const RWCString lossless = TransferSyntaxType::TSLEExplicitUID;
    const RWCString jpeg = TransferSyntaxType::TSJPEG50UID;
    // A ratio needs the lossy flag, as "01" or "1". Recorded values are multiplied, 2.5 by 4
    // giving 10, and rounded, 7.5 giving 8; a result below one is refused. If the recorded value
    // is unreadable, as "1.2.3" is, the description is searched, but just for a derived image and
    // a lossless target. There "15:1" must not be followed by a further digit, and an opening
    // bracket needs its matching partner.
    const Case cases[] = {
        {"not lossy", "00", "10", nullptr, nullptr, lossless, -1},
        {"flag absent", nullptr, "10", nullptr, nullptr, lossless, -1},
        {"one ratio", "01", "10", nullptr, nullptr, lossless, 10},
        {"flag 1", "1", "10", nullptr, nullptr, jpeg, 10},
        {"two ratios multiply", "01", "2.5\\4", nullptr, nullptr, lossless, 10},
        {"rounded", "01", "7.5", nullptr, nullptr, lossless, 8},
        {"below one", "01", "0.5", nullptr, nullptr, lossless, -1},
        {"not a number", "01", "ten", nullptr, nullptr, lossless, -1},
        {"two full stops fall through", "01", "1.2.3", "DERIVED\\PRIMARY", "LOSSY COMPRESSION 15:1", lossless, 15},
        {"description in parentheses", "01", nullptr, "derived\\secondary", "JPEG (12.5:1) done", lossless, 13},
        {"description with a further digit", "01", nullptr, "DERIVED\\PRIMARY", "LOSSY COMPRESSION 15:10", lossless, -1},
        {"opener does not match", "01", nullptr, "DERIVED\\PRIMARY", "LOSSY COMPRESSION [15:1)", lossless, -1},
        {"number at the start", "01", nullptr, "DERIVED\\PRIMARY", "15:1 lossy", lossless, 15},
        {"not derived", "01", nullptr, "ORIGINAL\\PRIMARY", "LOSSY COMPRESSION 15:1", lossless, -1},
        {"description ignored for a lossy target", "01", nullptr, "DERIVED\\PRIMARY", "LOSSY COMPRESSION 15:1", jpeg, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject object;
        if (c.flag)
            Set(object, 0x0028, 0x2110, c.flag);
        if (c.ratio)
            Set(object, 0x0028, 0x2112, c.ratio);
        if (c.imageType)
            Set(object, 0x0008, 0x0008, c.imageType);
        if (c.description)
            Set(object, 0x0008, 0x2111, c.description);
        // Both offsets are 0, so the ratio cannot come from a compressed size and must be found in
        // the attributes.
        EXPECT_EQ(object.GetLossyImageCompressionRatio(Syntax(c.target), 0, 0), c.expected);
    }
}

TEST_F(LossyCompression, RatioFromTheCompressedSize) {
    // 100 frames of 4096 x 4096 x 1 x 16 bits (2^31 * 12.5 bits, beyond 32 bits) in 32 MiB: ratio 100.
    struct Case {
        const char* name;
        // The compressed size is end minus start, and a start of 0 counts as unknown: 1000 and 0
        // give -1, not a size of 1000.
        unsigned int end, start;
        int expected;
    };
    // In the first case the size is 33554432 bytes. The image has 4096 * 4096 * 2 * 100 =
    // 3355443200 bytes, so the ratio is exactly 100. Equal or reversed offsets must be caught
    // before the unsigned subtraction wraps or the division meets zero.
    const Case cases[] = {
        {"32 MiB", 1 + (32u << 20), 1, 100},
        {"no size", 0, 0, -1},
        {"no start", 1000, 0, -1},
        {"empty codestream", 500, 500, -1},
        {"start beyond the end", 500, 1000, -1},
    };
    const TransferSyntaxType& jpeg = Syntax(TransferSyntaxType::TSJPEG51UID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject object;
        Set(object, 0x0028, 0x2110, "01");
        Set(object, 0x0028, 0x0008, "100");
        SetUS(object, 0x0028, 0x0010, 4096);
        SetUS(object, 0x0028, 0x0011, 4096);
        SetUS(object, 0x0028, 0x0002, 1);
        SetUS(object, 0x0028, 0x0100, 16);
        EXPECT_EQ(object.GetLossyImageCompressionRatio(jpeg, c.end, c.start), c.expected);
        // A lossless target never computes it.
        EXPECT_EQ(object.GetLossyImageCompressionRatio(Syntax(TransferSyntaxType::TSRLEUID), c.end, c.start), -1);
    }
    // The offsets give a valid 1000 bytes, but without the number of rows the uncompressed size is
    // unknown and the result is -1.
    DICOMDataObject noRows;
    Set(noRows, 0x0028, 0x2110, "01");
    SetUS(noRows, 0x0028, 0x0011, 4096);
    SetUS(noRows, 0x0028, 0x0002, 1);
    SetUS(noRows, 0x0028, 0x0100, 16);
    EXPECT_EQ(noRows.GetLossyImageCompressionRatio(jpeg, 1001, 1), -1);
}

TEST_F(LossyCompression, OutgoingToALossySyntax) {
    DICOMDataObject object;
    Set(object, 0x0008, 0x0008, "DERIVED\\PRIMARY");
    // The syntax decides the method code and the wording of the description, and the ratio goes
    // into both the description and its own attribute. With false as the last argument the
    // photometric interpretation, (0028,0004), is not added.
    object.UpdateOutgoingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG50UID), 12, false);
    EXPECT_EQ(Get(object, 0x0028, 0x2110), "01");
    EXPECT_EQ(Get(object, 0x0028, 0x2114), "ISO_10918_1");
    EXPECT_EQ(Get(object, 0x0008, 0x2111), "LOSSY JPEG COMPRESSION 12:1");
    EXPECT_EQ(Get(object, 0x0028, 0x2112), "12");
    EXPECT_EQ(Get(object, 0x0028, 0x0004), "<absent>");

    DICOMDataObject unknown;
    Set(unknown, 0x0008, 0x0008, "DERIVED\\PRIMARY");
    // A ratio of 0 means unknown: the description says so in words and the ratio attribute is left
    // out rather than set to 0.
    unknown.UpdateOutgoingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG2KUID), 0, false);
    EXPECT_EQ(Get(unknown, 0x0028, 0x2114), "ISO_15444_1");
    EXPECT_EQ(Get(unknown, 0x0008, 0x2111), "LOSSY JPEG 2000 COMPRESSION UNKNOWN RATIO");
    EXPECT_EQ(Get(unknown, 0x0028, 0x2112), "<absent>");

    // A lossless syntax leaves an image that was never lossy alone.
    DICOMDataObject untouched;
    untouched.UpdateOutgoingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSRLEUID), 12, false);
    EXPECT_EQ(Get(untouched, 0x0028, 0x2110), "<absent>");
}

TEST_F(LossyCompression, VersionRuleForJpegBaseline) {
    DICOMDataObject object;
    // The last argument turns on the rule that sets YBR_FULL_422. It holds for TSJPEG50UID and not
    // for TSJPEG51UID, as the second object shows.
    object.UpdateOutgoingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG50UID), 10, true);
    EXPECT_EQ(Get(object, 0x0028, 0x0004), "YBR_FULL_422");

    DICOMDataObject extended;
    extended.UpdateOutgoingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG51UID), 10, true);
    EXPECT_EQ(Get(extended, 0x0028, 0x0004), "<absent>");

    DICOMDataObject newer;
    Set(newer, 0x0028, 0x0004, "RGB");
    MVRFactory<VR> factory(newer);
    // The private version element is added before the update. With it present the existing RGB
    // must survive, although the last argument is true again.
    ASSERT_TRUE(newer.Push(RWCString("QUORIN0"), RWCString("QUORINDemoFileVersion"),
                           factory.GetPrivateVR(RWCString("QUORIN0"), RWCString("QUORINDemoFileVersion"), 2)));
    newer.UpdateOutgoingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG50UID), 10, true);
    EXPECT_EQ(Get(newer, 0x0028, 0x0004), "RGB");
}

TEST_F(LossyCompression, IncomingDecompressedImage) {
    DICOMDataObject object;
    Set(object, 0x0008, 0x0008, "ORIGINAL\\PRIMARY");
    Set(object, 0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7");
    Set(object, 0x0008, 0x0018, "1.2.3.4");
    // The arguments say that the image arrived in a lossy syntax, has been decompressed, and had a
    // ratio of 12.
    object.UpdateIncomingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG50UID), true, 12);
    // ORIGINAL becomes DERIVED, and the compression note goes into the fourth value. With two
    // values present the third is filled in as empty, hence the two adjoining separators.
    EXPECT_EQ(Get(object, 0x0008, 0x0008), "DERIVED\\PRIMARY\\\\JPEG LOSSY 12:1");
    EXPECT_EQ(Get(object, 0x0028, 0x2114), "ISO_10918_1");
    EXPECT_EQ(Get(object, 0x0008, 0x2111), "LOSSY JPEG COMPRESSION 12:1 (QUORIN)");
    // The class and instance UIDs set above let the object refer to its source image, so the
    // sequence (0008,2112) holds one item.
    VR* source = object.GetVR(0x0008, 0x2112);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetAsSequenceVR(), nullptr);
    ASSERT_EQ(source->GetAsSequenceVR()->Entries(), 1u);

    // A second call changes nothing more.
    object.UpdateIncomingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG50UID), true, 12);
    EXPECT_EQ(Get(object, 0x0008, 0x0008), "DERIVED\\PRIMARY\\\\JPEG LOSSY 12:1");
    EXPECT_EQ(object.GetVR(0x0008, 0x2112)->GetAsSequenceVR()->Entries(), 1u);

    // Three values keep their place; an unknown ratio is noted as such.
    DICOMDataObject three;
    Set(three, 0x0008, 0x0008, "ORIGINAL\\PRIMARY\\AXIAL");
    // The existing AXIAL already fills the third place, so the note follows it directly; ratio 0
    // appears as "?:1".
    three.UpdateIncomingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG2KUID), true, 0);
    EXPECT_EQ(Get(three, 0x0008, 0x0008), "DERIVED\\PRIMARY\\AXIAL\\JP2K LOSSY ?:1");
    EXPECT_EQ(Get(three, 0x0008, 0x2111), "LOSSY JPEG 2000 COMPRESSION UNKNOWN RATIO (QUORIN)");
    EXPECT_EQ(three.GetVR(0x0008, 0x2112), nullptr) << "no source image without its UIDs";

    // Not decompressed: the outgoing rules for the source syntax.
    DICOMDataObject kept;
    Set(kept, 0x0008, 0x0008, "ORIGINAL\\PRIMARY");
    // Pixel data that stays compressed is no new derivation, so the image type is kept while the
    // flag and ratio are still recorded.
    kept.UpdateIncomingLossyCompressionRelatedAttributes(Syntax(TransferSyntaxType::TSJPEG50UID), false, 12);
    EXPECT_EQ(Get(kept, 0x0008, 0x0008), "ORIGINAL\\PRIMARY");
    EXPECT_EQ(Get(kept, 0x0028, 0x2110), "01");
    EXPECT_EQ(Get(kept, 0x0028, 0x2112), "12");
}
