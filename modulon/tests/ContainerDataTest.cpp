/*
 * Checks how container objects read from and write to in-memory DICOM data sets, in both
 * directions and for little and big endian targets. The Put helpers build the input, create or
 * readFrom turns it into objects, save or writeTo turns objects back into elements, and ValueText
 * and TypeOf show the stored bytes and representation. Later tests go below that level, to the
 * index sizes that ContainerUtils suggests and to the single-attribute readers and writers of
 * ContainerIO. Presence is checked apart from value throughout, since an element may exist and
 * hold nothing.
 */
#include <gtest/gtest.h>

#include "modulon/framework/ContainerIO.h"
#include "modulon/framework/ContainerUtils.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kU = "1.2.826.0.1.3680043.2.1125.9.11";  // odd length: written with a 0 pad byte
// 30 characters, an even length, so unlike kU it needs no pad byte.
const char* const kV = "1.2.826.0.1.3680043.2.1125.9.2";

// Returns a new data set that the caller must dispose of or hand over. Null frames leave
// (0008,1160) out, while an empty string puts the element there without a value; the read tests
// depend on that difference.
DICOMDataObject* imageItem(const char* uid, const char* frames = nullptr,
                           TCEndian::EndianType endian = TCEndian::LittleEndian) {
    auto* item = new DICOMDataObject(endian);
    PutText(*item, 0x0008, 0x1150, kCT);
    PutText(*item, 0x0008, 0x1155, uid);
    if (frames)
        PutText(*item, 0x0008, 0x1160, frames);
    return item;
}

// Gives an empty vector both for an absent frame element and for a present one without values, so
// a test that must tell them apart also has to ask for the presence flag.
std::vector<int> framesOf(const ReferencedImageSequenceItem& item) {
    const int* frames = item.getReferencedFrameNumberElement();
    return frames ? std::vector<int>(frames, frames + item.getReferencedFrameNumberElementLength()) : std::vector<int>();
}

}  // namespace

class ContainerData : public ::testing::Test {
protected:
    // GoogleTest runs this once for the suite, before its first test, so the tests share one
    // loaded dictionary.
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

TEST_F(ContainerData, AnItemIsReadFromWhatItsDataSetHolds) {
    struct Case {
        const char* name;
        const char* frames;  // null: no element
        bool framesPresent;
        std::vector<int> values;
    };
    // The frame list is read whole or not at all: in 1\x the good 1 is dropped along with the x,
    // and the attribute counts as absent. A gap between two separators fails in the same way, but
    // an element with no value at all is present with zero frames.
    const Case cases[] = {
        {"three frames", "1\\2\\3", true, {1, 2, 3}},
        {"no frame element", nullptr, false, {}},
        {"an empty frame element", "", true, {}},
        {"frames that do not parse", "1\\x", false, {}},
        {"an empty value between two", "1\\\\3", false, {}},
        {"blanks around", " 7 ", true, {7}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DICOMDataObject> dataSet(imageItem(kU, c.frames));
        std::unique_ptr<ReferencedImageSequenceItem> item(ReferencedImageSequenceItem::create(*dataSet));
        EXPECT_EQ(1, item->isReferencedSOPClassUIDElementPresent()) << c.name;
        EXPECT_EQ(RWCString(kCT), item->getReferencedSOPClassUIDElement()) << c.name;
        EXPECT_EQ(RWCString(kU), item->getReferencedSOPInstanceUIDElement()) << c.name;
        EXPECT_EQ(c.framesPresent ? 1 : 0, item->isReferencedFrameNumberElementPresent()) << c.name;
        EXPECT_EQ(c.values, framesOf(*item)) << c.name;
        // An item made straight from a data set has no handler yet; it gets one when it becomes
        // part of a sequence.
        EXPECT_EQ(nullptr, item->getPSChangeHandler());
    }

    // create returns an object even when none of the attributes exist, so callers test isEmpty
    // rather than the pointer.
    DICOMDataObject empty;
    std::unique_ptr<ReferencedImageSequenceItem> none(ReferencedImageSequenceItem::create(empty));
    EXPECT_EQ(1, none->isEmpty());
    EXPECT_TRUE(none->getReferencedSOPInstanceUIDElement().isNull());
}

TEST_F(ContainerData, AnItemWritesItsPresentAttributesWithTheirRepresentations) {
    // The values are text, so the expected characters are the same for both byte orders.
    for (TCEndian::EndianType endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        ReferencedImageSequenceItem item;
        item.setReferencedSOPClassUIDElement(kCT);
        item.setReferencedSOPInstanceUIDElement(kU);
        item.setReferencedFrameNumberElement(new int[3]{1, -20, 300}, 3);
        // Lowered after the value was set, which shows that save goes by the presence flag and not
        // by the stored text.
        item.setReferencedSOPClassUIDElementPresent(0);

        DICOMDataObject target(endian);
        // Put there beforehand so that the test can tell "left alone" from "removed" or
        // "overwritten with nothing".
        PutText(target, 0x0008, 0x1150, "kept");
        item.save(target);
        EXPECT_EQ("kept", ValueText(target, 0x0008, 0x1150)) << "an absent attribute is not written";
        // 31 characters plus one NUL make 32: UI values are padded to even length with NUL, while
        // the IS text below gets a space.
        EXPECT_EQ(std::string(kU) + std::string(1, '\0'), ValueText(target, 0x0008, 0x1155));
        EXPECT_EQ("UI", TypeOf(target, 0x0008, 0x1155));
        // 1\-20\300 has nine characters, so one space brings it to ten.
        EXPECT_EQ("1\\-20\\300 ", ValueText(target, 0x0008, 0x1160));
        EXPECT_EQ("IS", TypeOf(target, 0x0008, 0x1160));

        // Read back, the values are those that were written.
        std::unique_ptr<ReferencedImageSequenceItem> back(ReferencedImageSequenceItem::create(target));
        EXPECT_EQ(RWCString(kU), back->getReferencedSOPInstanceUIDElement());
        EXPECT_EQ((std::vector<int>{1, -20, 300}), framesOf(*back));
        // The value comes from what the target already held; the item that was saved had this
        // attribute marked absent.
        EXPECT_EQ(RWCString("kept"), back->getReferencedSOPClassUIDElement());
    }

    ReferencedImageSequenceItem empty;
    DICOMDataObject untouched;
    empty.save(untouched);
    EXPECT_EQ(0u, untouched.Entries());
}

TEST_F(ContainerData, ASequenceIsReadWithItsItemsAndPresentWheneverItsElementExists) {
    DICOMDataObject dataSet;
    // Frame 4 of kU is named by two items. Both stay in the sequence, and the index has to cope
    // with the repeated key.
    PutSequence(dataSet, 0x0008, 0x1140, {imageItem(kU, "2\\4"), imageItem(kV), imageItem(kU, "4")});
    ReferencedImageSequence images;
    images.readFrom(dataSet, 0x0008, 0x1140);
    EXPECT_EQ(1, images.isPresent());
    ASSERT_EQ(3u, images.length());
    // Reading makes the sequence the handler of its items, so later changes in an item can be
    // reported upwards.
    EXPECT_EQ(&images, images.at(2)->getPSChangeHandler());
    EXPECT_EQ((std::vector<int>{2, 4}), framesOf(*images.at(0)));
    EXPECT_TRUE(images.references(ImgFrmKey(kU, 4)));
    EXPECT_TRUE(images.references(ImgFrmKey(kV)));
    // An item without frames is indexed under the image alone, so asking for a particular frame of
    // kV finds nothing.
    EXPECT_FALSE(images.references(ImgFrmKey(kV, 1)));
    EXPECT_EQ(4u, images.getImageFrameIndex().buckets()) << "sized for three items before they were added";

    struct Case {
        const char* name;
        void (*fill)(DICOMDataObject&);
        int present;
    };
    // Presence follows the element and not its type: a text value under the sequence's tag gives a
    // present sequence with no items.
    const Case cases[] = {
        {"an empty sequence", [](DICOMDataObject& d) { PutSequence(d, 0x0008, 0x1140, {}); }, 1},
        {"no element", [](DICOMDataObject&) {}, 0},
        {"an element of another type", [](DICOMDataObject& d) { PutText(d, 0x0008, 0x1140, "XY"); }, 1},
    };
    for (const Case& c : cases) {
        DICOMDataObject source;
        c.fill(source);
        ReferencedImageSequence read;
        read.readFrom(source, 0x0008, 0x1140);
        EXPECT_EQ(c.present, read.isPresent()) << c.name;
        EXPECT_EQ(0u, read.length()) << c.name;
    }
}

TEST_F(ContainerData, ASequenceWritesOneItemForEachItemThatIsNotEmpty) {
    ReferencedImageSequence images;
    auto* first = new ReferencedImageSequenceItem;
    first->setReferencedSOPInstanceUIDElement(kU);
    images.addItem(first);
    images.addItem(new ReferencedImageSequenceItem);  // empty: not written
    auto* third = new ReferencedImageSequenceItem;
    // Frames alone, without any UID, are enough to make an item non-empty.
    third->setReferencedFrameNumberElement(new int[2]{5, 6}, 2);
    images.addItem(third);

    for (TCEndian::EndianType endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject target(endian);
        // Unlike an absent attribute, a present sequence replaces what the target holds under its
        // tag, even if that was text.
        PutText(target, 0x0008, 0x1140, "replaced");
        images.writeTo(target, MVRFactory<VR>(target), 0x0008, 0x1140);
        const VR* written = target.GetVR(0x0008, 0x1140);
        ASSERT_NE(nullptr, written);
        const SequenceVR* sequence = written->GetAsSequenceVR();
        ASSERT_NE(nullptr, sequence);
        // Three items went in and the middle one was skipped, so index 1 below is the third item.
        ASSERT_EQ(2u, sequence->Entries());
        const DICOMDataObject* item0 = (*sequence->GetSequenceArray())(0);
        const DICOMDataObject* item1 = (*sequence->GetSequenceArray())(1);
        // Nested data sets take the byte order of the target, which must hold for the whole to be
        // encoded consistently.
        EXPECT_EQ(endian, item0->GetEndian());
        EXPECT_EQ(std::string(kU) + std::string(1, '\0'), ValueText(*item0, 0x0008, 0x1155));
        EXPECT_EQ("5\\6 ", ValueText(*item1, 0x0008, 0x1160));

        // And back: the same items, the same index.
        ReferencedImageSequence back;
        back.readFrom(target, 0x0008, 0x1140);
        ASSERT_EQ(2u, back.length());
        EXPECT_TRUE(back.references(ImgFrmKey(kU)));
        EXPECT_TRUE(back.references(ImgFrmKey("", 6)));
        EXPECT_EQ((std::vector<int>{5, 6}), framesOf(*back.at(1)));
    }

    // Present without items: an empty sequence element. Absent: nothing.
    ReferencedImageSequence presentEmpty, absent;
    // Presence can be set without adding an item, so an empty sequence is not the same as an
    // absent one.
    presentEmpty.setPresent(1);
    DICOMDataObject target;
    presentEmpty.writeTo(target, MVRFactory<VR>(target), 0x0008, 0x1140);
    ASSERT_NE(nullptr, target.GetVR(0x0008, 0x1140));
    EXPECT_EQ(0u, target.GetVR(0x0008, 0x1140)->GetAsSequenceVR()->Entries());
    EXPECT_EQ("SQ", TypeOf(target, 0x0008, 0x1140));
    DICOMDataObject untouched;
    absent.writeTo(untouched, MVRFactory<VR>(untouched), 0x0008, 0x1140);
    EXPECT_EQ(0u, untouched.Entries());
}

TEST_F(ContainerData, IndexSizeSuggestions) {
    RWTPtrOrderedVector<DICOMDataObject> images;
    images.append(imageItem(kU));
    images.append(imageItem(kV, "1\\2\\3"));
    // An item without frames counts as one and an item with frames counts each of them: 1 + 3 = 4.
    // An empty frame element counts as one again, which gives 5 after the next append.
    EXPECT_EQ(4u, ContainerUtils::computeSuggestedReferencedImageSequenceItemIndexSize(images));
    images.append(imageItem(kV, ""));
    EXPECT_EQ(5u, ContainerUtils::computeSuggestedReferencedImageSequenceItemIndexSize(images));

    RWTPtrOrderedVector<DICOMDataObject> holders;
    auto* withImages = new DICOMDataObject;
    PutSequence(*withImages, 0x0008, 0x1140, {imageItem(kU, "7\\8"), imageItem(kV)});
    auto* withEmptySequence = new DICOMDataObject;
    PutSequence(*withEmptySequence, 0x0008, 0x1140, {});
    holders.append(withImages);
    holders.append(withEmptySequence);
    holders.append(new DICOMDataObject);
    // The first holder gives 2 frames + 1 whole image = 3; the one with an empty sequence and the
    // one without a sequence add nothing.
    EXPECT_EQ(3u, ContainerUtils::computeSuggestedSequenceIndexSize(holders));
    EXPECT_EQ(0u, ContainerUtils::computeSuggestedSequenceIndexSize(RWTPtrOrderedVector<DICOMDataObject>()));

    // The vectors hold plain pointers and do not delete them on destruction, so the data sets must
    // be destroyed here.
    images.clearAndDestroy();
    holders.clearAndDestroy();
}

TEST_F(ContainerData, AttributeReadersAndWriters) {
    DICOMDataObject dataSet;
    PutText(dataSet, 0x0028, 0x0030, "0.5\\0.25");   // DS pair
    PutText(dataSet, 0x0020, 0x0013, "12");          // IS
    PutText(dataSet, 0x0018, 0x1050, "x");           // DS that does not parse
    dataSet.Push(new VR(0x0020, 0x0011, dataSet.GetEndian()));  // an empty value

    double ds = 0;
    int is = 0;
    // The single-value reader takes the first of several values, here 0.5 of the pair.
    EXPECT_TRUE(ContainerIO::readDS(dataSet, 0x0028, 0x0030, ds));
    EXPECT_EQ(0.5, ds);
    EXPECT_TRUE(ContainerIO::readIS(dataSet, 0x0020, 0x0013, is));
    EXPECT_EQ(12, is);
    EXPECT_FALSE(ContainerIO::readDS(dataSet, 0x0018, 0x1050, ds));
    // An empty value is a failure for the single-value reader, but the array reader below accepts
    // the same element with a null array and count 0. Only a missing element makes the array
    // reader fail here.
    EXPECT_FALSE(ContainerIO::readIS(dataSet, 0x0020, 0x0011, is));
    EXPECT_FALSE(ContainerIO::readIS(dataSet, 0x0020, 0x0099, is));

    double* pair = nullptr;
    unsigned count = 0;
    EXPECT_TRUE(ContainerIO::readDSArray(dataSet, 0x0028, 0x0030, pair, count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(0.25, pair[1]);
    // The array reader allocates the result and the caller releases it with delete[].
    delete[] pair;
    int* none = nullptr;
    EXPECT_TRUE(ContainerIO::readISArray(dataSet, 0x0020, 0x0011, none, count));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(ContainerIO::readISArray(dataSet, 0x0020, 0x0098, none, count));

    RWCString text;
    // Text is returned as stored, whatever the representation; the element here is an IS.
    EXPECT_TRUE(ContainerIO::readText(dataSet, 0x0020, 0x0013, text));
    EXPECT_EQ(RWCString("12"), text);

    MVRFactory<VR> factory(dataSet);
    const double thirds[] = {1.0 / 3, -2.0 / 3};
    ContainerIO::writeDS(dataSet, factory, 0x0028, 0x0030, thirds, 2);
    // A DS value may have at most 16 characters, and the minus sign uses one: 14 decimals fit for
    // 1/3 but only 13 for -2/3, the last rounded to 7. With the separator that is 16 + 1 + 16 =
    // 33, so a space pads it to 34.
    EXPECT_EQ("0.33333333333333\\-0.6666666666667 ", ValueText(dataSet, 0x0028, 0x0030));
    EXPECT_EQ("DS", TypeOf(dataSet, 0x0028, 0x0030));
    const int numbers[] = {-5};
    ContainerIO::writeIS(dataSet, factory, 0x0020, 0x0013, numbers, 1);
    EXPECT_EQ("-5", ValueText(dataSet, 0x0020, 0x0013));
    ContainerIO::writeText(dataSet, factory, 0x0008, 0x0018, RWCString(kU));
    EXPECT_EQ(std::string(kU) + std::string(1, '\0'), ValueText(dataSet, 0x0008, 0x0018));
    // Nothing is asserted afterwards; the test only needs this call with a null value to return.
    ContainerIO::put(dataSet, nullptr);
}
