/*
 * Checks the order in which DICOMObjectIterator walks an object and the group lengths it puts in
 * front of groups. Each test fills a DICOMDataObject, then mostly turns the walk into strings with
 * Walk() and compares them with a list worked out by hand. The lengths depend on the encoding
 * given to the iterator and on the byte order of the object. An iterator holds its own position
 * and encoding, and First() starts the walk again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

class DICOMObjectIteratorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

// "(gggg,eeee)" per element, with "=length" for produced group lengths.
std::vector<std::string> Walk(DICOMObjectIterator& iterator) {
    std::vector<std::string> seen;
    for (VR* e = iterator.First(); e; e = iterator.Next()) {
        std::string text = TagText(e);
        // The test objects hold no element 0000 of their own, so one met here was produced by the
        // iterator.
        if (e->GetElement() == 0x0000) {
            unsigned int length = 0;
            EXPECT_EQ(e->GetTypeCodeAsString(), "UL");
            EXPECT_EQ(e->GetLength(), 4u);
            // The four bytes are read in the byte order of the host, so this helper suits
            // little-endian objects on a little-endian machine. The big-endian test compares raw
            // bytes instead.
            std::memcpy(&length, e->GetData(), 4);
            text += "=" + std::to_string(length);
        }
        seen.push_back(text);
    }
    return seen;
}

TEST_F(DICOMObjectIteratorTest, GroupLengthsByEncoding) {
    DICOMDataObject object;
    object.Push(Text(0x0002, 0x0010, "1.2.840.10008.1.2", "UI"));          // 17 -> 18 bytes
    object.Push(Text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.2", "UI"));  // 25 -> 26
    object.Push(Text(0x0008, 0x0018, "1.2.3.4", "UI"));                     // 7 -> 8
    object.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));                    // 8
    object.Push(Bytes(0x0010, 0x1010, {'0', '4', '5', 'Y'}, "AS"));
    object.Push(Bytes(0x0029, 0x1001, {1, 2, 3}, "OB"));                    // 3 -> 4, long header
    struct Case {
        GroupLengthEncodingType encoding;
        std::vector<std::string> walk;
    };
    // A header takes 8 bytes, but 12 for OB in explicit encoding. Group 0008 gives 8 + 26 + 8 + 8
    // = 50 either way, while group 0029 gives 12 + 4 = 16 explicit and 8 + 4 = 12 implicit. The
    // length element itself is not counted.
    const Case cases[] = {
        {ExplicitAllGroups,
         {"(0002,0000)=26", "(0002,0010)", "(0008,0000)=50", "(0008,0016)", "(0008,0018)", "(0010,0000)=28",
          "(0010,0010)", "(0010,1010)", "(0029,0000)=16", "(0029,1001)"}},
        {ImplicitAllGroups,
         {"(0002,0000)=26", "(0002,0010)", "(0008,0000)=50", "(0008,0016)", "(0008,0018)", "(0010,0000)=28",
          "(0010,0010)", "(0010,1010)", "(0029,0000)=12", "(0029,1001)"}},
        {ExplicitGroups0To2,
         {"(0002,0000)=26", "(0002,0010)", "(0008,0016)", "(0008,0018)", "(0010,0010)", "(0010,1010)", "(0029,1001)"}},
        {ImplicitGroups0To2,
         {"(0002,0000)=26", "(0002,0010)", "(0008,0016)", "(0008,0018)", "(0010,0010)", "(0010,1010)", "(0029,1001)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.encoding));
        DICOMObjectIterator iterator(object, c.encoding);
        EXPECT_EQ(Walk(iterator), c.walk);
        // A second walk gives the same (First starts again).
        EXPECT_EQ(Walk(iterator), c.walk);
    }
}

TEST_F(DICOMObjectIteratorTest, WalksOfThreeElements) {
    DICOMDataObject object;
    object.Push(Text(0x0008, 0x0016, "1.2", "UI"));
    object.Push(Text(0x0008, 0x0018, "3.4", "UI"));
    object.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
    DICOMObjectIterator all(object, ExplicitAllGroups);
    // "1.2" and "3.4" are padded to 4 bytes, so group 0008 has 2 * (8 + 4) = 24, and group 0010
    // has 8 + 8 = 16.
    EXPECT_EQ(Walk(all), (std::vector<std::string>{"(0008,0000)=24", "(0008,0016)", "(0008,0018)", "(0010,0000)=16",
                                                   "(0010,0010)"}));
    DICOMObjectIterator some(object, ExplicitGroups0To2);
    EXPECT_EQ(Walk(some), (std::vector<std::string>{"(0008,0016)", "(0008,0018)", "(0010,0010)"}));
    // The encoding can change between walks.
    some.SetGroupLengthEncoding(ImplicitAllGroups);
    // Three elements plus a length for each of the two groups.
    EXPECT_EQ(Walk(some).size(), 5u);
    DICOMDataObject empty;
    DICOMObjectIterator none(empty, ExplicitAllGroups);
    EXPECT_EQ(none.First(), nullptr);
}

TEST_F(DICOMObjectIteratorTest, SequencesCountTheirItemsAndDelimiters) {
    DICOMDataObject object;
    object.Push(new SequenceVR(0x0008, 0x1140));
    object.Push(new DICOMDataObject()); // one empty item
    // Sequence header, item header, item delimiter and sequence delimiter take 8 bytes each, 32 in
    // all. Explicit encoding makes the sequence header 12, hence 36.
    EXPECT_EQ(object.GetGroupLength(0x0008, ImplicitAllGroups), 32u);
    EXPECT_EQ(object.GetGroupLength(0x0008, ExplicitAllGroups), 36u);
    object.AddReferenceSequence(0x0008, 0x1115, "1.2", "3.4"); // 20 + 16 + item (12 + 12) explicit
    DICOMObjectIterator iterator(object, ExplicitAllGroups);
    // The new sequence adds 20 + 16 + 24 = 60 to the 36 from before. It comes first in the walk
    // although it was pushed last, as the order is by tag.
    EXPECT_EQ(Walk(iterator), (std::vector<std::string>{"(0008,0000)=96", "(0008,1115)", "(0008,1140)"}));
}

TEST_F(DICOMObjectIteratorTest, BigEndianObjectsGetBigEndianLengths) {
    DICOMDataObject object(TCEndian::BigEndian);
    object.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
    DICOMObjectIterator iterator(object, ExplicitAllGroups);
    VR* length = iterator.First();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(ValueOf(length), (std::vector<unsigned char>{0, 0, 0, 16}));
}

TEST_F(DICOMObjectIteratorTest, TheObjectsOwnIteratorIsShared) {
    DICOMDataObject object;
    object.Push(Text(0x0010, 0x0010, "A", "PN"));
    DICOMObjectIterator& first = object.GetIterator(ExplicitAllGroups);
    DICOMObjectIterator& second = object.GetIterator(ExplicitGroups0To2);
    // The second call changes the encoding of the iterator the first caller still holds, so two
    // walks with different encodings need iterators of their own.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.GetGroupLengthEncoding(), ExplicitGroups0To2);
    EXPECT_EQ(Walk(first), (std::vector<std::string>{"(0010,0010)"}));
}

} // namespace
