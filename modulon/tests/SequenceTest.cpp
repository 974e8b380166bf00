/*
 * Tests how the Sequence template owns, reports, copies and prints its items. Items are doubles
 * that keep a shared count of living objects, and the fixture expects that count to be back at
 * zero after each test, so a leak or a double delete shows up even where a test does not look for
 * it. A recording parent turns the reports of a sequence into text lines, which the tests compare
 * in order. Tests that care about one step clear those lines first, so that the setup does not
 * show in them.
 */
#include <gtest/gtest.h>

#include "modulon/tests/ContainerDoubles.h"
#include "modulon/framework/ContainerUtils.h"
#include "platform/rw/RWBoundsErr.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace doubles;
using Lines = std::vector<std::string>;

namespace {

// An item that counts how many of its kind are alive, to show ownership.
class CountedItem : public SequenceItem {
public:
    // Each constructor, the copy constructor included, raises the count and the destructor lowers
    // it. Assignment creates no object and so leaves it alone.
    explicit CountedItem(int value = 0) : itsValue(value) { ++alive; }
    CountedItem(const CountedItem& other) : SequenceItem(other), itsValue(other.itsValue) { ++alive; }
    CountedItem& operator=(const CountedItem& other) {
        SequenceItem::operator=(other);
        itsValue = other.itsValue;
        return *this;
    }
    ~CountedItem() override { --alive; }
    void save(DICOMDataObject&) const override {}
    int isEmpty() const override { return 0; }
    // The indent argument is ignored and the bare number returned, so any indentation in a listing
    // comes from the sequence.
    RWCString toString(int) const override { return ContainerUtils::toString(itsValue); }
    int value() const { return itsValue; }

    static int alive;

private:
    int itsValue;
};
int CountedItem::alive = 0;

// An item whose copy fails on a chosen value.
class FragileItem : public CountedItem {
public:
    explicit FragileItem(int value) : CountedItem(value) {}
    FragileItem(const FragileItem& other) : CountedItem(other) {
        // By now the CountedItem base is complete and counted. The throw unwinds it through its
        // destructor, so a refused copy leaves the count as it was.
        if (other.value() == 13)
            throw std::runtime_error("copy refused");
    }
};

using Counted = Sequence<CountedItem>;

// A parent that writes down the list reports of its sequences.
struct Parent : public PSChangeHandler {
    Lines heard;
    // The suffix appears only for a non-null images pointer, so an expected line without it also
    // states that no images were passed.
    void sequenceItemAdded(const RWCString& name, const SequenceBase*, const SequenceItem* item,
                           const ReferencedImageSequence* images) override {
        heard.push_back("added '" + std::string(name.data()) + "' " + item->toString(0).data() + (images ? " images" : ""));
    }
    void sequenceItemRemoved(const RWCString& name, const SequenceBase*, const SequenceItem* item,
                             const ReferencedImageSequence*) override {
        // Reads the item during the report, so the sequence must report a removal before it
        // deletes the item.
        heard.push_back("removed '" + std::string(name.data()) + "' " + item->toString(0).data());
    }
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                 const ReferencedImageSequence*) override {
        // The cast holds only for a Counted sequence; do not clear a sequence of another item type
        // while this parent is set. The length taken here shows whether the items are still in the
        // list when the report arrives.
        heard.push_back("all removed '" + std::string(name.data()) + "' still " +
                        std::to_string(static_cast<const Counted*>(sequence)->length()));
    }
};

std::vector<int> values(const Counted& s) {
    std::vector<int> out;
    for (unsigned i = 0; i < s.length(); ++i)
        out.push_back(s.at(i)->value());
    return out;
}

}  // namespace

class SequenceTemplate : public ::testing::Test {
protected:
    // Runs after the locals of the test body are destroyed, so every sequence has already released
    // its items.
    void TearDown() override { EXPECT_EQ(0, CountedItem::alive); }
};

TEST_F(SequenceTemplate, AddingAdoptsMakesPresentAndTellsTheParent) {
    Parent parent;
    Counted s(0);  // no room reserved: still takes any number of items
    EXPECT_EQ(0, s.isPresent());
    auto* first = new CountedItem(1);
    s.addItem(first);  // no parent yet: nobody hears it
    s.setPSChangeHandler(parent);
    for (int i = 2; i <= 100; ++i)
        s.addItem(new CountedItem(i));
    EXPECT_EQ(100u, s.length());
    EXPECT_EQ(1, s.isPresent());
    EXPECT_EQ(&s, first->getPSChangeHandler());
    // Items 2 to 100 were added with the parent set, which makes 99 reports, the first for item 2.
    ASSERT_EQ(99u, parent.heard.size());
    EXPECT_EQ("added '' 2", parent.heard.front());
}

TEST_F(SequenceTemplate, NullAndAlreadyHeldItemsAreNotAddedTwice) {
    Parent parent;
    Counted s, other;
    s.setPSChangeHandler(parent);
    auto* item = new CountedItem(5);
    s.addItem(item);
    s.addItem(item);
    s.addItem(nullptr);
    other.addItem(item);  // held by s: other leaves it alone
    EXPECT_EQ(1u, s.length());
    EXPECT_EQ(0u, other.length());
    EXPECT_EQ(0, other.isPresent());
    EXPECT_EQ(&s, item->getPSChangeHandler());
    EXPECT_EQ(Lines{"added '' 5"}, parent.heard);

    // An assigned item leaves its parent but stays in the list: still not taken twice.
    *item = CountedItem(6);
    // The temporary had no parent and the assignment leaves the item without one too, so a null
    // parent does not prove that an item is free to be adopted.
    EXPECT_EQ(nullptr, item->getPSChangeHandler());
    s.addItem(item);
    other.addItem(item);
    EXPECT_EQ(1u, s.length());
    EXPECT_EQ(0u, other.length());
}

TEST_F(SequenceTemplate, RemovingDeletesOnlyItsOwnItemsAndKeepsThePresentFlag) {
    Parent parent;
    Counted s, other;
    s.setPSChangeHandler(parent);
    s.addItem(new CountedItem(1));
    s.addItem(new CountedItem(2));
    s.addItem(new CountedItem(3));
    auto* foreign = new CountedItem(9);
    other.addItem(foreign);
    parent.heard.clear();

    s.removeItem(foreign);
    s.removeItem(nullptr);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), values(s));
    EXPECT_EQ(1u, other.length());
    EXPECT_EQ(&other, foreign->getPSChangeHandler());
    EXPECT_TRUE(parent.heard.empty());

    // Index 1 holds 2. Once it is gone, 3 moves down to index 1, so the two removals at index 0
    // take 1 and then 3.
    s.removeItem(s.at(1));
    EXPECT_EQ((std::vector<int>{1, 3}), values(s));
    s.removeItem(s.at(0));
    s.removeItem(s.at(0));
    EXPECT_EQ(0u, s.length());
    EXPECT_EQ(1, s.isPresent());
    EXPECT_EQ((Lines{"removed '' 2", "removed '' 1", "removed '' 3"}), parent.heard);
}

TEST_F(SequenceTemplate, ClearAndDestroyReportsFirstAlsoWhenEmpty) {
    Parent parent;
    Counted s;
    s.setPSChangeHandler(parent);
    s.clearAndDestroy();
    s.addItem(new CountedItem(1));
    s.addItem(new CountedItem(2));
    s.clearAndDestroy();
    // The first clear finds nothing and still reports, with length 0. The last one reports length
    // 2 because the items are released only afterwards.
    EXPECT_EQ((Lines{"all removed '' still 0", "added '' 1", "added '' 2", "all removed '' still 2"}), parent.heard);
    EXPECT_EQ(0u, s.length());
    EXPECT_EQ(1, s.isPresent());
}

TEST_F(SequenceTemplate, ResizeOnlyReservesRoom) {
    Counted s(4);
    EXPECT_EQ(4u, s.capacity());
    for (int i = 0; i < 3; ++i)
        s.addItem(new CountedItem(i));
    s.resize(2);  // below the length: nothing
    EXPECT_EQ(3u, s.length());
    EXPECT_EQ(4u, s.capacity());
    s.resize(10);
    EXPECT_EQ(10u, s.capacity());
    s.resize(3);  // may shrink, never below the length
    EXPECT_EQ(3u, s.capacity());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), values(s));
}

TEST_F(SequenceTemplate, AtChecksItsIndexAndEqualityIsIdentity) {
    Counted s, t;
    s.addItem(new CountedItem(1));
    t.addItem(new CountedItem(1));
    EXPECT_EQ(1, s.at(0)->value());
    EXPECT_THROW(s.at(1), RWBoundsErr);
    const Counted& constant = s;
    EXPECT_THROW(constant.at(5), RWBoundsErr);
    EXPECT_EQ(1, s == s);
    // Both sequences hold one item of value 1, yet they differ: equality compares the objects, not
    // their contents.
    EXPECT_EQ(0, s == t);
}

TEST_F(SequenceTemplate, CopiesAreDeepDetachedAndPresentWhenTheyHoldItems) {
    Parent parent;
    Counted s;
    s.setPSChangeHandler(parent);
    Recorder listener;
    s.addListener(listener, "");
    s.addItem(new CountedItem(1));
    s.addItem(new CountedItem(2));
    // With the flag cleared while two items are held, a flag of 1 in the copy cannot have come
    // from the source.
    s.setPresent(0);
    parent.heard.clear();

    Counted copy(s);
    EXPECT_EQ((std::vector<int>{1, 2}), values(copy));
    EXPECT_NE(s.at(0), copy.at(0));
    EXPECT_EQ(&copy, copy.at(0)->getPSChangeHandler());
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(0u, copy.getListenerRegistry().entries());
    EXPECT_EQ(1, copy.isPresent());  // the first copied item made it present
    EXPECT_TRUE(parent.heard.empty());

    Counted presentEmpty;
    presentEmpty.setPresent(1);
    // No item is copied here, so the flag can only come from the source.
    Counted emptyCopy(presentEmpty);
    EXPECT_EQ(1, emptyCopy.isPresent());
    EXPECT_EQ(0u, emptyCopy.length());
}

TEST_F(SequenceTemplate, AssignmentDetachesTellsNobodyAndKeepsListeners) {
    Parent parent;
    Counted target, source;
    target.setPSChangeHandler(parent);
    Recorder listener;
    target.addListener(listener, "");
    target.addItem(new CountedItem(7));
    source.addItem(new CountedItem(1));
    source.addItem(new CountedItem(2));
    source.setPresent(0);
    parent.heard.clear();

    target = source;
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_TRUE(listener.heard().empty());
    EXPECT_EQ(nullptr, target.getPSChangeHandler());
    EXPECT_EQ(1u, target.getListenerRegistry().entries());
    EXPECT_EQ((std::vector<int>{1, 2}), values(target));
    EXPECT_EQ(1, target.isPresent());

    Counted empty;
    target = empty;
    // The flag was 1 before; an empty, absent source resets it, as no copied item raises it again.
    EXPECT_EQ(0, target.isPresent());
    EXPECT_EQ(0u, target.length());

    // Self-assignment changes nothing, the parent included.
    target.setPSChangeHandler(parent);
    target.addItem(new CountedItem(3));
    CountedItem* held = target.at(0);
    Counted& self = target;
    target = self;
    // The same pointer shows that the item was neither deleted nor cloned.
    EXPECT_EQ(held, target.at(0));
    EXPECT_EQ(&parent, target.getPSChangeHandler());
    EXPECT_EQ(1, target.isPresent());
}

TEST_F(SequenceTemplate, AFailedCopyLeavesNoItemBehind) {
    Sequence<FragileItem> source;
    source.addItem(new FragileItem(1));
    source.addItem(new FragileItem(13));
    source.addItem(new FragileItem(2));
    EXPECT_THROW(Sequence<FragileItem> copy(source), std::runtime_error);
    // The three left are the source's own. The copy of 1 was made and then deleted when the copy
    // of 13 threw.
    EXPECT_EQ(3, CountedItem::alive);

    // A failed assignment keeps the copies made so far, in order, and no parent.
    Parent parent;
    Sequence<FragileItem> target;
    target.setPSChangeHandler(parent);
    EXPECT_THROW(target = source, std::runtime_error);
    // The old contents were empty, 1 was copied, 13 threw and 2 was never reached.
    ASSERT_EQ(1u, target.length());
    EXPECT_EQ(1, target.at(0)->value());
    EXPECT_EQ(nullptr, target.getPSChangeHandler());
}

TEST_F(SequenceTemplate, DestroyingTellsNobody) {
    Parent parent;
    {
        // The inner scope destroys the sequence while the parent is still alive to hear it. The
        // item is added before the parent is set, so its report does not count.
        Counted s;
        s.addItem(new CountedItem(1));
        s.setPSChangeHandler(parent);
    }
    EXPECT_TRUE(parent.heard.empty());
}

TEST_F(SequenceTemplate, ItemsListsItsBlocks) {
    Counted s;
    EXPECT_EQ(RWCString(), s.itemsToString(1));
    s.addItem(new CountedItem(4));
    s.addItem(new CountedItem(5));
    // At level 1 the headings stand at four spaces and the items two deeper. A comma separates the
    // blocks and none follows the last.
    EXPECT_EQ(RWCString("    Item 0:\n    {\n      4\n    },\n    Item 1:\n    {\n      5\n    }\n"),
              s.itemsToString(1));
}
