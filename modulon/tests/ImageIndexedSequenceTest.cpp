// The image index of the image-indexed sequences, on the Referenced Series Sequence: bucket counts, the
// filing rule, first-match lookups, upkeep on removal, emptying, copies and assignment, and the items
// that leave the sequence (no lookup meets them afterwards, which AddressSanitizer checks as the tests
// read every item returned).
#include <gtest/gtest.h>

#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using containers::RecordingHandler;
using containers::Str;

namespace {

class ImageIndexedSequenceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

const char* const kU = "1.2.840.1.1";
const char* const kV = "1.2.840.1.2";
const char* const kW = "1.2.840.1.3";

struct Image {
    const char* uid;
    std::vector<int> frames;
};

// A referenced series item named by its Series Instance UID, referencing the images; with no images at
// all it has no Referenced Image Sequence.
ReferencedSeriesSequenceItem* Series(const char* name, const std::vector<Image>& images = {}) {
    auto* item = new ReferencedSeriesSequenceItem;
    item->setSeriesInstanceUIDElement(name);
    for (const Image& image : images) {
        auto* referenced = new ReferencedImageSequenceItem;
        referenced->setReferencedSOPInstanceUIDElement(image.uid);
        if (!image.frames.empty())
            referenced->setReferencedFrameNumberElement(containers::NewArray(image.frames),
                                                        static_cast<unsigned>(image.frames.size()));
        item->getReferencedImageSequenceElement().addItem(referenced);
    }
    return item;
}

// The names of the items returned, read through each item.
std::string Names(const RWTPtrOrderedVector<ReferencedSeriesSequenceItem>& items) {
    std::string out;
    for (const ReferencedSeriesSequenceItem* item : items)
        out += (out.empty() ? "" : " ") + Str(item->getSeriesInstanceUIDElement());
    return out;
}

std::string Lookup(const ReferencedSeriesSequence& sequence, const char* uid, int frame) {
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> result;
    result.append(nullptr);  // what the result held before is discarded
    sequence.getItems(result, uid, frame);
    return Names(result);
}

std::string Lookup(const ReferencedSeriesSequence& sequence, const char* uid) {
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> result;
    result.append(nullptr);
    sequence.getItems(result, uid);
    return Names(result);
}

TEST_F(ImageIndexedSequenceTest, BucketCounts) {
    struct Case {
        const char* name;
        std::function<void(ReferencedSeriesSequence&)> act;
        unsigned buckets;
    };
    const Case cases[] = {
        {"a new sequence", [](ReferencedSeriesSequence&) {}, 64},
        {"resize(51, 0): floor(63.75 + 0.5) is not above 64", [](ReferencedSeriesSequence& s) { s.resize(51, 0); }, 64},
        {"resize(52, 0): 65", [](ReferencedSeriesSequence& s) { s.resize(52, 0); }, 128},
        {"resize(0, 52): keys count as items", [](ReferencedSeriesSequence& s) { s.resize(0, 52); }, 128},
        {"resize(1000, 0) doubles once", [](ReferencedSeriesSequence& s) { s.resize(1000, 0); }, 128},
        {"twice", [](ReferencedSeriesSequence& s) { s.resize(1000, 0); s.resize(1000, 0); }, 256},
        {"adding items grows it",
         [](ReferencedSeriesSequence& s) {
             for (int i = 0; i < 60; ++i)
                 s.addItem(Series("S", {{kU, {i + 1}}}));
         },
         128},
        {"one image listing 1000 frames: doubled until 1.25 x 1001 fits, not once",
         [](ReferencedSeriesSequence& s) {
             std::vector<int> frames;
             for (int f = 1; f <= 1000; ++f)
                 frames.push_back(f);
             s.addItem(Series("S", {{kU, frames}}));
         },
         2048},
        {"emptied", [](ReferencedSeriesSequence& s) { s.resize(1000, 1000); s.resize(1000, 1000); s.removeAllItems(); }, 64},
        {"cleared", [](ReferencedSeriesSequence& s) { s.resize(1000, 1000); s.clearAndDestroy(); }, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReferencedSeriesSequence sequence;
        c.act(sequence);
        EXPECT_EQ(c.buckets, sequence.getIndexBuckets());
    }
    ReferencedSeriesSequence sized;
    sized.resize(300, 10);
    EXPECT_EQ(300u, sized.capacity());
}

TEST_F(ImageIndexedSequenceTest, LookupsAnswerWithTheFirstLevelThatHasItems) {
    ReferencedSeriesSequence sequence;
    EXPECT_EQ("", Lookup(sequence, kU, 1)) << "an empty sequence";
    sequence.addItem(Series("every"));
    sequence.addItem(Series("U1+3", {{kU, {1, 3}}}));
    sequence.addItem(Series("U", {{kU, {}}}));
    sequence.addItem(Series("V2", {{kV, {2}}}));
    sequence.addItem(Series("every2"));
    sequence.addItem(Series("U1", {{kU, {1}}}));
    auto* emptyImages = Series("noimages");
    emptyImages->setReferencedImageSequenceElementPresent(1);
    sequence.addItem(emptyImages);

    struct Case {
        const char* uid;
        int frame;  // -1: the whole-image form
        const char* items;
    };
    const Case cases[] = {
        {kU, 1, "U1+3 U1"},                 // the frame hides the whole image and every image
        {kU, 3, "U1+3"},
        {kU, 2, "U"},                       // no frame key: the whole image
        {kU, -1, "U"},
        {kV, 2, "V2"},
        {kV, 1, "every every2 noimages"},  // no frame, no whole image: every image
        {kV, -1, "every every2 noimages"},
        {kW, 5, "every every2 noimages"},
        {"", 7, "every every2 noimages"},  // the empty UID asks for every image
        {"", -1, "every every2 noimages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uid) + " frame " + std::to_string(c.frame));
        EXPECT_EQ(c.items, c.frame < 0 ? Lookup(sequence, c.uid) : Lookup(sequence, c.uid, c.frame));
    }
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> every;
    sequence.getItems(every, ReferencedSeriesSequence::itsEmptyString);
    EXPECT_EQ(3u, every.entries());
    EXPECT_EQ(5u, sequence.getIndexKeys()) << "every image; U 1, U 3, U; V 2";

    // Removing the last item of a key removes the key: the lookup falls through.
    sequence.removeItem(sequence.at(3));
    EXPECT_EQ("every every2 noimages", Lookup(sequence, kV, 2));
    sequence.removeItem(sequence.at(2));
    EXPECT_EQ("every every2 noimages", Lookup(sequence, kU, 2));
    EXPECT_EQ("U1+3 U1", Lookup(sequence, kU, 1));
    EXPECT_EQ(3u, sequence.getIndexKeys());
    sequence.removeItem(sequence.at(0));
    sequence.removeItem(sequence.at(0));
    EXPECT_EQ("U1", Lookup(sequence, kU, 1));
    EXPECT_EQ("every2 noimages", Lookup(sequence, kU, 3));
}

TEST_F(ImageIndexedSequenceTest, ItemsListedTwiceAndItemsThatLeave) {
    // An item naming an image twice is listed twice; removing it removes the key.
    ReferencedSeriesSequence sequence;
    auto* twice = Series("twice", {{kU, {}}, {kU, {}}, {kV, {4, 4}}});
    sequence.addItem(twice);
    EXPECT_EQ("twice twice", Lookup(sequence, kU));
    EXPECT_EQ("twice twice", Lookup(sequence, kV, 4));
    sequence.addItem(Series("other", {{kU, {}}}));
    EXPECT_EQ("twice twice other", Lookup(sequence, kU));
    sequence.removeItem(twice);
    EXPECT_EQ("other", Lookup(sequence, kU));
    EXPECT_EQ("", Lookup(sequence, kV, 4));
    EXPECT_EQ(1u, sequence.getIndexKeys());

    // An item whose references change after it was added is unfiled by the keys it was filed under.
    auto* moving = Series("moving", {{kU, {2}}});
    sequence.addItem(moving);
    moving->getReferencedImageSequenceElement().at(0)->setReferencedSOPInstanceUIDElement(kW);
    moving->getReferencedImageSequenceElement().addItem(new ReferencedImageSequenceItem);
    sequence.removeItem(moving);
    EXPECT_EQ("other", Lookup(sequence, kU, 2));
    EXPECT_EQ("", Lookup(sequence, kW, 2));
    EXPECT_EQ(1u, sequence.getIndexKeys());

    // Emptied through the inherited clearAndDestroy: no lookup meets the deleted items; the present flag stays.
    sequence.addItem(Series("every"));
    sequence.clearAndDestroy();
    EXPECT_EQ("", Lookup(sequence, kU));
    EXPECT_EQ(0u, sequence.getIndexKeys());
    EXPECT_EQ(1, sequence.isPresent());
    sequence.addItem(Series("again", {{kU, {}}}));
    EXPECT_EQ("again", Lookup(sequence, kU, 9));

    // Null items, items of another sequence and items added twice change nothing.
    RecordingHandler parent;
    sequence.setPSChangeHandler(parent);
    sequence.addItem(nullptr);
    sequence.removeItem(nullptr);
    sequence.addItem(sequence.at(0));
    ReferencedSeriesSequence other;
    auto* foreign = Series("foreign", {{kU, {}}});
    other.addItem(foreign);
    sequence.addItem(foreign);
    sequence.removeItem(foreign);
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ("again", Lookup(sequence, kU));
    EXPECT_EQ("foreign", Lookup(other, kU));
}

// A parent that looks the item up while it hears it added or removed.
class LookingParent : public RecordingHandler {
public:
    explicit LookingParent(const ReferencedSeriesSequence& s) : itsSequence(s) {}
    void sequenceItemAdded(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                           const ReferencedImageSequence* images) override {
        RecordingHandler::sequenceItemAdded(name, sequence, item, images);
        heard.push_back("sees " + Lookup(itsSequence, kU));
    }
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                 const ReferencedImageSequence* images) override {
        RecordingHandler::sequenceAllItemsRemoved(name, sequence, images);
        heard.push_back("sees " + Lookup(itsSequence, kU));
    }

private:
    const ReferencedSeriesSequence& itsSequence;
};

TEST_F(ImageIndexedSequenceTest, CopiesAssignmentsAndReports) {
    // The parent hears an addition before the item is filed, and a removal of all items after the index
    // was emptied.
    ReferencedSeriesSequence sequence;
    LookingParent parent(sequence);
    sequence.setPSChangeHandler(parent);
    sequence.addItem(Series("first", {{kU, {}}}));
    sequence.addItem(Series("second", {{kU, {}}}));
    sequence.resize(2000, 0);
    EXPECT_EQ((std::vector<std::string>{"sequenceItemAdded ", "sees ", "sequenceItemAdded ", "sees first"}),
              parent.heard);

    // A copy: no parent, the items copied and filed, the bucket count and the present flag taken.
    ReferencedSeriesSequence copy(sequence);
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(128u, copy.getIndexBuckets());
    EXPECT_EQ("first second", Lookup(copy, kU));
    EXPECT_NE(sequence.at(0), copy.at(0));
    EXPECT_EQ(&copy, copy.at(0)->getPSChangeHandler());

    // A present sequence without items stays present in its copies and in what it is assigned to.
    ReferencedSeriesSequence present;
    present.setPresent(1);
    EXPECT_EQ(1, ReferencedSeriesSequence(present).isPresent());
    ReferencedSeriesSequence target;
    target = present;
    EXPECT_EQ(1, target.isPresent());
    ReferencedSeriesSequence absent;
    target = absent;
    EXPECT_EQ(0, target.isPresent());

    // Assignment keeps the parent, reports the emptying and each addition, and takes the other's items,
    // bucket count and present flag.
    parent.heard.clear();
    sequence = absent;
    EXPECT_EQ((std::vector<std::string>{"sequenceAllItemsRemoved ", "sees "}), parent.heard);
    EXPECT_EQ(&parent, sequence.getPSChangeHandler());
    EXPECT_EQ(64u, sequence.getIndexBuckets());
    parent.heard.clear();
    sequence = copy;
    EXPECT_EQ((std::vector<std::string>{"sequenceAllItemsRemoved ", "sees ", "sequenceItemAdded ", "sees ",
                                        "sequenceItemAdded ", "sees first"}),
              parent.heard);
    EXPECT_EQ(128u, sequence.getIndexBuckets());
    EXPECT_EQ("first second", Lookup(sequence, kU, 3));
    const ReferencedSeriesSequence& same = sequence;
    sequence = same;
    EXPECT_EQ("first second", Lookup(sequence, kU, 3));

    // removeAllItems keeps the present flag and returns to 64 buckets.
    sequence.removeAllItems();
    EXPECT_EQ(1, sequence.isPresent());
    EXPECT_EQ(0u, sequence.length());
    EXPECT_EQ(64u, sequence.getIndexBuckets());
    EXPECT_EQ("", Lookup(copy, kV));
}

TEST_F(ImageIndexedSequenceTest, AnImageReferencedTenThousandTimes) {
    // One item naming one image 10 000 times, and one naming 10 000 frames of it: filed and unfiled with
    // one pass over their filings.
    constexpr int kTimes = 10000;
    ReferencedSeriesSequence sequence;
    auto* repeated = new ReferencedSeriesSequenceItem;
    auto* frames = new ReferencedSeriesSequenceItem;
    auto* frame = new ReferencedImageSequenceItem;
    frame->setReferencedSOPInstanceUIDElement(kU);
    std::vector<int> numbers;
    for (int i = 1; i <= kTimes; ++i)
        numbers.push_back(i);
    frame->setReferencedFrameNumberElement(containers::NewArray(numbers), kTimes);
    frames->getReferencedImageSequenceElement().addItem(frame);
    for (int i = 0; i < kTimes; ++i) {
        auto* image = new ReferencedImageSequenceItem;
        image->setReferencedSOPInstanceUIDElement(kU);
        repeated->getReferencedImageSequenceElement().addItem(image);
    }
    sequence.addItem(repeated);
    sequence.addItem(frames);
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> result;
    sequence.getItems(result, kU);
    EXPECT_EQ(static_cast<size_t>(kTimes), result.entries());
    sequence.getItems(result, kU, kTimes);
    ASSERT_EQ(1u, result.entries());
    EXPECT_EQ(frames, result.at(0));
    EXPECT_EQ(kTimes + 1u, sequence.getIndexKeys());
    sequence.removeItem(repeated);
    sequence.getItems(result, kU, kTimes + 1);
    EXPECT_EQ(0u, result.entries());
    sequence.removeItem(frames);
    EXPECT_EQ(0u, sequence.getIndexKeys());
}

TEST_F(ImageIndexedSequenceTest, ReadFromADataSet) {
    auto image = [](const char* uid, const char* frames) {
        auto* item = new DICOMDataObject;
        PutText(*item, 0x0008, 0x1155, uid);
        if (frames)
            PutText(*item, 0x0008, 0x1160, frames);
        return item;
    };
    auto series = [](const char* uid, std::initializer_list<DICOMDataObject*> images) {
        auto* item = new DICOMDataObject;
        PutText(*item, 0x0020, 0x000E, uid);
        PutSequence(*item, 0x0008, 0x1140, images);
        return item;
    };
    DICOMDataObject source;
    PutSequence(source, 0x0008, 0x1115,
                {series("A", {image(kU, "1\\2"), image(kV, nullptr)}), series("B", {}), series("C", {image(kU, nullptr)})});
    ReferencedSeriesSequence sequence;
    ReferencedSeriesSequence::readIndexedFrom(sequence, source, 0x0008, 0x1115);
    EXPECT_EQ(1, sequence.isPresent());
    EXPECT_EQ("A", Lookup(sequence, kU, 2));
    EXPECT_EQ("C", Lookup(sequence, kU, 5));
    EXPECT_EQ("A", Lookup(sequence, kV));
    EXPECT_EQ("B", Lookup(sequence, kW));
    EXPECT_EQ(1, sequence.at(1)->isReferencedImageSequenceElementPresent()) << "present without items";

    // Written back: one item data set per item, each with its references.
    DICOMDataObject target;
    sequence.writeTo(target, MVRFactory<VR>(target), 0x0008, 0x1115);
    EXPECT_EQ("", containers::Difference(source, target, true, false));
    EXPECT_NE(std::string::npos,
              Str(sequence.toString(0)).find("  Item 0:\n  {\n    itsSeriesInstanceUIDElement = \"A\"\n"
                                             "    itsReferencedImageSequenceElement = \n    {\n      Item 0:\n"));

    // Held as bytes, or as UN of defined length: present, without items.
    for (const char* type : {"OB", "UN"}) {
        SCOPED_TRACE(type);
        DICOMDataObject wrong;
        PutRaw(wrong, 0x0008, 0x1115, std::string("\xFE\xFF\x00\xE0\x00\x00\x00\x00", 8), type);
        ReferencedSeriesSequence read;
        ReferencedSeriesSequence::readIndexedFrom(read, wrong, 0x0008, 0x1115);
        EXPECT_EQ(1, read.isPresent());
        EXPECT_EQ(0u, read.length());
        EXPECT_EQ("", Lookup(read, kU));
    }
}

}  // namespace
