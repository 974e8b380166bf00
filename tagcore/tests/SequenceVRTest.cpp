/*
 * Checks how a sequence element builds, grows, copies, compares and empties its list of data
 * objects. Item makes a heap object holding one patient name and SequenceOf hands such objects to
 * a new sequence, so the lists in the tests differ just by names and length. An absent list (null
 * array) and a list without entries are kept apart throughout, since comparison treats them as
 * different values.
 */
#include <memory>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

DICOMDataObject* Item(const char* name) {
    DICOMDataObject* item = new DICOMDataObject();
    item->Push(Text(0x0010, 0x0010, name, "PN"));
    return item;
}

// The sequence takes over each item it accepts; the caller owns the returned sequence and frees
// the items with it.
SequenceVR* SequenceOf(std::initializer_list<const char*> names) {
    SequenceVR* sequence = new SequenceVR(0x0008, 0x1140);
    for (const char* name : names)
        sequence->AddSequenceItem(Item(name));
    return sequence;
}

TEST(SequenceVRTest, NewSequenceIsEmpty) {
    SequenceVR sequence(MAttributeTag(0x0008, 0x1140));
    EXPECT_EQ(sequence.IsEmpty(), 1);
    EXPECT_EQ(sequence.GetTypeCodeAsString(), "SQ");
    EXPECT_EQ(sequence.GetLength(), 0u);
    EXPECT_EQ(sequence.GetSequenceArray(), nullptr);
    EXPECT_EQ(sequence.GetAsSequenceVR(), &sequence);
    SequenceVR bare;
    EXPECT_EQ(bare.GetTypeCodeAsString(), "SQ");
}

TEST(SequenceVRTest, AddSequenceItemOnlyWhileSQ) {
    SequenceVR sequence(0x0008, 0x1140);
    EXPECT_EQ(sequence.AddSequenceItem(Item("A")), 1);
    EXPECT_EQ(sequence.IsEmpty(), 0);
    sequence.SetTypeCode(VR::MakeTypeCode('U', 'N'));
    // With the type code changed to UN the add is refused and ownership does not pass, so the
    // unique_ptr must stay in charge of the item.
    std::unique_ptr<DICOMDataObject> kept(Item("B"));
    EXPECT_EQ(sequence.AddSequenceItem(kept.get()), 0); // stays ours
    EXPECT_EQ(sequence.Entries(), 1u);
}

TEST(SequenceVRTest, CopiesAreDeepAndIndependent) {
    std::unique_ptr<SequenceVR> source(SequenceOf({"A", "B"}));
    std::unique_ptr<VR> copy(source->Copy());
    SequenceVR* copied = copy->GetAsSequenceVR();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->Entries(), 2u);
    // Different pointers with equal values show that the items themselves were cloned, not just
    // the list.
    EXPECT_NE((*copied->GetSequenceArray())(0), (*source->GetSequenceArray())(0));
    EXPECT_EQ(copied->ValueEquals(*source), 1);
    // The copy dies first. If it shared items with the source, the read of "B" below would touch
    // freed memory.
    copy.reset();
    RWCString name;
    EXPECT_EQ((*source->GetSequenceArray())(1)->GetString(0x0010, 0x0010, name), 1);
    EXPECT_EQ(name, "B");

    SequenceVR none(0x0008, 0x1140);
    SequenceVR noneCopy(none);
    EXPECT_EQ(noneCopy.GetSequenceArray(), nullptr);
}

TEST(SequenceVRTest, Assignment) {
    std::unique_ptr<SequenceVR> three(SequenceOf({"A", "B", "C"}));
    SequenceVR target(0x0008, 0x1115);
    target = *three;
    EXPECT_EQ(target.Entries(), 3u);
    EXPECT_EQ(target.GetTag(), three->GetTag());
    EXPECT_EQ(target.ValueEquals(*three), 1);
    SequenceVR none(0x0008, 0x1140);
    // Assigning from a sequence without a list has to discard the three items held and return to a
    // null array, not to an empty list.
    target = none;
    EXPECT_EQ(target.GetSequenceArray(), nullptr);
    SequenceVR& alias = target;
    target = alias;
    EXPECT_EQ(target.GetSequenceArray(), nullptr);
}

TEST(SequenceVRTest, ValueEqualsCases) {
    SequenceVR noList(0x0008, 0x1140);
    SequenceVR emptyList(0x0008, 0x1140);
    // GetSequenceArray returns a reference to the pointer, so a list with room for four but no
    // entries can be planted directly.
    emptyList.GetSequenceArray() = new RWTPtrOrderedVector<DICOMDataObject>(4);
    EXPECT_EQ(noList.ValueEquals(emptyList), 0);
    EXPECT_EQ(emptyList.ValueEquals(noList), 0);
    EXPECT_EQ(noList.ValueEquals(SequenceVR(0x0009, 0x0001)), 1); // tags are not compared
    std::unique_ptr<SequenceVR> ab(SequenceOf({"A", "B"})), ab2(SequenceOf({"A", "B"})), ac(SequenceOf({"A", "C"})),
        a(SequenceOf({"A"}));
    EXPECT_EQ(ab->ValueEquals(*ab2), 1);
    EXPECT_EQ(ab->ValueEquals(*ac), 0);
    EXPECT_EQ(ab->ValueEquals(*a), 0);
    // Same tag, but not a sequence: the comparison has to notice the other element's kind before
    // looking for items.
    std::unique_ptr<VR> text(Text(0x0008, 0x1140, "AB"));
    EXPECT_EQ(ab->ValueEquals(*text), 0);
    // Null items: equal to each other only.
    SequenceVR withNull(0x0008, 0x1140), withNull2(0x0008, 0x1140);
    withNull.AddSequenceItem(nullptr);
    withNull2.AddSequenceItem(nullptr);
    EXPECT_EQ(withNull.ValueEquals(withNull2), 1);
    EXPECT_EQ(withNull.ValueEquals(*a), 0);
    EXPECT_EQ(a->ValueEquals(withNull), 0);
}

TEST(SequenceVRTest, ResetDropsTheList) {
    std::unique_ptr<SequenceVR> sequence(SequenceOf({"A"}));
    sequence->Reset();
    EXPECT_EQ(sequence->GetSequenceArray(), nullptr);
    EXPECT_EQ(sequence->GetTypeCodeAsString(), "SQ");
}

} // namespace
