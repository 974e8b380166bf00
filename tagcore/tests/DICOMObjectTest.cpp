/*
 * Checks how DICOMDataObject and DICOMCommandObject store, replace, copy, compare and give up
 * their elements. Most tests are tables: a lambda works on a fresh object, and its results and the
 * tags left behind are compared with the expected ones. Push() takes over raw pointers, so
 * ownership after a refusal is part of what is checked, with unique_ptr or a count of live
 * elements. Private elements also depend on the data dictionary of the object, which records which
 * creator holds which block. The tests of stream-buffered elements swap a process-wide resolver
 * and put it back afterwards, and the last two tests use objects from several threads.
 */
#include <atomic>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rw/RWTPtrSlist.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

// The dictionaries are loaded once per suite, before its first test. Private pushes need them to
// find the creator, the keyword and the type.
class DICOMObjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

// Lists the tags in stored order. The walk moves the position kept in the node of the object, so
// it must not run inside another walk over the same node.
std::vector<std::string> Tags(const DICOMObject& object) {
    std::vector<std::string> tags;
    DICOMNode* node = object.GetNode();
    for (VR* e = node->First(); e; e = node->Next())
        tags.push_back(TagText(e));
    return tags;
}

// Gives a marker text when the getter reports 0, so that a missing element can't be mistaken for
// an empty value.
std::string StringOf(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    if (!object.GetString(group, element, value))
        return "<none>";
    return value.data();
}

// One row of the table. Return codes, counts and yes/no checks are all turned into long so that a
// single vector comparison covers them.
struct ElementCase {
    const char* name;
    std::function<std::vector<long>(DICOMDataObject&)> run; // the results of the calls, in order
    std::vector<long> results;
    std::vector<std::string> tags; // what the object holds afterwards
};

TEST_F(DICOMObjectTest, PushPopReplaceRemoveCases) {
    const std::vector<ElementCase> cases = {
        {"a second push of a tag replaces the first",
         [](DICOMDataObject& o) {
             long a = o.Push(Text(0x0010, 0x0010, "FIRST^ONE", "PN"));
             long b = o.Push(Text(0x0010, 0x0010, "SECOND", "PN"));
             // The comparison becomes 1 or 0 in the list, so the expected {1, 1, 1} means two
             // accepted pushes and the later value in place.
             return std::vector<long>{a, b, StringOf(o, 0x0010, 0x0010) == "SECOND"};
         },
         {1, 1, 1}, {"(0010,0010)"}},
        {"a group length is dropped with 1",
         [](DICOMDataObject& o) { return std::vector<long>{o.Push(Bytes(0x0008, 0x0000, {4, 0, 0, 0}, "UL"))}; },
         {1}, {}},
        {"a null element is refused",
         [](DICOMDataObject& o) { return std::vector<long>{o.Push(static_cast<VR*>(nullptr))}; }, {0}, {}},
        {"an undefined length is stored as 0",
         [](DICOMDataObject& o) {
             VR* e = new VR(0x0008, 0x1140, TCEndian::LittleEndian);
             // The length is read back through the object below, which shows that Push() itself
             // turns the undefined length into 0.
             e->SetLength(VR::UndefinedLength);
             long a = o.Push(e);
             return std::vector<long>{a, static_cast<long>(o.GetVR(0x0008, 0x1140)->GetLength())};
         },
         {1, 0}, {"(0008,1140)"}},
        {"Pop hands over the lowest tag first",
         [](DICOMDataObject& o) {
             o.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
             o.Push(Text(0x0008, 0x0016, "1.2.3", "UI"));
             // The elements went in as 0010 then 0008, so getting 0x00080016 first shows that
             // Pop() goes by tag and not by order of pushing. GetTag() has the group in the upper
             // 16 bits. The third call finds the object empty and gives null.
             std::unique_ptr<VR> first(o.Pop());
             std::unique_ptr<VR> second(o.Pop());
             std::unique_ptr<VR> third(o.Pop());
             return std::vector<long>{static_cast<long>(first->GetTag()), static_cast<long>(second->GetTag()),
                                      third == nullptr};
         },
         {0x00080016, 0x00100010, 1}, {}},
        {"ReplaceVR replaces, RemoveVR hands over once",
         [](DICOMDataObject& o) {
             o.Push(Text(0x0010, 0x0020, "ID1", "LO"));
             long a = o.ReplaceVR(Text(0x0010, 0x0020, "ID2", "LO"));
             // RemoveVR() passes ownership to the caller, hence the unique_ptr. The second call
             // finds nothing and gives null, so the element can't be handed out twice. The value
             // has the three characters of "ID2" and a space, as values are padded to even length.
             std::unique_ptr<VR> taken(o.RemoveVR(MAttributeTag(0x0010, 0x0020)));
             std::unique_ptr<VR> again(o.RemoveVR(0x0010, 0x0020));
             return std::vector<long>{a, taken && ValueOf(taken.get()) == std::vector<unsigned char>{'I', 'D', '2', ' '},
                                      again == nullptr};
         },
         {1, 1, 1}, {}},
        {"RemoveVRList deletes the listed tags present",
         [](DICOMDataObject& o) {
             o.Push(Text(0x0008, 0x0060, "MG", "CS"));
             o.Push(Text(0x0010, 0x0010, "A", "PN"));
             o.Push(Text(0x0010, 0x0020, "B", "LO"));
             RWTValOrderedVector<MAttributeTag> tags;
             tags.append(MAttributeTag(0x0010, 0x0010));
             tags.append(MAttributeTag(0x0020, 0x000D)); // absent
             tags.append(MAttributeTag(0x0008, 0x0060));
             // The list is not in tag order and names an absent tag in the middle. The tag after
             // it must still be deleted, so one of the three elements is left.
             o.RemoveVRList(tags);
             return std::vector<long>{static_cast<long>(o.Entries())};
         },
         {1}, {"(0010,0020)"}},
        {"RemoveGroup deletes a whole group, 0 when there was none",
         [](DICOMDataObject& o) {
             o.Push(Text(0x0010, 0x0010, "A", "PN"));
             o.Push(Text(0x0010, 0x0020, "B", "LO"));
             o.Push(Text(0x0020, 0x0010, "C", "SH"));
             // A braced list is evaluated from left to right, so the first call removes both
             // elements of group 0010 and the second finds none. Passing the calls as plain
             // function arguments would lose that order.
             return std::vector<long>{o.RemoveGroup(0x0010), o.RemoveGroup(0x0010)};
         },
         {1, 0}, {"(0020,0010)"}},
        {"a creator element is registered; another creator for the same block is refused",
         [](DICOMDataObject& o) {
             long a = o.Push(Text(0x0029, 0x0010, "ACME 1.0", "LO"));
             // Other tags let a second push replace the first, but a creator element names the
             // owner of a block. Replacing it would put the elements of that block under the wrong
             // creator, so the push gives 0 and the first name stays.
             long b = o.Push(Text(0x0029, 0x0010, "OTHER", "LO"));
             return std::vector<long>{a, b, o.HasPrivateBlock("ACME 1.0", 0x0029),
                                      StringOf(o, 0x0029, 0x0010) == "ACME 1.0"};
         },
         {1, 0, 1, 1}, {"(0029,0010)"}},
        {"an item goes to the sequence pushed last, not to another element",
         [](DICOMDataObject& o) {
             long a = o.Push(new SequenceVR(0x0008, 0x1140));
             long b = o.Push(new DICOMDataObject());
             long c = o.Push(Text(0x0010, 0x0010, "A", "PN"));
             // Pushing the PN element in between ended the run of items, so this item has no
             // sequence to go to. The count of 1 below shows that the earlier sequence did not get
             // it.
             long d = o.Push(new DICOMDataObject()); // deleted
             const SequenceVR* s = o.GetVR(0x0008, 0x1140)->GetAsSequenceVR();
             return std::vector<long>{a, b, c, d, static_cast<long>(s->Entries())};
         },
         {1, 1, 1, 0, 1}, {"(0008,1140)", "(0010,0010)"}},
        {"an item after the last sequence left the object is refused",
         [](DICOMDataObject& o) {
             o.Push(new SequenceVR(0x0008, 0x1140));
             // The object remembers the sequence pushed last. RemoveVR(), Pop(), RemoveGroup() and
             // Reset() each take that sequence away, and each has to end the memory of it as well.
             // Otherwise the next item would be added to a sequence that is deleted or belongs to
             // the caller. A new kind of removal needs a step here too.
             std::unique_ptr<VR> gone(o.RemoveVR(0x0008, 0x1140));
             long a = o.Push(new DICOMDataObject());
             o.Push(new SequenceVR(0x0008, 0x1115));
             std::unique_ptr<VR> popped(o.Pop());
             long b = o.Push(new DICOMDataObject());
             o.Push(new SequenceVR(0x0008, 0x1111));
             o.RemoveGroup(0x0008);
             long c = o.Push(new DICOMDataObject());
             o.Push(new SequenceVR(0x0008, 0x1111));
             o.Reset();
             long d = o.Push(new DICOMDataObject());
             return std::vector<long>{a, b, c, d};
         },
         {0, 0, 0, 0}, {}},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject object;
        // The lambda has to run before the tags are read, as it is what fills the object.
        EXPECT_EQ(c.run(object), c.results);
        EXPECT_EQ(Tags(object), c.tags);
    }
}

TEST_F(DICOMObjectTest, PrivatePushCases) {
    struct Case {
        const char* name;
        std::function<long(DICOMDataObject&)> run;
        long result;
        std::vector<std::string> tags;
    };
    // Makes an element with offset 01 in its block and the given type code. Push() moves it into
    // the block it finds, so block 10 turns 0001 into 1001 and block 11 turns it into 1101.
    auto versionElement = [](const char* code) { return Bytes(0x0023, 0x0001, {3, 0}, code); };
    // Refusals differ in what they leave behind. A wrong group or an unknown creator leaves the
    // object empty, but a type that contradicts the dictionary is found after the creator element
    // was placed, so (0023,0010) stays. With a keyword the same contradiction leaves nothing.
    const std::vector<Case> cases = {
        {"a block and its creator element are made", [&](DICOMDataObject& o) { return o.Push("QUORIN0", versionElement("")); },
         1, {"(0023,0010)", "(0023,1001)"}},
        {"the next free block is used when another creator holds 0010",
         [&](DICOMDataObject& o) {
             // Block 10 now belongs to another creator, so the new one gets (0023,0011) and its
             // element lands at 1101.
             o.Push(Text(0x0023, 0x0010, "SOMEONE ELSE", "LO"));
             return o.Push("QUORIN0", versionElement("US"));
         },
         1, {"(0023,0010)", "(0023,0011)", "(0023,1101)"}},
        {"an element of another group is refused",
         [](DICOMDataObject& o) { return o.Push("QUORIN0", Bytes(0x0025, 0x0001, {3, 0}, "US")); }, 0, {}},
        {"an empty creator is refused", [&](DICOMDataObject& o) { return o.Push("", versionElement("US")); }, 0, {}},
        {"a creator without a private dictionary is refused",
         [&](DICOMDataObject& o) { return o.Push("NO DICTIONARY", versionElement("US")); }, 0, {}},
        {"a known type the dictionary contradicts is refused",
         [&](DICOMDataObject& o) { return o.Push("QUORIN0", versionElement("FL")); }, 0, {"(0023,0010)"}},
        {"an element typed UN takes the dictionary's type",
         [&](DICOMDataObject& o) {
             long r = o.Push("QUORIN0", versionElement("UN"));
             // Packs two checks into one number: 11 means that the push gave 1 and the type is now
             // US, while 10 would mean that it was stored with another type.
             return r * 10 + (o.GetVR(0x0023, 0x1001)->GetTypeCode() == Code("US"));
         },
         11, {"(0023,0010)", "(0023,1001)"}},
        {"by keyword: the entry gives group, element and type",
         [](DICOMDataObject& o) {
             // The tag (0001,0001) given here is overwritten. The dictionary entry of the keyword
             // supplies group 0023, offset 02 and type UI, so the element ends up at (0023,1002).
             long r = o.Push("QUORIN0", "OrigSOPInstUID", Text(0x0001, 0x0001, "1.2.3.4"));
             return r * 10 + (o.GetVR(0x0023, 0x1002)->GetTypeCode() == Code("UI"));
         },
         11, {"(0023,0010)", "(0023,1002)"}},
        {"by keyword: an unknown keyword is refused",
         [](DICOMDataObject& o) { return o.Push("QUORIN0", "NoSuchKeyword", Text(0x0023, 0x0001, "x")); }, 0, {}},
        {"by keyword: a contradicted type is refused",
         [](DICOMDataObject& o) { return o.Push("QUORIN0", "QUORINDemoFileVersion", Text(0x0023, 0x0001, "x", "LO")); },
         0, {}},
        {"no free block left in the group",
         [&](DICOMDataObject& o) {
             // Blocks 10 to FF are the 240 that a group can have, and each gets a different
             // creator.
             for (unsigned short block = 0x10; block <= 0xFF; ++block)
                 o.Push(Text(0x0023, block, ("VENDOR " + std::to_string(block)).c_str(), "LO"));
             long r = o.Push("QUORIN0", versionElement("US"));
             // A refused push gives 0 * 1000 + 240 = 240, so the result also shows that nothing
             // was added. An accepted one would give more than 1000.
             return r * 1000 + static_cast<long>(o.Entries());
         },
         240, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject object;
        EXPECT_EQ(c.run(object), c.result);
        // The full group would need a list of 240 tags, so its result stands for them. The case is
        // picked out by its name, so the text here and in the table must stay the same.
        if (std::string(c.name) != "no free block left in the group") {
            EXPECT_EQ(Tags(object), c.tags);
        }
    }
}

TEST_F(DICOMObjectTest, PrivatePushMakesATypedCreatorElement) {
    DICOMDataObject object;
    // The tag (0,0) is a placeholder, as the keyword supplies the real one.
    ASSERT_EQ(object.Push("QUORIN0", "QUORINDemoFileVersion", Bytes(0, 0, {2, 0})), 1);
    VR* creator = object.GetVR(0x0023, 0x0010);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->GetTypeCodeAsString(), "LO");
    // The seven characters of the creator are padded with a space to 8 bytes, yet the lookups
    // below find the block by the unpadded name.
    EXPECT_EQ(ValueOf(creator), (std::vector<unsigned char>{'Q', 'U', 'O', 'R', 'I', 'N', '0', ' '}));
    EXPECT_EQ(object.HasPrivateBlock("QUORIN0", 0x0023), 1);
    EXPECT_EQ(object.HasPrivateBlock("QUORIN0", 0x0025), 0);
    // The block is reused by later pushes.
    ASSERT_EQ(object.Push("QUORIN0", Bytes(0x0023, 0x0003, {1, 0})), 1);
    // There is one creator element for both private elements: the second push found block 10
    // registered and moved 0003 to 1003.
    EXPECT_EQ(Tags(object), (std::vector<std::string>{"(0023,0010)", "(0023,1001)", "(0023,1003)"}));
}

// A keyword push refused for its creator or keyword argument does not delete the element, unlike a
// refused item, which is deleted. If these calls deleted it, the unique_ptr would delete it a
// second time.
TEST_F(DICOMObjectTest, RefusedKeywordPushLeavesTheElementWithTheCaller) {
    DICOMDataObject object;
    std::unique_ptr<VR> element(Text(0x0023, 0x0001, "x"));
    EXPECT_EQ(object.Push("", "QUORINDemoFileVersion", element.get()), 0);
    EXPECT_EQ(object.Push("QUORIN0", "", element.get()), 0);
    EXPECT_EQ(object.Entries(), 0u);
    // still ours: the unique_ptr deletes it
}

TEST_F(DICOMObjectTest, CopyLeavesOutGroup0000AndTheScratchpad) {
    // The source gets one of each kind that a copy treats differently: a group 0000 element, a
    // plain one, a private one, a sequence and a scratchpad entry.
    DICOMDataObject source;
    source.Push(Bytes(0x0000, 0x0100, {1, 0}, "US"));
    source.Push(Text(0x0010, 0x0010, "DOE^JANE", "PN"));
    source.Push("QUORIN0", "QUORINDemoFileVersion", Bytes(0, 0, {2, 0}));
    source.AddReferenceSequence(0x0008, 0x1140, "1.2.840.10008.5.1.4.1.1.2", "1.2.3.4");
    source.PutScratchpadValue("key", "value");

    DICOMDataObject copy(source);
    EXPECT_EQ(Tags(copy), (std::vector<std::string>{"(0008,1140)", "(0010,0010)", "(0023,0010)", "(0023,1001)"}));
    RWCString value;
    EXPECT_EQ(copy.GetScratchpadValue("key", value), 0);
    // Its own registrations and deep copies of the items.
    unsigned short version = 0;
    // Finding a value by creator and keyword needs the block registration, so this fails if the
    // copy takes over the elements alone. The bytes {2, 0} are read as little-endian 2.
    EXPECT_EQ(copy.GetUINT16("QUORIN0", "QUORINDemoFileVersion", version), 1);
    EXPECT_EQ(version, 2);
    const SequenceVR* mine = copy.GetVR(0x0008, 0x1140)->GetAsSequenceVR();
    const SequenceVR* theirs = source.GetVR(0x0008, 0x1140)->GetAsSequenceVR();
    ASSERT_EQ(mine->Entries(), 1u);
    // The items are different objects with equal contents, so changing one sequence leaves the
    // other as it was.
    EXPECT_NE((*mine->GetSequenceArray())(0), (*theirs->GetSequenceArray())(0));
    EXPECT_EQ(mine->ValueEquals(*theirs), 1);

    // The copy has no group 0000, so that element has to leave the source before the two can
    // compare equal.
    std::unique_ptr<VR> command(source.RemoveVR(0x0000, 0x0100));
    EXPECT_EQ(copy.ValueEquals(source), 1);
    // Emptying the source destroys its elements. Any element still shared would show up in the
    // checks that follow.
    source.Reset();
    EXPECT_EQ(copy.Entries(), 4u);
    EXPECT_EQ(StringOf(copy, 0x0010, 0x0010), "DOE^JANE");
}

TEST_F(DICOMObjectTest, CommandSets) {
    // A command set is little-endian whatever byte order is asked for.
    DICOMCommandObject command(TCEndian::BigEndian);
    EXPECT_EQ(command.GetEndian(), TCEndian::LittleEndian);
    EXPECT_EQ(command.GetType(), DICOMObject::CommandSet);
    command.Push(Text(0x0000, 0x0002, "1.2.840.10008.1.1", "UI"));
    command.Push(Bytes(0x0000, 0x0100, {0x30, 0}, "US"));
    // Unlike the copy of a data object, this one keeps group 0000, which is where the elements of
    // a command set are.
    DICOMCommandObject copy(command);
    EXPECT_EQ(Tags(copy), (std::vector<std::string>{"(0000,0002)", "(0000,0100)"}));
    EXPECT_EQ(copy.ValueEquals(command), 1);
}

// Every getter reads in the object's byte order, the value form of GetUINT16 included.
TEST_F(DICOMObjectTest, SetEndianChangesHowValuesAreReadNotTheBytes) {
    struct Case {
        TCEndian::EndianType made;
        TCEndian::EndianType set;
        std::vector<unsigned char> bytes;
        unsigned short typed;
    };
    // The bytes {0x00, 0x02} are 0x0200 = 512 read as little-endian and 2 read as big-endian. The
    // result follows the byte order that was set last, not the one the object was made with.
    const Case cases[] = {
        {TCEndian::LittleEndian, TCEndian::LittleEndian, {0x00, 0x02}, 512},
        {TCEndian::LittleEndian, TCEndian::BigEndian, {0x00, 0x02}, 2},
        {TCEndian::BigEndian, TCEndian::BigEndian, {0x02, 0x00}, 512},
        {TCEndian::BigEndian, TCEndian::LittleEndian, {0x02, 0x00}, 2},
        {TCEndian::LittleEndian, static_cast<TCEndian::EndianType>(0), {0x00, 0x02}, 2},
    };
    for (const Case& c : cases) {
        DICOMDataObject object(c.made);
        object.Push(Bytes(0x0028, 0x0010, c.bytes, "US"));
        object.SetEndian(c.set);
        // A value other than LittleEndian, such as the cast 0 in the last case, is taken as
        // BigEndian.
        EXPECT_EQ(object.GetEndian(), c.set == TCEndian::LittleEndian ? TCEndian::LittleEndian : TCEndian::BigEndian);
        unsigned short typed = 0;
        EXPECT_EQ(object.GetUINT16(0x0028, 0x0010, typed), 1);
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(object.GetUINT16(0x0028, 0x0010), c.typed);
        // The stored bytes are unchanged, so SetEndian() does not convert a value that is already
        // in the object.
        EXPECT_EQ(ValueOf(object.GetVR(0x0028, 0x0010)), c.bytes);
    }
}

TEST_F(DICOMObjectTest, Scratchpad) {
    DICOMDataObject object;
    RWCString value;
    EXPECT_EQ(object.GetScratchpadValue("never", value), 0);
    object.PutScratchpadValue("a", "1");
    // A second put under the same key replaces the value, so one removal is enough and the next
    // one gives 0.
    object.PutScratchpadValue("a", "2");
    object.PutScratchpadValue("b", "3");
    EXPECT_EQ(object.GetScratchpadValue("a", value), 1);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(object.RemoveScratchpadValue("a"), 1);
    EXPECT_EQ(object.RemoveScratchpadValue("a"), 0);
    // "b" is still there at this point, so the check after the reset shows that Reset() clears the
    // scratchpad too.
    object.Reset();
    EXPECT_EQ(object.GetScratchpadValue("b", value), 0);
}

TEST_F(DICOMObjectTest, ReferenceSequencesAreNotRepeated) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> references;
        size_t items;
    };
    // A reference counts as repeated when class and instance both match. In the last case the
    // third pair equals the first and not the one just before it, so the check has to look through
    // all items, and 2 remain.
    const Case cases[] = {
        {"one", {{"1.2.3", "4.5.6"}}, 1},
        {"the same twice", {{"1.2.3", "4.5.6"}, {"1.2.3", "4.5.6"}}, 1},
        {"another instance", {{"1.2.3", "4.5.6"}, {"1.2.3", "4.5.7"}}, 2},
        {"another class", {{"1.2.3", "4.5.6"}, {"1.2.4", "4.5.6"}, {"1.2.3", "4.5.6"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject object;
        for (const auto& r : c.references)
            object.AddReferenceSequence(0x0008, 0x1140, r.first, r.second);
        const SequenceVR* sequence = object.GetVR(0x0008, 0x1140)->GetAsSequenceVR();
        ASSERT_NE(sequence, nullptr);
        ASSERT_EQ(sequence->Entries(), c.items);
        const DICOMDataObject* last = (*sequence->GetSequenceArray())(c.items - 1);
        EXPECT_EQ(last->GetVR(0x0008, 0x1150)->GetTypeCodeAsString(), "UI");
        // "1.2.3" and "4.5.6" have 5 characters and must be padded to an even length.
        EXPECT_EQ(last->GetVR(0x0008, 0x1155)->GetLength() % 2, 0u);
    }
    // A tag holding another kind of element is left alone.
    DICOMDataObject object;
    object.Push(Text(0x0008, 0x1140, "NOT A SEQUENCE", "LO"));
    object.AddReferenceSequence(0x0008, 0x1140, "1.2.3", "4.5.6");
    EXPECT_EQ(object.GetVR(0x0008, 0x1140)->GetAsSequenceVR(), nullptr);
}

TEST_F(DICOMObjectTest, AddSequenceItem) {
    DICOMDataObject object;
    RWTPtrSlist<VR> elements;
    elements.append(Text(0x0008, 0x1150, "1.2.3", "UI"));
    elements.append(Text(0x0008, 0x1155, "4.5.6", "UI"));
    // The whole list becomes one item. On success the object owns the elements and the list comes
    // back empty, so the caller must not delete them.
    EXPECT_EQ(object.AddSequenceItem(0x0008, 0x1140, elements), 1);
    EXPECT_TRUE(elements.isEmpty());
    // Up to the first null entry; what follows it is not placed.
    elements.append(Text(0x0008, 0x1150, "7.8", "UI"));
    elements.append(nullptr);
    elements.append(Text(0x0008, 0x1155, "9", "UI"));
    // The sequence is there already, so this adds a second item to it. The list is emptied
    // although the element after the null is not in the item.
    EXPECT_EQ(object.AddSequenceItem(0x0008, 0x1140, elements), 1);
    EXPECT_TRUE(elements.isEmpty());
    const SequenceVR* sequence = object.GetVR(0x0008, 0x1140)->GetAsSequenceVR();
    ASSERT_EQ(sequence->Entries(), 2u);
    EXPECT_EQ(Tags(*(*sequence->GetSequenceArray())(0)), (std::vector<std::string>{"(0008,1150)", "(0008,1155)"}));
    EXPECT_EQ(Tags(*(*sequence->GetSequenceArray())(1)), (std::vector<std::string>{"(0008,1150)"}));

    // A non-sequence element of the tag: nothing changes, the list stays the caller's.
    object.Push(Text(0x0008, 0x1115, "X", "LO"));
    elements.append(Text(0x0008, 0x1150, "1", "UI"));
    EXPECT_EQ(object.AddSequenceItem(0x0008, 0x1115, elements), 0);
    EXPECT_EQ(elements.entries(), 1u);
    // The call was refused and the list holds plain pointers, so the caller still has to delete
    // the element.
    delete elements.removeFirst();
}

TEST_F(DICOMObjectTest, ValueEqualsCases) {
    struct Case {
        const char* name;
        // Both sides are filled by separate functions, so equal cases compare separate elements
        // and not shared ones.
        std::function<void(DICOMDataObject&)> fillA, fillB;
        int equal;
    };
    auto base = [](DICOMDataObject& o) {
        o.Push(Text(0x0008, 0x0016, "1.2.3", "UI"));
        o.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
    };
    // In the person name case, "A^B^^=Ming" and "A^B=Ming" differ in trailing empty components
    // alone, which don't count. Other cases differ in the number of elements, in the tag or deep
    // in a nested item, and each of these is enough for 0.
    const std::vector<Case> cases = {
        {"empty objects", [](DICOMDataObject&) {}, [](DICOMDataObject&) {}, 1},
        {"same elements", base, base, 1},
        {"person names compared after normalisation", [](DICOMDataObject& o) { o.Push(Text(0x0010, 0x0010, "A^B^^=Ming", "PN")); },
         [](DICOMDataObject& o) { o.Push(Text(0x0010, 0x0010, "A^B=Ming", "PN")); }, 1},
        {"one more element", base,
         [&](DICOMDataObject& o) {
             base(o);
             o.Push(Text(0x0020, 0x000D, "1.2", "UI"));
         },
         0},
        {"another value", base,
         [](DICOMDataObject& o) {
             o.Push(Text(0x0008, 0x0016, "1.2.3", "UI"));
             o.Push(Text(0x0010, 0x0010, "DOE^JANE", "PN"));
         },
         0},
        {"the same value under another tag", [](DICOMDataObject& o) { o.Push(Text(0x0010, 0x0010, "X", "LO")); },
         [](DICOMDataObject& o) { o.Push(Text(0x0010, 0x0020, "X", "LO")); }, 0},
        {"nested items equal",
         [](DICOMDataObject& o) { o.AddReferenceSequence(0x0008, 0x1140, "1.2", "3.4"); },
         [](DICOMDataObject& o) { o.AddReferenceSequence(0x0008, 0x1140, "1.2", "3.4"); }, 1},
        {"nested items differ",
         [](DICOMDataObject& o) { o.AddReferenceSequence(0x0008, 0x1140, "1.2", "3.4"); },
         [](DICOMDataObject& o) { o.AddReferenceSequence(0x0008, 0x1140, "1.2", "3.5"); }, 0},
        {"meta group elements of different lengths",
         [](DICOMDataObject& o) { o.Push(Text(0x0002, 0x0010, "1.2.840.10008.1.2", "UI")); },
         [](DICOMDataObject& o) { o.Push(Text(0x0002, 0x0010, "1.2.840.10008.1.2.1", "UI")); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject a, b;
        c.fillA(a);
        c.fillB(b);
        EXPECT_EQ(a.ValueEquals(b), c.equal);
        // The comparison has to give the same answer from both sides. With one more element in b,
        // a check that walked just the elements of a would find them all and report equal.
        EXPECT_EQ(b.ValueEquals(a), c.equal);
        EXPECT_EQ(a.ValueEquals(a), 1);
    }
}

TEST_F(DICOMObjectTest, ResetKeepsByteOrderAndDictionaryButDropsRegistrations) {
    DICOMDataObject object(TCEndian::BigEndian);
    object.Push("QUORIN0", "QUORINDemoFileVersion", Bytes(0, 0, {0, 2}));
    InstanceSpecificDataDictionary* dictionary = &object.GetDataDictionary();
    // The iterator is made now so that Reset() has one to deal with.
    DICOMObjectIterator* iterator = &object.GetIterator(ExplicitAllGroups);
    (void)iterator;
    EXPECT_EQ(object.Reset(), 1);
    EXPECT_EQ(object.Entries(), 0u);
    EXPECT_EQ(object.IsEmpty(), 1);
    EXPECT_EQ(object.GetEndian(), TCEndian::BigEndian);
    EXPECT_EQ(&object.GetDataDictionary(), dictionary);
    // The dictionary object is the same one as before, but its record of the private block is
    // gone. If it stayed, later pushes could use a block whose creator element no longer exists.
    EXPECT_EQ(dictionary->FindPrivateAllocation("QUORIN0", 0x0023), nullptr);
    // A new iterator is made after the reset.
    EXPECT_EQ(object.GetIterator(ExplicitAllGroups).First(), nullptr);
}

TEST_F(DICOMObjectTest, DataDictionaryOwnership) {
    // Declared outside the inner scope so that it outlives the object that borrows it.
    InstanceSpecificDataDictionary borrowed;
    {
        DICOMDataObject object;
        object.SetDataDictionary(borrowed); // borrowed: must survive the object
        object.Push(Text(0x0029, 0x0010, "ACME", "LO"));
        EXPECT_NE(borrowed.FindPrivateAllocation("ACME", 0x0029), nullptr);
        // The cast to const picks the overload that copies. The non-const reference above borrows,
        // and the pointer below hands over ownership, so the form of the argument decides who
        // deletes the dictionary.
        object.SetDataDictionary(static_cast<const InstanceSpecificDataDictionary&>(borrowed)); // a copy
        EXPECT_NE(&object.GetDataDictionary(), &borrowed);
        EXPECT_NE(object.GetDataDictionary().FindPrivateAllocation("ACME", 0x0029), nullptr);
        object.SetDataDictionary(new InstanceSpecificDataDictionary()); // taken over
        // The new dictionary starts without registrations, even though the creator element was
        // pushed earlier.
        EXPECT_EQ(object.GetDataDictionary().FindPrivateAllocation("ACME", 0x0029), nullptr);
    }
    // The object is gone by now, and the borrowed dictionary still has the registration made
    // through it.
    EXPECT_NE(borrowed.FindPrivateAllocation("ACME", 0x0029), nullptr);
}

TEST_F(DICOMObjectTest, ListGroupsInRange) {
    DICOMDataObject object;
    for (unsigned short group : {0x0008, 0x0009, 0x0010, 0x0020})
        object.Push(Text(group, 0x1000, "x", "LO"));
    RWTValOrderedVector<RWInteger> groups;
    // Both ends of the range are included. With true the odd group 0009 is left out, and with
    // false it is listed.
    object.ListGroupsInRange(groups, 0x0008, 0x0010, true);
    ASSERT_EQ(groups.entries(), 2u);
    EXPECT_EQ(static_cast<int>(groups[0]), 0x0008);
    EXPECT_EQ(static_cast<int>(groups[1]), 0x0010);
    object.ListGroupsInRange(groups, 0x0000, 0xFFFF, false);
    // The result is 4 and not 2 + 4 = 6, so the list is cleared before it is filled.
    EXPECT_EQ(groups.entries(), 4u);
}

// Stands for an element whose value is still in an input stream.
class BufferedElement : public VR {
public:
    BufferedElement(unsigned short group, unsigned short element, bool readable)
        : VR(group, element), itsReadable(readable) {
        // Counts the live instances, so a test can tell whether accepted and refused elements were
        // both deleted.
        ++itsLive;
    }
    ~BufferedElement() override { --itsLive; }
    int IsStreamBuffered() const override { return 1; }
    // Decides whether ReadBuffered() gives a value or throws.
    bool itsReadable;
    static int itsLive;
};
int BufferedElement::itsLive = 0;

// Stands in as resolver: it returns a new element with the same tag and a value in memory, or
// throws as if the stream had ended. It does not delete the element it is given, so that is left
// to the push. The cast holds because the elements pushed with this resolver that report being
// buffered are of this class.
VR* ReadBuffered(VR& element) {
    BufferedElement& buffered = static_cast<BufferedElement&>(element);
    if (!buffered.itsReadable)
        throw StreamIOException("BufferedElement: stream ended", TCEndOfFile, 0);
    return Bytes(element.GetGroup(), element.GetElement(), {1, 2, 3, 4}, "OB");
}

// The resolver is static and shared by the whole process. Each test starts without one, whatever
// was installed before.
class StreamBufferedPushTest : public DICOMObjectTest {
protected:
    // The resolver the process installed is put back for the tests that follow in this process.
    void SetUp() override {
        itsInstalled = DICOMObject::GetStreamBufferedResolver();
        DICOMObject::SetStreamBufferedResolver(nullptr);
    }
    void TearDown() override { DICOMObject::SetStreamBufferedResolver(itsInstalled); }

private:
    DICOMObject::StreamBufferedResolver itsInstalled = nullptr;
};

TEST_F(StreamBufferedPushTest, PushReadsTheValueOrRefusesQuietly) {
    DICOMDataObject object;
    // Without a reader for such elements they are refused.
    EXPECT_EQ(object.Push(new BufferedElement(0x7FE0, 0x0010, true)), 0);
    DICOMObject::SetStreamBufferedResolver(&ReadBuffered);
    EXPECT_EQ(object.Push(new BufferedElement(0x7FE0, 0x0010, true)), 1);
    EXPECT_EQ(ValueOf(object.GetVR(0x7FE0, 0x0010)), (std::vector<unsigned char>{1, 2, 3, 4}));
    // The resolver throws for this element. Push() catches that and gives 0, so a caller sees a
    // failed read as an ordinary refusal.
    EXPECT_EQ(object.Push(new BufferedElement(0x0009, 0x1001, false)), 0);
    EXPECT_EQ(object.HasAttribute(0x0009, 0x1001), 0);
    // Three elements were pushed: one without a resolver, one read and one that failed. Each was
    // deleted, whichever way the push went.
    EXPECT_EQ(BufferedElement::itsLive, 0);
}

TEST_F(StreamBufferedPushTest, PushReadingLetsTheStreamFailurePass) {
    DICOMObject::SetStreamBufferedResolver(&ReadBuffered);
    DICOMDataObject object;
    EXPECT_EQ(object.PushReading(new BufferedElement(0x7FE0, 0x0010, true)), 1);
    try {
        // The same failing element as with Push(), but here the exception has to reach the caller,
        // who can then tell a broken stream from a refused element.
        object.PushReading(new BufferedElement(0x0009, 0x1001, false));
        ADD_FAILURE() << "the stream failure did not pass";
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCEndOfFile);
    }
    // The element is deleted even when the exception passes through, so the caller must not delete
    // it in the handler.
    EXPECT_EQ(BufferedElement::itsLive, 0);
    EXPECT_EQ(object.Entries(), 1u);
    // Other refusals behave as Push.
    EXPECT_EQ(object.PushReading(Bytes(0x0008, 0x0000, {0, 0, 0, 0}, "UL")), 1);
    EXPECT_EQ(object.Entries(), 1u);
}

TEST_F(StreamBufferedPushTest, AReadWithoutAnElementIsAFailureWhileReading) {
    // A resolver may also report failure by returning null instead of throwing.
    DICOMObject::SetStreamBufferedResolver([](VR&) -> VR* { return nullptr; });
    DICOMDataObject object;
    EXPECT_EQ(object.Push(new BufferedElement(0x7FE0, 0x0010, true)), 0);
    try {
        // PushReading() turns the null into an exception of its own, with the end-of-file code and
        // the tag in the message. Push() gave a plain 0 for the same element.
        object.PushReading(new BufferedElement(0x7FE0, 0x0010, true));
        ADD_FAILURE() << "no failure";
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCEndOfFile);
        EXPECT_EQ(std::string(e.GetMessageA().data()),
                  "DICOMObject::PushReading(VR*): unable to read the value of element (7fe0, 0010)");
    }
    EXPECT_EQ(BufferedElement::itsLive, 0);
}

TEST_F(DICOMObjectTest, ComparingTheSamePairFromTwoThreads) {
    DICOMDataObject a, b;
    // 64 elements per object make each comparison long enough for the two threads to overlap.
    for (unsigned short e = 0x1000; e < 0x1040; ++e) {
        a.Push(Text(0x0010, e, "SAME", "LO"));
        b.Push(Text(0x0010, e, "SAME", "LO"));
    }
    std::atomic<int> equal{0};
    // The two threads name the objects in opposite order. If each call locked its own object first
    // and then the other, they could wait for each other forever, and the test would hang instead
    // of failing.
    std::thread one([&] {
        for (int i = 0; i < 300; ++i)
            equal += a.ValueEquals(b);
    });
    std::thread other([&] {
        for (int i = 0; i < 300; ++i)
            equal += b.ValueEquals(a);
    });
    one.join();
    other.join();
    // Two threads with 300 comparisons each, and each one has to give 1.
    EXPECT_EQ(equal.load(), 600);
}

TEST_F(DICOMObjectTest, ThreadsShareOneObject) {
    DICOMDataObject object;
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&object, &found, t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread has an even group of its own, 1000, 1002, 1004 or 1006, so no push
                // replaces an element of another thread and none needs a private creator.
                unsigned short group = static_cast<unsigned short>(0x1000 + 2 * t);
                object.Push(Text(group, static_cast<unsigned short>(0x1000 + i), "VALUE", "LO"));
                RWCString value;
                found += object.GetString(group, static_cast<unsigned short>(0x1000 + i), value);
                if (i % 50 == 0) {
                    // The copy is taken while the other threads go on pushing, so the source must
                    // hold still while it is read.
                    DICOMDataObject copy(object);
                    // This thread has pushed i + 1 elements by now and the others may have added
                    // more, so just a lower bound can be checked.
                    EXPECT_GE(copy.Entries(), static_cast<unsigned>(i));
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads with 500 elements each make 2000. A lower count here means that a thread could not
    // read back what it had just pushed.
    EXPECT_EQ(found.load(), 2000);
    EXPECT_EQ(object.Entries(), 2000u);
}

} // namespace
