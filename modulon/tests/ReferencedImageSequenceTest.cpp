/*
 * Checks how a ReferencedImageSequence tells whether it references an image or one of its frames,
 * using an index that counts listings by image UID and then by frame number. The helpers build
 * items and keys; the tests add, remove, clear, copy and assign, then read the answers and the
 * table sizes. An item is entered in the index when it is added and taken out by that same record
 * when it is removed, so later edits to the item play no part. The last tests cover item values,
 * listeners filtered by image, and the printed layouts.
 */
#include <gtest/gtest.h>

#include "modulon/tests/ContainerDoubles.h"

#include <initializer_list>
#include <string>
#include <vector>

using namespace doubles;
using Lines = std::vector<std::string>;

namespace {

// The two UIDs differ in their last digit alone, so a lookup that compared just a prefix would mix
// them up.
const char* const kU = "1.2.826.0.1.3680043.2.1125.7.1";
const char* const kV = "1.2.826.0.1.3680043.2.1125.7.2";

// Builds a heap item that the tests hand to addItem and do not delete themselves. Without frames
// the frame setter is not called at all, which makes the item a reference to the whole image; {2,
// 5} makes it a reference to those two frames.
ReferencedImageSequenceItem* itemFor(const char* uid, std::initializer_list<int> frames = {}) {
    auto* item = new ReferencedImageSequenceItem;
    item->setReferencedSOPClassUIDElement("1.2.840.10008.5.1.4.1.1.1.2");
    item->setReferencedSOPInstanceUIDElement(uid);
    if (frames.size() != 0) {
        // The setter is given the pointer itself, so the numbers need an array of their own from
        // new[]; the initializer list's storage ends with the call.
        int* array = new int[frames.size()];
        std::copy(frames.begin(), frames.end(), array);
        item->setReferencedFrameNumberElement(array, static_cast<unsigned>(frames.size()));
    }
    return item;
}

// Without a frame the question is about the image, and an item listing just frame 2 already makes
// it true. With a frame, that very number has to be listed.
bool refs(const ReferencedImageSequence& s, const char* uid) { return s.references(ImgFrmKey(uid)); }
bool refs(const ReferencedImageSequence& s, const char* uid, int frame) { return s.references(ImgFrmKey(uid, frame)); }

}  // namespace

TEST(ReferencedImageIndex, FrameReferencesAreCountedPerListing) {
    ReferencedImageSequence s;
    // The any-image key is matched even by a sequence that holds no items, while a concrete UID is
    // not.
    EXPECT_TRUE(s.references(ImgFrmKey::itsAnyImageKey));
    EXPECT_FALSE(refs(s, kU));

    // Frame 2 is listed by both items and frame 5 by one, so the count for frame 2 goes 1, 2 on
    // adding and 1, 0 on removing.
    auto* a = itemFor(kU, {2});
    auto* b = itemFor(kU, {2, 5});
    s.addItem(a);
    s.addItem(b);
    EXPECT_TRUE(refs(s, kU));
    EXPECT_TRUE(refs(s, kU, 2));
    EXPECT_TRUE(refs(s, kU, 5));
    EXPECT_FALSE(refs(s, kU, 3));
    EXPECT_FALSE(refs(s, kV));
    EXPECT_FALSE(refs(s, kV, 2));

    s.removeItem(a);
    // One listing of frame 2 is left, from the second item. An index that stored a mere yes or no
    // would have lost it here.
    EXPECT_TRUE(refs(s, kU, 2));
    s.removeItem(b);
    EXPECT_FALSE(refs(s, kU, 2));
    EXPECT_FALSE(refs(s, kU));
    // The entry of the image goes with its last frame; no empty frame index for kU stays behind in
    // the outer table.
    EXPECT_EQ(0u, s.getImageFrameIndex().entries());
    EXPECT_TRUE(s.references(ImgFrmKey("", 4)));
}

TEST(ReferencedImageIndex, WholeImageReferencesAreCountedApartFromFrames) {
    // Either removal order: another item's reference of the image is never hidden.
    for (bool framesFirst : {true, false}) {
        ReferencedImageSequence s;
        auto* whole = itemFor(kU);
        auto* frames = itemFor(kU, {1, 2});
        s.addItem(whole);
        s.addItem(frames);
        EXPECT_TRUE(refs(s, kU));
        EXPECT_FALSE(refs(s, kU, 3)) << "a whole-image item lists no frames";

        // With framesFirst the whole-image item remains, so the image is found but frame 1 is not.
        // The other way round the item with frames 1 and 2 remains, and both are found.
        s.removeItem(framesFirst ? frames : whole);
        EXPECT_TRUE(refs(s, kU)) << framesFirst;
        EXPECT_EQ(!framesFirst, refs(s, kU, 1)) << framesFirst;
        s.removeItem(framesFirst ? whole : frames);
        EXPECT_FALSE(refs(s, kU)) << framesFirst;
    }

    ReferencedImageSequence s;
    s.addItem(itemFor(kU));
    EXPECT_TRUE(refs(s, kU));
    // A reference to the whole image does not imply its frames: a query for a frame is answered
    // from listed frame numbers.
    EXPECT_FALSE(refs(s, kU, 1));
}

// Removal goes by the identity of the item, not by its contents: the foreign item has the same UID
// and frame as the one in the sequence and must still not take its place.
TEST(ReferencedImageIndex, RemovingAnItemNotInTheSequenceChangesNothing) {
    ReferencedImageSequence s, other;
    s.addItem(itemFor(kU, {2}));
    auto* foreign = itemFor(kU, {2});
    other.addItem(foreign);
    // This item lives on the stack and was never added, so removeItem must neither delete it nor
    // lower the count for kU.
    ReferencedImageSequenceItem loose;
    loose.setReferencedSOPInstanceUIDElement(kU);

    s.removeItem(foreign);
    s.removeItem(&loose);
    s.removeItem(nullptr);
    EXPECT_EQ(1u, s.length());
    EXPECT_TRUE(refs(s, kU, 2));
    EXPECT_EQ(1u, other.length());
    EXPECT_TRUE(refs(other, kU, 2));
    // The refused removal has not detached the item from the sequence that does hold it.
    EXPECT_EQ(&other, foreign->getPSChangeHandler());

    // An assigned item of the sequence has no parent any more, but is still the sequence's own.
    ReferencedImageSequenceItem* own = s.at(0);
    *own = *foreign;
    EXPECT_EQ(nullptr, own->getPSChangeHandler());
    // Membership has to be decided from the list of items. Going by the parent pointer, which the
    // assignment has just cleared, would leave this item in the sequence for good.
    s.removeItem(own);
    EXPECT_EQ(0u, s.length());
    EXPECT_FALSE(refs(s, kU));
    s.addItem(itemFor(kU, {2}));

    // Adding an item another sequence holds is refused and leaves its index alone.
    s.addItem(foreign);
    // The length of 1 is the fresh item added just before. Had the foreign one been accepted, two
    // sequences would hold the same object.
    EXPECT_EQ(1u, s.length());
    other.removeItem(foreign);
    EXPECT_FALSE(refs(other, kU));
    EXPECT_TRUE(refs(s, kU, 2));
}

TEST(ReferencedImageIndex, TheIndexKeepsWhatItemsHeldWhenTheyWereAdded) {
    ReferencedImageSequence s;
    auto* changing = itemFor(kU, {2});
    auto* steady = itemFor(kU, {2});
    s.addItem(changing);
    s.addItem(steady);

    // This overload takes a value and a position: frame 3 is written over the 2 at position 0. The
    // index still has the item under kU, frame 2.
    changing->setReferencedFrameNumberElement(3, 0);
    changing->setReferencedSOPInstanceUIDElement(kV);
    EXPECT_FALSE(refs(s, kU, 3)) << "later changes are not seen";
    EXPECT_FALSE(refs(s, kV));

    // The removal must undo what was entered on adding, kU frame 2, and not the present kV frame
    // 3. The count drops from 2 to 1, and to 0 with the steady item; going by present values would
    // leave a stale listing of kU.
    s.removeItem(changing);
    EXPECT_TRUE(refs(s, kU, 2)) << "the steady item still lists frame 2";
    s.removeItem(steady);
    EXPECT_FALSE(refs(s, kU));
    EXPECT_EQ(0u, s.getImageFrameIndex().entries());
}

// Table sizes follow the expected number of entries at five quarters: 8 frames give 10 buckets, 16
// give 20, and room for 100 items gives 125. A single entry gets 2.
TEST(ReferencedImageIndex, ClearResizeAndTableSizes) {
    ReferencedImageSequence s;
    EXPECT_EQ(64u, s.getImageFrameIndex().buckets());
    s.addItem(itemFor(kU, {1, 2, 3, 4, 5, 6, 7, 8}));
    // The pointer is kept while a second item is added, and then shows 20 buckets, so the frame
    // index of an image has to grow in place rather than be replaced.
    const ReferencedImageSequence::FrameIndex* frames = s.getImageFrameIndex().find(kU);
    ASSERT_NE(nullptr, frames);
    EXPECT_EQ(10u, frames->buckets());
    s.addItem(itemFor(kU, {9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(20u, frames->buckets());
    s.addItem(itemFor(kV));
    EXPECT_EQ(2u, s.getImageFrameIndex().find(kV)->buckets());
    EXPECT_EQ(1u, s.getImageFrameIndex().find(kV)->getWholeImageReferences());

    s.resize(100);
    EXPECT_EQ(100u, s.capacity());
    EXPECT_EQ(125u, s.getImageFrameIndex().buckets());
    s.resize(1);  // below the length: the items keep their room, the index is sized anyway
    EXPECT_EQ(100u, s.capacity());
    EXPECT_EQ(2u, s.getImageFrameIndex().buckets());

    s.clearAndDestroy();
    EXPECT_EQ(0u, s.length());
    // Clearing takes the items away but leaves the sequence present, with a length of zero.
    EXPECT_EQ(1, s.isPresent());
    // The cleared index gets a size of its own, neither the 64 buckets of a new sequence nor the 2
    // set by the last resize.
    EXPECT_EQ(80u, s.getImageFrameIndex().buckets());
    EXPECT_EQ(0u, s.getImageFrameIndex().entries());
    EXPECT_FALSE(refs(s, kU));
}

TEST(ReferencedImageIndex, CopiesAndAssignmentsRebuildTheIndex) {
    ReferencedImageSequence s;
    s.resize(8);  // 10 buckets
    s.addItem(itemFor(kU, {2}));
    s.addItem(itemFor(kV));

    ReferencedImageSequence copy(s);
    EXPECT_EQ(2u, copy.length());
    EXPECT_EQ(1, copy.isPresent());
    // The copy takes over the table size as well as the items; a newly made sequence would show 64
    // here.
    EXPECT_EQ(10u, copy.getImageFrameIndex().buckets());
    EXPECT_TRUE(refs(copy, kU, 2));
    EXPECT_TRUE(refs(copy, kV));
    // The copy holds items of its own, so removing one there leaves the index of the source as it
    // was.
    copy.removeItem(copy.at(0));
    EXPECT_FALSE(refs(copy, kU));
    EXPECT_TRUE(refs(s, kU, 2));

    // A present sequence without items stays present in its copy.
    ReferencedImageSequence presentEmpty;
    presentEmpty.setPresent(1);
    EXPECT_EQ(1, ReferencedImageSequence(presentEmpty).isPresent());
    EXPECT_EQ(0, ReferencedImageSequence(ReferencedImageSequence()).isPresent());

    Recorder listener;
    PSChangeHandler parent;
    ReferencedImageSequence target;
    target.setPSChangeHandler(parent);
    parent.addListener(listener, "");
    target.addItem(itemFor(kV, {7}));
    // Adding the item may already have been reported to the parent, so the recorder is emptied to
    // show that the assignment itself is silent.
    listener.clear();
    target = s;
    EXPECT_TRUE(listener.heard().empty());
    EXPECT_EQ(nullptr, target.getPSChangeHandler());
    EXPECT_FALSE(refs(target, kV, 7));
    EXPECT_TRUE(refs(target, kU, 2));
    EXPECT_TRUE(refs(target, kV));
    EXPECT_EQ(2u, target.length());
    parent.removeListener(listener);
}

TEST(ReferencedImageIndex, ItemValuesCopiesAndReports) {
    ReferencedImageSequence s;
    Recorder atItem, atSequence;
    auto* item = new ReferencedImageSequenceItem;
    s.addItem(item);
    item->addListener(atItem, "");
    s.addListener(atSequence, "");
    EXPECT_EQ(1, item->isEmpty());

    // Of these three calls the first alone is a change. With 3 frames the valid positions are 0 to
    // 2, so position 3 is ignored, and handing back the item's own array must neither free it nor
    // report.
    item->setReferencedFrameNumberElement(new int[3]{1, 2, 3}, 3);
    item->setReferencedFrameNumberElement(9, 3);  // past the end: nothing
    item->setReferencedFrameNumberElement(const_cast<int*>(item->getReferencedFrameNumberElement()), 3);
    EXPECT_EQ(Lines{"elementUpdated ReferencedImageSequenceItem.ReferencedFrameNumberElement"}, atItem.heard());
    EXPECT_EQ(Lines{"sequenceItemUpdated ReferencedImageSequence "
                    "ReferencedImageSequenceElement.ReferencedImageSequenceItem.ReferencedFrameNumberElement"},
              atSequence.heard());
    item->setReferencedFrameNumberElement(4, 2);
    EXPECT_EQ(4, item->getReferencedFrameNumberElement(2));
    EXPECT_EQ(0, item->isEmpty());

    // Turning presence off keeps the array, so the length stays 3. The two reports counted below
    // come from the new array and from the single value.
    item->setReferencedFrameNumberElementPresent(0);  // presence alone: no report
    EXPECT_EQ(0, item->isReferencedFrameNumberElementPresent());
    EXPECT_EQ(3u, item->getReferencedFrameNumberElementLength());
    EXPECT_EQ(2u, atItem.heard().size());

    ReferencedImageSequenceItem copy(*item);
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(0u, copy.getListenerRegistry().entries());
    // The copy needs its own array; with a shared pointer, a change to one item would show in the
    // other. The presence flag is copied as it stands, here 0 beside three frames.
    EXPECT_NE(item->getReferencedFrameNumberElement(), copy.getReferencedFrameNumberElement());
    EXPECT_EQ(4, copy.getReferencedFrameNumberElement(2));
    EXPECT_EQ(0, copy.isReferencedFrameNumberElementPresent());

    PSChangeHandler holder;
    ReferencedImageSequenceItem assigned;
    assigned.setPSChangeHandler(holder);
    assigned.setReferencedFrameNumberElement(new int[1]{8}, 1);
    assigned = copy;
    EXPECT_EQ(nullptr, assigned.getPSChangeHandler());
    EXPECT_EQ(3u, assigned.getReferencedFrameNumberElementLength());
    EXPECT_NE(copy.getReferencedFrameNumberElement(), assigned.getReferencedFrameNumberElement());
    EXPECT_EQ(copy.getReferencedSOPInstanceUIDElement(), assigned.getReferencedSOPInstanceUIDElement());

    // A null array holds no frames, whatever count comes with it.
    assigned.setReferencedFrameNumberElement(nullptr, 5);
    // The count of 5 must not survive, or later reads would go through a null pointer. The element
    // still counts as present, just without values.
    EXPECT_EQ(0u, assigned.getReferencedFrameNumberElementLength());
    EXPECT_EQ(1, assigned.isReferencedFrameNumberElementPresent());

    item->removeListener(atItem);
    s.removeListener(atSequence);
}

TEST(ReferencedImageIndex, ItemFiltersTheListenersOfEveryLevelItPassesThrough) {
    // An attribute change of a referenced-series item carries its own images to every level.
    ReferencedSeriesSequence series;
    auto* seriesItem = new ReferencedSeriesSequenceItem;
    series.addItem(seriesItem);
    seriesItem->getReferencedImageSequenceElement().addItem(itemFor(kU, {2}));

    Recorder frame2, frame3, wholeU, wholeV, every;
    // The series item references kU with frame 2. That matches the filter for frame 2 and the one
    // for the image kU, but not frame 3 or kV.
    series.addListener(frame2, kU, 2);
    series.addListener(frame3, kU, 3);
    seriesItem->addListener(wholeU, kU);
    seriesItem->addListener(wholeV, kV);
    series.addListener(every, "");
    seriesItem->setSeriesInstanceUIDElement("1.2.3.4");
    EXPECT_EQ(1u, frame2.heard().size());
    EXPECT_TRUE(frame3.heard().empty());
    EXPECT_EQ(Lines{"elementUpdated ReferencedSeriesSequenceItem.SeriesInstanceUIDElement"}, wholeU.heard());
    EXPECT_TRUE(wholeV.heard().empty());
    EXPECT_EQ(Lines{"sequenceItemUpdated ReferencedSeriesSequence "
                    "ReferencedSeriesSequenceElement.ReferencedSeriesSequenceItem.SeriesInstanceUIDElement"},
              every.heard());
    // The recorders are declared after the series and so are destroyed before it; they are taken
    // off while both still exist.
    for (Recorder* r : {&frame2, &frame3, &every})
        series.removeListener(*r);
    seriesItem->removeListener(wholeU);
    seriesItem->removeListener(wholeV);
}

TEST(ReferencedImageIndex, ToStringLayouts) {
    ReferencedImageSequenceItem item;
    EXPECT_EQ(RWCString("itsReferencedSOPClassUIDElement = <not present>\n"
                        "itsReferencedSOPInstanceUIDElement = <not present>\n"
                        "itsReferencedFrameNumberElement = <not present>"),
              item.toString(0));

    item.setReferencedSOPClassUIDElement("1.2");
    item.setReferencedSOPInstanceUIDElement("3\t4");
    int* frames = new int[12];
    for (int i = 0; i < 12; ++i)
        frames[i] = i + 1;
    item.setReferencedFrameNumberElement(frames, 12);
    // Frame numbers are printed ten to a row with a blank line between rows, so 12 values give
    // rows of 10 and 2. The tab inside the UID comes out as a backslash and a t.
    EXPECT_EQ(RWCString("itsReferencedSOPClassUIDElement = \"1.2\"\n"
                        "itsReferencedSOPInstanceUIDElement = \"3\\t4\"\n"
                        "itsReferencedFrameNumberElement = \n"
                        "{\n"
                        "  1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n"
                        "\n"
                        "  11, 12\n"
                        "}"),
              item.toString(0));

    item.setReferencedFrameNumberElement(new int[1]{-7}, 1);
    // The first line carries no indent, as the caller has already placed it; the others get two
    // spaces per level, so 4 at level 2 and 6 for the values.
    EXPECT_EQ(RWCString("itsReferencedSOPClassUIDElement = \"1.2\"\n"
                        "    itsReferencedSOPInstanceUIDElement = \"3\\t4\"\n"
                        "    itsReferencedFrameNumberElement = \n"
                        "    {\n"
                        "      -7\n"
                        "    }"),
              item.toString(2));

    ReferencedImageSequence s;
    EXPECT_EQ(RWCString(), s.toString(1));
    s.addItem(itemFor(kU));
    auto* second = new ReferencedImageSequenceItem;
    second->setReferencedSOPInstanceUIDElement("9");
    s.addItem(second);
    // A sequence, unlike an item, indents its first line too. At level 1 the items stand at 4
    // spaces and their attributes at 6, a comma follows each item but the last, and the text ends
    // with a line break.
    EXPECT_EQ(RWCString(std::string("    Item 0:\n"
                                    "    {\n"
                                    "      itsReferencedSOPClassUIDElement = \"1.2.840.10008.5.1.4.1.1.1.2\"\n"
                                    "      itsReferencedSOPInstanceUIDElement = \"") +
                        kU +
                        "\"\n"
                        "      itsReferencedFrameNumberElement = <not present>\n"
                        "    },\n"
                        "    Item 1:\n"
                        "    {\n"
                        "      itsReferencedSOPClassUIDElement = <not present>\n"
                        "      itsReferencedSOPInstanceUIDElement = \"9\"\n"
                        "      itsReferencedFrameNumberElement = <not present>\n"
                        "    }\n"),
              s.toString(1));
}
