/*
 * Builds elements from numbers, strings, UIDs, tags, bytes and sequences through a factory and
 * checks their type codes and stored bytes. The factory takes the type from a dictionary and
 * refuses a value form that does not fit it, so the shipped dictionaries are loaded once for the
 * suite. The tests own the elements made until one is handed to a data object. Counting allocaters
 * show which memory a value comes from and that a refused element gives its memory back. Private
 * elements are made from a creator name with a keyword or an element byte.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

// Counts the blocks given out and not yet returned.
class CountingAllocater : public MemoryAllocater {
public:
    void* Allocate(unsigned int size) override {
        ++itsLive;
        return MemoryAllocater::Allocate(size);
    }
    void Free(void* block) override {
        // Freeing null returns no block, so it must not lower the count.
        if (block)
            --itsLive;
        MemoryAllocater::Free(block);
    }
    // Zero means that each block has come back. The allocater has to outlive the elements that use
    // it, because they return their blocks through it.
    int itsLive = 0;
};

class MVRFactoryTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Without the dictionaries the tags used here
    // would have no types.
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

using Bytes_ = std::vector<unsigned char>;

// A table of value forms with the type and the bytes expected. The bytes are written out for both
// byte orders, so the result does not depend on the machine.
TEST_F(MVRFactoryTest, ValuesAndTypes) {
    MVRFactory<VR> little(TCEndian::LittleEndian);
    MVRFactory<VR> big(TCEndian::BigEndian);
    RWTValOrderedVector<MAttributeTag> tags;
    tags.append(MAttributeTag(0x0010, 0x0010));
    tags.append(MAttributeTag(0x0020, 0x000D));
    // Joined with a backslash these give "A\BC", four characters, which need no padding. The
    // vector named odd gives five and is padded to six.
    RWTValOrderedVector<RWCString> two;
    two.append("A");
    two.append("BC");
    RWTValOrderedVector<RWCString> odd;
    odd.append("A");
    odd.append("BCD");
    RWTValOrderedVector<RWCString> one;
    one.append("DOE^JON");
    RWTValOrderedVector<RWCString> none;
    const unsigned char three[] = {1, 2, 3};
    struct Case {
        const char* name;
        // The elements are made while the table is initialised, so an exception from one row ends
        // the test before the loop starts. The pointer frees the element with the table.
        std::unique_ptr<VR> made;
        const char* type;
        Bytes_ value;
    };
    // Values are padded to an even length. UIDs and bytes get a zero even when a blank is passed
    // as pad. Numbers follow the byte order of the factory: 512 is 0x0200, stored as 00 02 or 02
    // 00, and -2000 is 0xF830, stored as 30 F8 or F8 30. A tag is stored as two 16-bit numbers,
    // group first, not as one 32-bit number. For a tag in no dictionary, integers stay UN, while
    // UIDs, sequences and floats bring their own type.
    Case cases[] = {
        {"a name padded with a space", std::unique_ptr<VR>(little.GetVR(0x0010, 0x0010, RWCString("DOE^JON"), ' ')), "PN",
         {'D', 'O', 'E', '^', 'J', 'O', 'N', ' '}},
        {"a UID text padded with 0", std::unique_ptr<VR>(little.GetVR(0x0008, 0x0018, RWCString("1.2.3"), ' ')), "UI",
         {'1', '.', '2', '.', '3', 0}},
        {"an empty string has no value", std::unique_ptr<VR>(little.GetVR(0x0010, 0x0010, RWCString(), ' ')), "PN", {}},
        {"text and length", std::unique_ptr<VR>(little.GetVR(MAttributeTag(0x0008, 0x0060), RWCString("MG"), ' ')), "CS",
         {'M', 'G'}},
        {"a UID", std::unique_ptr<VR>(little.GetVR(0x0020, 0x000D, UID(RWCString("1.2.34")))), "UI",
         {'1', '.', '2', '.', '3', '4'}},
        {"16 bits little-endian", std::unique_ptr<VR>(little.InternalGetVR(0x0028, 0x0010, static_cast<unsigned short>(512), nullptr)),
         "US", {0x00, 0x02}},
        {"16 bits big-endian", std::unique_ptr<VR>(big.InternalGetVR(0x0028, 0x0010, static_cast<unsigned short>(512), nullptr)),
         "US", {0x02, 0x00}},
        {"32 bits big-endian", std::unique_ptr<VR>(big.GetVR(0x0018, 0x9095, 0x01020304u)), "UL", {1, 2, 3, 4}},
        {"32 bits little-endian", std::unique_ptr<VR>(little.GetVR(0x0018, 0x9095, 0x01020304u)), "UL", {4, 3, 2, 1}},
        {"a tag list", std::unique_ptr<VR>(little.InternalGetVR(0x0000, 0x0901, tags, nullptr)), "AT",
         {0x10, 0x00, 0x10, 0x00, 0x20, 0x00, 0x0D, 0x00}},
        {"a tag list big-endian", std::unique_ptr<VR>(big.InternalGetVR(0x0000, 0x0901, tags, nullptr)), "AT",
         {0x00, 0x10, 0x00, 0x10, 0x00, 0x20, 0x00, 0x0D}},
        {"two strings joined", std::unique_ptr<VR>(little.InternalGetVR(0x0008, 0x0008, two, ' ', nullptr)), "CS",
         {'A', '\\', 'B', 'C'}},
        {"two strings joined and padded", std::unique_ptr<VR>(little.InternalGetVR(0x0008, 0x0008, odd, ' ', nullptr)), "CS",
         {'A', '\\', 'B', 'C', 'D', ' '}},
        {"one string as the string maker", std::unique_ptr<VR>(little.InternalGetVR(0x0010, 0x0010, one, ' ', nullptr)), "PN",
         {'D', 'O', 'E', '^', 'J', 'O', 'N', ' '}},
        {"no string: no value", std::unique_ptr<VR>(little.InternalGetVR(0x0010, 0x0010, none, ' ', nullptr)), "PN", {}},
        {"odd bytes padded with 0 whatever the pad",
         std::unique_ptr<VR>(little.InternalGetVR(0x0002, 0x0001, three, 3, ' ', nullptr)), "OB", {1, 2, 3, 0}},
        {"an empty sequence", std::unique_ptr<VR>(little.GetSequenceVR(0x0008, 0x1140)), "SQ", {}},
        {"a tag no dictionary knows stays UN", std::unique_ptr<VR>(little.GetVR(0x0009, 0x1234, 7u)), "UN", {7, 0, 0, 0}},
        {"a UID for an unknown tag is UI", std::unique_ptr<VR>(little.GetVR(0x0009, 0x1234, UID(RWCString("1.2")))), "UI",
         {'1', '.', '2', 0}},
        {"a sequence for an unknown tag is SQ", std::unique_ptr<VR>(little.GetSequenceVR(0x0009, 0x1234)), "SQ", {}},
        {"signed 16 bits little-endian",
         std::unique_ptr<VR>(little.InternalGetVR(0x0018, 0x9219, static_cast<short>(-2000), nullptr)), "SS", {0x30, 0xF8}},
        {"signed 16 bits big-endian",
         std::unique_ptr<VR>(big.InternalGetVR(0x0018, 0x9219, static_cast<short>(-2000), nullptr)), "SS", {0xF8, 0x30}},
        {"signed 16 bits for an unknown tag stay UN",
         std::unique_ptr<VR>(little.InternalGetVR(0x0009, 0x1234, static_cast<short>(-1), nullptr)), "UN", {0xFF, 0xFF}},
        {"a float little-endian", std::unique_ptr<VR>(little.InternalGetVR(0x0010, 0x9431, 1.5f, nullptr)), "FL",
         {0x00, 0x00, 0xC0, 0x3F}},
        {"a float big-endian", std::unique_ptr<VR>(big.InternalGetVR(0x0010, 0x9431, 1.5f, nullptr)), "FL",
         {0x3F, 0xC0, 0x00, 0x00}},
        {"a float for an unknown tag becomes FL", std::unique_ptr<VR>(little.InternalGetVR(0x0009, 0x1234, -2.0f, nullptr)),
         "FL", {0x00, 0x00, 0x00, 0xC0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.made, nullptr);
        EXPECT_EQ(c.made->GetTypeCodeAsString(), c.type);
        EXPECT_EQ(ValueOf(c.made.get()), c.value);
        // The length includes the pad byte: "1.2.3" counts as 6.
        EXPECT_EQ(c.made->GetLength(), c.value.size());
    }
    // Index 16 is the row of the empty sequence; a row inserted before it shifts the index.
    EXPECT_NE(cases[16].made->GetAsSequenceVR(), nullptr);
}

// A value form that the dictionary type does not allow throws, and the memory already taken for
// the element is returned.
TEST_F(MVRFactoryTest, TypingErrorsNameTheMakerAndLeaveNothingBehind) {
    CountingAllocater allocater;
    // One allocater serves both ordinary values and pixel data, so a block left behind by either
    // is counted. The last argument turns typing on.
    MVRFactory<VR> factory(TCEndian::LittleEndian, allocater, allocater, 1);
    RWTValOrderedVector<MAttributeTag> tags;
    tags.append(MAttributeTag(0x0010, 0x0010));
    const unsigned char bytes[] = {1, 2};
    struct Case {
        const char* name;
        // A function, not a finished element, so that the exception arises inside the try block of
        // the loop and not while the table is built.
        std::function<VR*()> make;
        std::string message;
    };
    // The message names the making method, the form passed, the dictionary type and the tag. Rows
    // that call GetVR expect the name InternalGetVR, because the public form passes the work on
    // and the check happens there.
    const std::vector<Case> cases = {
        {"16 bits for a name", [&] { return factory.InternalGetVR(0x0010, 0x0010, static_cast<unsigned short>(1), nullptr); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, UINT16): Data type passed (UINT16 is incompatible with "
         "dictionary type PN for element (0010, 0010)"},
        {"32 bits for rows", [&] { return factory.GetVR(0x0028, 0x0010, 512u); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, UINT32): Data type passed (UINT32 is incompatible with "
         "dictionary type US for element (0028, 0010)"},
        {"a string for rows", [&] { return factory.GetVR(0x0028, 0x0010, RWCString("512"), ' '); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const RWCString&, char): Data type passed (string is "
         "incompatible with dictionary type US for element (0028, 0010)"},
        {"a UID for a name", [&] { return factory.GetVR(0x0010, 0x0010, UID(RWCString("1.2"))); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const UID&): Data type passed (UID is incompatible with "
         "dictionary type PN for element (0010, 0010)"},
        {"a sequence for a name", [&] { return factory.GetSequenceVR(0x0010, 0x0010); },
         "MVRFactory<VRType>::InternalGetSequenceVR(UINT16, UINT16, UINT16): Data type passed (sequence is "
         "incompatible with dictionary type PN for element (0010, 0010)"},
        {"tags for a name", [&] { return factory.InternalGetVR(0x0010, 0x0010, tags, nullptr); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, RWTValOrderedVector<MAttributeTag>&): Data type passed "
         "(RWTValOrderedVector<MAttributeTag> is incompatible with dictionary type PN for element (0010, 0010)"},
        {"bytes for a name", [&] { return factory.InternalGetVR(0x0010, 0x0010, bytes, 2, ' ', nullptr); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const unsigned char*, size_t, char): Data type passed "
         "(binary byte, float, or word is incompatible with dictionary type PN for element (0010, 0010)"},
        {"a signed number for rows",
         [&] { return factory.InternalGetVR(0x0028, 0x0010, static_cast<short>(1), nullptr); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, INT16): Data type passed (INT16 is incompatible with "
         "dictionary type US for element (0028, 0010)"},
        {"a float for rows", [&] { return factory.InternalGetVR(0x0028, 0x0010, 1.0f, nullptr); },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, FLOAT): Data type passed (FLOAT is incompatible with "
         "dictionary type US for element (0028, 0010)"},
        {"two strings for rows",
         [&] {
             // Two values are needed: a list with a single string goes the way of a plain string
             // and would give that message instead.
             RWTValOrderedVector<RWCString> values;
             values.append("1");
             values.append("2");
             return factory.InternalGetVR(0x0028, 0x0010, values, ' ', nullptr);
         },
         "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const RWTValOrderedVector<RWCString>&, char): Data type "
         "passed (multi-valued string is incompatible with dictionary type US for element (0028, 0010)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Holds an element that should not exist, so that a failing row frees it.
            std::unique_ptr<VR> leaked(c.make());
            ADD_FAILURE() << "no VRTypingError";
        } catch (const VRTypingError& e) {
            EXPECT_EQ(std::string(e.GetMessageA().data()), c.message);
        }
        // Checked after the exception, when the unfinished element must have given back its block.
        EXPECT_EQ(allocater.itsLive, 0);
    }
}

// The keyword supplies the tag, so the caller need not know group and element.
TEST_F(MVRFactoryTest, SequencesByKeyword) {
    MVRFactory<VR> factory(TCEndian::BigEndian);
    std::unique_ptr<SequenceVR> sequence(factory.GetSequenceVR(RWCString("SourceImageSequence")));
    EXPECT_EQ(sequence->GetGroup(), 0x0008);
    EXPECT_EQ(sequence->GetElement(), 0x2112);
    EXPECT_EQ(sequence->GetTypeCodeAsString(), "SQ");
    EXPECT_EQ(sequence->Entries(), 0u);
    // An unknown keyword and an empty one fail alike, and the message repeats the keyword, leaving
    // empty brackets for the second.
    const char* const refused[] = {"NoSuchSequence", ""};
    for (const char* keyword : refused) {
        try {
            std::unique_ptr<SequenceVR> none(factory.GetSequenceVR(RWCString(keyword)));
            ADD_FAILURE() << "no VRAttributeNotFoundException for " << keyword;
        } catch (const VRAttributeNotFoundException& e) {
            EXPECT_EQ(std::string(e.GetMessageA().data()), std::string("MVRFactory<VRType>::GetSequenceVR(") + keyword + ")");
        }
    }
    // A keyword of another type is refused by the typing.
    EXPECT_THROW(std::unique_ptr<SequenceVR>(factory.GetSequenceVR(RWCString("PatientName"))), VRTypingError);
}

// With typing off no dictionary is asked, so a number under the tag of a name is accepted without
// an exception.
TEST_F(MVRFactoryTest, TypingOffKeepsTheConstructorsType) {
    // The default allocaters are named only to reach the last argument, where 0 turns typing off.
    MVRFactory<VR> factory(TCEndian::LittleEndian, VR::itsDefaultMemoryAllocater, VR::itsDefaultMemoryAllocater, 0);
    std::unique_ptr<VR> number(factory.InternalGetVR(0x0010, 0x0010, static_cast<unsigned short>(1), nullptr));
    std::unique_ptr<VR> uid(factory.GetVR(0x0010, 0x0010, UID(RWCString("1.2"))));
    std::unique_ptr<SequenceVR> sequence(factory.GetSequenceVR(0x0010, 0x0010));
    // A plain number brings no type and keeps the code 0. The UID and the sequence below have
    // types set by their own construction.
    EXPECT_EQ(number->GetTypeCode(), 0);
    EXPECT_EQ(uid->GetTypeCodeAsString(), "UI");
    EXPECT_EQ(sequence->GetTypeCodeAsString(), "SQ");
}

// Two allocaters are passed in order, first for ordinary values and then for pixel data; the tag
// decides which one is used.
TEST_F(MVRFactoryTest, PixelDataUsesThePixelAllocater) {
    CountingAllocater values, pixels;
    MVRFactory<VR> factory(TCEndian::LittleEndian, values, pixels, 1);
    const unsigned char data[] = {1, 2, 3, 4};
    std::unique_ptr<VR> pixel(factory.InternalGetVR(0x7FE0, 0x0010, data, 4, 0, nullptr));
    // The same bytes under a tag that is not pixel data must come from the ordinary allocater.
    std::unique_ptr<VR> other(factory.InternalGetVR(0x0028, 0x1201, data, 4, 0, nullptr));
    EXPECT_EQ(pixels.itsLive, 1);
    EXPECT_EQ(values.itsLive, 1);
    EXPECT_EQ(&pixel->GetMemoryAllocater(), &pixels);
    // Both elements are released by hand so that the counts can be checked before the test ends.
    pixel.reset();
    other.reset();
    EXPECT_EQ(pixels.itsLive + values.itsLive, 0);
}

TEST_F(MVRFactoryTest, PrivateElementsAndAnObjectsDictionary) {
    DICOMDataObject object(TCEndian::BigEndian);
    // Built from a data object, the factory takes over its byte order and uses the very dictionary
    // of the object, not a copy.
    MVRFactory<VR> factory(object);
    EXPECT_EQ(factory.GetEndian(), TCEndian::BigEndian);
    EXPECT_EQ(&factory.GetDataDictionary(), &object.GetDataDictionary());
    // The creator name selects the private dictionary, and the keyword gives the tag and type
    // within it.
    std::unique_ptr<VR> version(factory.GetPrivateVR("QUORIN0", "QUORINDemoFileVersion", 2));
    // The element part is the bare byte from the dictionary, as no block has been reserved for the
    // creator yet.
    EXPECT_EQ(version->GetTag(), 0x00230001u);
    EXPECT_EQ(version->GetTypeCodeAsString(), "US");
    EXPECT_EQ(ValueOf(version.get()), (Bytes_{0, 2}));
    try {
        std::unique_ptr<VR> none(factory.GetPrivateVR("QUORIN0", "NoSuchKeyword", 1));
        ADD_FAILURE() << "no VRAttributeNotFoundException";
    } catch (const VRAttributeNotFoundException& e) {
        EXPECT_EQ(std::string(e.GetMessageA().data()), "MVRFactory<VRType>::GetPrivateVR(QUORIN0, NoSuchKeyword, UINT16)");
    }
    // A private creator element made through the factory is typed by its value.
    std::unique_ptr<VR> creator(factory.GetVR(0x0029, 0x0010, RWCString("ACME"), ' '));
    EXPECT_EQ(creator->GetTypeCodeAsString(), "LO");
}

// Names the element by creator and by its byte within the block. The group and the type come from
// the creator's dictionary.
TEST_F(MVRFactoryTest, PrivateElementsByCreatorAndElementByte) {
    DICOMDataObject object(TCEndian::BigEndian);
    MVRFactory<VR> factory(object);
    std::unique_ptr<VR> type(factory.GetPrivateVR("QUORIN0", 0x46, "SOFT", 4, ' '));
    EXPECT_EQ(type->GetTag(), 0x00230046u);
    EXPECT_EQ(type->GetTypeCodeAsString(), "LO");
    EXPECT_EQ(ValueOf(type.get()), (Bytes_{'S', 'O', 'F', 'T'}));
    // Five characters are padded to six with the blank that was passed.
    std::unique_ptr<VR> odd(factory.GetPrivateVR("QUORIN0", 0x46, "EDGE3", 5, ' '));
    EXPECT_EQ(ValueOf(odd.get()), (Bytes_{'E', 'D', 'G', 'E', '3', ' '}));
    std::unique_ptr<VR> rows(factory.GetPrivateVR("QUORIN0", 0x47, static_cast<unsigned short>(3)));
    EXPECT_EQ(rows->GetTag(), 0x00230047u);
    EXPECT_EQ(rows->GetTypeCodeAsString(), "US");
    EXPECT_EQ(ValueOf(rows.get()), (Bytes_{0, 3}));
    // Without a value the type still comes from the dictionary and the length is 0.
    std::unique_ptr<VR> empty(factory.GetPrivateVR("QUORIN0", 0x49));
    EXPECT_EQ(empty->GetTag(), 0x00230049u);
    EXPECT_EQ(empty->GetTypeCodeAsString(), "FL");
    EXPECT_EQ(empty->GetLength(), 0u);

    // Placed through the object, the element moves into the creator's block.
    EXPECT_EQ(object.ReplaceVR("QUORIN0", rows.release()), 1);
    // Starts at 0, so the 3 below can only have been read from the element. The object owns that
    // element by now, since release gave up the test's hold on it.
    unsigned short back = 0;
    // The creator and the byte 0x47 find the element again, so the caller need not know which
    // block it was moved to.
    EXPECT_EQ(object.GetUINT16("QUORIN0", 0x47, back, 0x0023), 1);
    EXPECT_EQ(back, 3);

    // The element's type must fit the form.
    EXPECT_THROW(std::unique_ptr<VR>(factory.GetPrivateVR("QUORIN0", 0x47, "3", 1, ' ')), VRTypingError);
    // The opposite mismatch: element 46 holds text and gets a number.
    EXPECT_THROW(std::unique_ptr<VR>(factory.GetPrivateVR("QUORIN0", 0x46, static_cast<unsigned short>(3))),
                 VRTypingError);

    // The creator or the element byte is unknown here, so the lookup fails before a type can be
    // compared, with a different exception from the one for a wrong type.
    struct Case {
        const char* name;
        std::function<VR*()> make;
        std::string message;
    };
    // The low byte of 0x147 is 0x47, which does exist. The lookup must refuse the full number
    // instead of cutting it down and finding the wrong element.
    const std::vector<Case> unknown = {
        {"an unknown creator", [&] { return factory.GetPrivateVR("NOBODY", 0x46, "A", 1, ' '); },
         "MVRFactory<VRType>::GetPrivateVR(NOBODY, UINT16, const char*, size_t, char): Private Block: \"NOBODY\", "
         "Element 0046"},
        {"an unknown element byte", [&] { return factory.GetPrivateVR("QUORIN0", 0x45, static_cast<unsigned short>(1)); },
         "MVRFactory<VRType>::GetPrivateVR(QUORIN0, UINT16, UINT16): Private Block: \"QUORIN0\", Element 0045"},
        {"no element byte beyond the block", [&] { return factory.GetPrivateVR("QUORIN0", 0x147); },
         "MVRFactory<VRType>::GetPrivateVR(QUORIN0, UINT16): Private Block: \"QUORIN0\", Element 0147"},
    };
    for (const Case& c : unknown) {
        SCOPED_TRACE(c.name);
        try {
            std::unique_ptr<VR> none(c.make());
            ADD_FAILURE() << "no VRAttributeNotFoundException";
        } catch (const VRAttributeNotFoundException& e) {
            EXPECT_EQ(std::string(e.GetMessageA().data()), c.message);
        }
    }
}

} // namespace
