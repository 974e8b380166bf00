// The kinds of attribute values every generated container reads, writes and prints through the runtime:
// single text, multi-valued text, embedded sequences, the empty elements of attributes written when
// absent, and the printed forms.
#include <gtest/gtest.h>

#include "modulon/codes/BreedRegistryCodeSequenceItem.h"
#include "modulon/codes/HL7StructuredDocumentReferenceSequenceItem.h"
#include "modulon/framework/ContainerIO.h"
#include "modulon/framework/ContainerPresence.h"
#include "modulon/framework/ContainerPrinter.h"
#include "modulon/framework/ContainerUtils.h"
#include "modulon/framework/Sequence.h"
#include "modulon/patient/BreedRegistrationSequenceItem.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The dictionary is loaded once, before the first test of the suite. The tests pass only tags to
// the write calls and expect types such as LO, UI or IS back, so they depend on it.
class ContainerKindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Copies by length rather than up to a NUL, so a stray NUL left in a value would show up in the
// comparison.
std::vector<std::string> Entries(const RWTValOrderedVector<RWCString>& values) {
    std::vector<std::string> out;
    for (const RWCString& value : values)
        out.emplace_back(value.data(), value.length());
    return out;
}

// The argument 64 is room to start with, not a number of entries: the vector begins empty and
// holds just what is appended.
RWTValOrderedVector<RWCString> Vector(const std::vector<std::string>& entries) {
    RWTValOrderedVector<RWCString> out(64);
    for (const std::string& entry : entries)
        out.append(RWCString(entry.data(), entry.size()));
    return out;
}

TEST_F(ContainerKindTest, SingleTextReads) {
    struct Case {
        const char* name;
        const char* raw;  // null: no element
        size_t length;
        bool present;
        std::string value;
    };
    // The length stands beside the bytes because a literal with NULs cannot tell its own:
    // "1.2\0\0\0" is 6 bytes long, but a C string ends after 3. An empty literal makes an element
    // of length 0, and a null pointer makes no element.
    const Case cases[] = {
        {"trailing blanks dropped", "CODE  ", 6, true, "CODE"},
        {"trailing NULs dropped", "1.2\0\0\0", 6, true, "1.2"},
        {"blanks and NULs mixed at the end", "AB \0", 4, true, "AB"},
        {"leading blanks and backslashes kept", "  A\\B ", 6, true, "  A\\B"},
        {"zero length is present and empty", "", 0, true, ""},
        {"no element", nullptr, 0, false, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject dataSet;
        if (c.raw)
            PutRaw(dataSet, 0x0008, 0x0104, std::string(c.raw, c.length));
        // No case stores the text "before", so finding it afterwards proves that the value was not
        // touched, as opposed to emptied.
        RWCString value("before");
        // Three flags for one attribute: the read gets the last one, and the check on the first
        // two shows that it leaves its neighbours alone.
        ContainerPresence<3> presence;
        ContainerIO::readText(dataSet, 0x0008, 0x0104, value, presence.bit(2));
        EXPECT_EQ(c.present, presence.test(2) == 1);
        EXPECT_FALSE(presence.test(0) || presence.test(1));
        EXPECT_EQ(c.value, std::string(value.data(), value.length()));
    }

    // An element that claims a length but holds no value is absent.
    DICOMDataObject dataSet;
    // Length 8 with a null value pointer: the header promises bytes that are not there. The read
    // must go by the value and leave the flag clear.
    dataSet.ReplaceVR(new VR(0x0008, 0x0104, 8, 0, dataSet.GetEndian()));
    RWCString value;
    ContainerPresence<1> presence;
    ContainerIO::readText(dataSet, 0x0008, 0x0104, value, presence.bit(0));
    EXPECT_EQ(0, presence.test(0));
}

TEST_F(ContainerKindTest, SingleTextWrites) {
    struct Case {
        const char* name;
        unsigned short element;
        std::string value;
        std::string written;
        const char* type;
    };
    // The pad depends on the type of the tag: "ABC" as LO becomes "ABC " with a blank, while the
    // five bytes of "1.2.3" as UI become six with a NUL. That expected string is built with an
    // explicit length, since a plain literal would stop at its NUL.
    const Case cases[] = {
        {"even length unchanged", 0x0100, "AB", "AB", "SH"},
        {"odd length padded with a blank", 0x0104, "ABC", "ABC ", "LO"},
        {"odd UID padded with a NUL", 0x010D, "1.2.3", std::string("1.2.3\0", 6), "UI"},
        {"empty text written with length 0", 0x0104, "", "", "LO"},
        {"bytes written as they are", 0x0104, " \\x\"\n", " \\x\"\n ", "LO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject target;
        // The last two arguments are the presence flag and whether the attribute is written when
        // absent. Here the value is present, so the second one does not matter.
        ContainerIO::writeText(target, MVRFactory<VR>(target), 0x0008, c.element,
                               RWCString(c.value.data(), c.value.size()), true, false);
        ASSERT_NE(nullptr, target.GetVR(0x0008, c.element));
        EXPECT_EQ(c.written, ValueText(target, 0x0008, c.element));
        EXPECT_EQ(c.written.size(), target.GetVR(0x0008, c.element)->GetLength());
        EXPECT_EQ(c.type, TypeOf(target, 0x0008, c.element));
    }

    // One target takes the three writes below in turn. Both elements exist beforehand, which tells
    // "left alone" from "replaced by an empty one".
    DICOMDataObject target;
    PutText(target, 0x0008, 0x0104, "KEPT");
    PutText(target, 0x0012, 0x0021, "OLD NAME");
    const MVRFactory<VR> factory(target);
    ContainerIO::writeText(target, factory, 0x0008, 0x0104, "NEW", false, false);
    EXPECT_EQ("KEPT", ValueText(target, 0x0008, 0x0104)) << "a clear flag leaves an existing element";
    // "NEW" is passed but must not appear: with a clear flag the value is ignored, and only the
    // second setting decides that an empty element is written.
    ContainerIO::writeText(target, factory, 0x0012, 0x0021, "NEW", false, true);
    ASSERT_NE(nullptr, target.GetVR(0x0012, 0x0021)) << "an attribute written when absent replaces it, empty";
    EXPECT_EQ(0u, target.GetVR(0x0012, 0x0021)->GetLength());
    EXPECT_EQ("LO", TypeOf(target, 0x0012, 0x0021));
    ContainerIO::writeText(target, factory, 0x0009, 0x1001, "", false, true);
    EXPECT_EQ("UN", TypeOf(target, 0x0009, 0x1001)) << "a tag no dictionary knows is written UN";
}

TEST_F(ContainerKindTest, MultiValuedTextReadsAndWrites) {
    // A value with k backslashes gives k + 1 entries, so a trailing empty value survives a round trip;
    // an empty value gives none.
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> entries;
        std::string written;
    };
    // Trailing blanks are dropped from the end of the whole value, not from each entry: " A \B "
    // keeps the blank after A but loses the one after B. The lone backslash is stored with a pad,
    // which goes first, and the backslash left then separates two empty entries.
    const Case cases[] = {
        {"two values", "A\\B ", {"A", "B"}, "A\\B "},
        {"two backslashes: an empty value between", "A\\\\B", {"A", "", "B"}, "A\\\\B"},
        {"a trailing backslash: an empty last value", "A\\", {"A", ""}, "A\\"},
        {"a lone backslash: two empty values", "\\ ", {"", ""}, "\\ "},
        {"an empty value: no entry", "", {}, ""},
        {"blanks inside and in front stay", " A \\B ", {" A ", "B"}, " A \\B "},
        {"three one-character values: five bytes and a pad", "A\\B\\C ", {"A", "B", "C"}, "A\\B\\C "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0040, 0x1103, c.stored);
        RWTValOrderedVector<RWCString> values(64);
        ContainerPresence<1> presence;
        ContainerIO::readTexts(source, 0x0040, 0x1103, values, presence.bit(0));
        EXPECT_EQ(1, presence.test(0));
        EXPECT_EQ(c.entries, Entries(values));

        DICOMDataObject target;
        // Writes the very entries just read, so the expected bytes cover the whole round trip, pad
        // included.
        ContainerIO::writeTexts(target, MVRFactory<VR>(target), 0x0040, 0x1103, values, true, false);
        EXPECT_EQ(c.written, ValueText(target, 0x0040, 0x1103));
        EXPECT_EQ("LO", TypeOf(target, 0x0040, 0x1103));
    }

    DICOMDataObject nothing;
    RWTValOrderedVector<RWCString> values(64);
    ContainerPresence<1> presence;
    ContainerIO::readTexts(nothing, 0x0040, 0x1103, values, presence.bit(0));
    EXPECT_EQ(0, presence.test(0));

    // Entries given to a setter are written as they are.
    DICOMDataObject target;
    // Two empty entries are joined to a single backslash, one byte, and a blank makes the length
    // even. The next write replaces this element with "AB\C", four bytes that need no pad.
    ContainerIO::writeTexts(target, MVRFactory<VR>(target), 0x0040, 0x1103, Vector({"", ""}), true, false);
    EXPECT_EQ("\\ ", ValueText(target, 0x0040, 0x1103));
    ContainerIO::writeTexts(target, MVRFactory<VR>(target), 0x0040, 0x1103, Vector({"AB", "C"}), true, false);
    EXPECT_EQ("AB\\C", ValueText(target, 0x0040, 0x1103));
    ContainerIO::writeTexts(target, MVRFactory<VR>(target), 0x0040, 0x1103, Vector({"X"}), false, false);
    EXPECT_EQ("AB\\C", ValueText(target, 0x0040, 0x1103)) << "a clear flag leaves an existing element";
}

TEST_F(ContainerKindTest, HundredThousandValuesRoundTripWithoutGrowing) {
    const unsigned count = 100000;
    std::string text;
    // Five digits and a separator for each value. The text comes to 100000 * 5 + 99999 = 599999
    // bytes, an odd length, so one blank is added below and the reserved 600000 bytes are just
    // enough.
    text.reserve(count * 6);
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += '\\';
        // Stays within 10000 to 99999, so each value has five digits. The numbers start over at i
        // = 90000, and the last one, i = 99999, is 10000 + 9999 = 19999.
        text += std::to_string(10000 + i % 90000);
    }
    if (text.size() % 2)
        text += ' ';
    DICOMDataObject source;
    PutRaw(source, 0x0040, 0x1103, text);

    RWTValOrderedVector<RWCString> values(64);
    ContainerPresence<1> presence;
    ContainerIO::readTexts(source, 0x0040, 0x1103, values, presence.bit(0));
    ASSERT_EQ(count, values.entries());
    // The vector starts with room for 64. Growing by doubling would end at 131072, so a capacity
    // of exactly the count shows that the values were counted before they were stored.
    EXPECT_EQ(count, values.capacity()) << "room for every value is made once, before the first";
    EXPECT_EQ("10000", std::string(values[0].data()));
    EXPECT_EQ(std::to_string(10000 + (count - 1) % 90000), std::string(values[count - 1].data()));

    DICOMDataObject target;
    ContainerIO::writeTexts(target, MVRFactory<VR>(target), 0x0040, 0x1103, values, true, false);
    EXPECT_EQ(text, ValueText(target, 0x0040, 0x1103));

    RWCString printed = ContainerPrinter(0).texts("itsPersonTelephoneNumbersElement", values, true).str();
    // The last entry is followed directly by the closing brace, without a comma.
    EXPECT_NE(std::string::npos, std::string(printed.data()).find("[99999] = \"" + std::to_string(10000 + 99999 % 90000) +
                                                                   "\"\n}"));
}

TEST_F(ContainerKindTest, SequenceWritesAndPrints) {
    BreedRegistrationSequenceItem item;
    // A reference into the item, so items added through it later are part of what the item saves
    // and prints.
    Sequence<BreedRegistryCodeSequenceItem>& registry = item.getBreedRegistryCodeSequenceElement();

    // A present sequence without items is written as an empty sequence element.
    item.setBreedRegistryCodeSequenceElementPresent(1);
    DICOMDataObject target;
    // The flag alone is set and no item was added, which separates "present but empty" from
    // "absent".
    item.save(target);
    ASSERT_NE(nullptr, target.GetVR(0x0010, 0x2296));
    EXPECT_EQ("SQ", TypeOf(target, 0x0010, 0x2296));
    EXPECT_EQ(0u, target.GetVR(0x0010, 0x2296)->GetAsSequenceVR()->Entries());
    EXPECT_EQ(nullptr, target.GetVR(0x0010, 0x2295)) << "an absent text is not written";

    // Empty items are left out of the element, but printed and numbered.
    registry.addItem(new BreedRegistryCodeSequenceItem);
    auto* coded = new BreedRegistryCodeSequenceItem;
    coded->setCodeValueElement("109200");
    registry.addItem(coded);
    DICOMDataObject again;
    item.save(again);
    const SequenceVR* written = again.GetVR(0x0010, 0x2296)->GetAsSequenceVR();
    // Positions differ between the two outputs: the coded item is Item 1 in the print, but stands
    // at index 0 of the written element, because the empty item before it is left out.
    ASSERT_EQ(1u, written->Entries());
    EXPECT_EQ("109200", ValueText(*written->GetSequenceArray()->at(0), 0x0008, 0x0100));
    const std::string printed = item.toString(0).data();
    EXPECT_NE(std::string::npos, printed.find("  Item 0:\n  {\n    itsCodeValueElement = <not present>"));
    EXPECT_NE(std::string::npos, printed.find("  Item 1:\n  {\n    itsCodeValueElement = \"109200\""));

    // An absent sequence writes nothing, unless it is written always: then without items.
    item.setBreedRegistryCodeSequenceElementPresent(0);
    // The two items are still in the sequence; only the flag was cleared. Both checks below
    // therefore show that the flag, not the items held, decides what is written.
    DICOMDataObject none;
    item.save(none);
    EXPECT_EQ(nullptr, none.GetVR(0x0010, 0x2296));
    DICOMDataObject always;
    registry.writeTo(always, MVRFactory<VR>(always), 0x0010, 0x2296, true);
    ASSERT_NE(nullptr, always.GetVR(0x0010, 0x2296));
    EXPECT_EQ(0u, always.GetVR(0x0010, 0x2296)->GetAsSequenceVR()->Entries());
}

// A sequence with an image index: readIndexedFrom sizes the index for the images the items reference.
class IndexedDouble : public Sequence<HL7StructuredDocumentReferenceSequenceItem> {
public:
    using Sequence<HL7StructuredDocumentReferenceSequenceItem>::resize;
    // Declaring this overload would hide the one-argument resize of the base class, which the
    // using declaration above brings back. The call is passed on and its arguments are noted, so
    // the test can see both how often and with which sizes it was made.
    void resize(unsigned n, unsigned indexSize) {
        resize(n);
        sizes.push_back({n, indexSize});
    }
    RWCString toString(int indent) const override { return itemsToString(indent); }
    std::vector<std::pair<unsigned, unsigned>> sizes;
};

// Without frames the item refers to the image as a whole and counts once in the index; with
// "1\2\3" it counts three times.
DICOMDataObject* ImageItem(const char* uid, const char* frames = nullptr) {
    auto* image = new DICOMDataObject;
    PutText(*image, 0x0008, 0x1155, uid);
    if (frames)
        PutText(*image, 0x0008, 0x1160, frames);
    return image;
}

TEST_F(ContainerKindTest, IndexedSequencesSizeTheirIndexWhenRead) {
    DICOMDataObject dataSet;
    auto* first = new DICOMDataObject;
    PutSequence(*first, 0x0008, 0x1140, {ImageItem("1.2.1")});
    auto* second = new DICOMDataObject;
    PutSequence(*second, 0x0008, 0x1140, {ImageItem("1.2.2", "1\\2\\3"), ImageItem("1.2.3")});
    PutSequence(dataSet, 0x0008, 0x1115, {first, second, new DICOMDataObject});

    IndexedDouble indexed;
    // The first item references one image, the second an image with three frames and one more
    // whole image, and the third nothing: 1 + 3 + 1 + 0 = 5 index entries for 3 items.
    IndexedDouble::readIndexedFrom(indexed, dataSet, 0x0008, 0x1115);
    ASSERT_EQ(1u, indexed.sizes.size());
    EXPECT_EQ(3u, indexed.sizes[0].first);
    EXPECT_EQ(5u, indexed.sizes[0].second) << "one image, three frames, one image";
    EXPECT_EQ(3u, indexed.length());
    EXPECT_EQ(1, indexed.isPresent());
}

TEST_F(ContainerKindTest, IntegerStringReadsTheFirstValueAndWritesItAsPercentD) {
    struct Case {
        const char* name;
        std::string raw;  // the value bytes as they stand, of odd length too
        const char* type;
        bool present;
        int value;
    };
    // An unreadable value clears the number to 0 and leaves the flag clear. The length is checked
    // before the digits: " 12\5" is five bytes and is refused, though its first value would read
    // as 12. Untyped and UN elements are still read as text, but a binary type is not, even when
    // its bytes happen to be digits.
    const Case cases[] = {
        {"the first of two values", " 12\\56", "IS", true, 12},
        {"the same without its last digit: odd length", " 12\\5", "IS", false, 0},
        {"a sign alone", "+ ", "IS", false, 0},
        {"blanks only", "    ", "IS", false, 0},
        {"a letter after the digits", "12a ", "IS", false, 0},
        {"one above the largest int", "2147483648", "IS", false, 0},
        {"one below the smallest int", "-2147483649 ", "IS", false, 0},
        {"the smallest int", "-2147483648 ", "IS", true, INT_MIN},
        {"beyond 32 bits", "3000000000", "IS", false, 0},
        {"zero length", "", "IS", false, 0},
        {"untyped, as an implicit file without dictionary gives it", "42", nullptr, true, 42},
        {"unknown to the dictionary", "42", "UN", true, 42},
        {"digits held as binary", "42", "US", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject dataSet;
        PutRaw(dataSet, 0x0020, 0x0011, c.raw, c.type);
        // 99 is no expected result, so a value set to 0 can be told from one left as it was. An
        // element that cannot be read gives 0, while a missing element, tested after the loop,
        // keeps 99.
        int value = 99;
        ContainerPresence<2> presence;
        ContainerIO::readIS(dataSet, 0x0020, 0x0011, value, presence.bit(1));
        EXPECT_EQ(c.present, presence.test(1) == 1);
        EXPECT_EQ(0, presence.test(0));
        EXPECT_EQ(c.value, value);
    }
    // No element: the value and the flag stay as they were.
    DICOMDataObject none;
    int value = 99;
    ContainerPresence<1> presence;
    ContainerIO::readIS(none, 0x0020, 0x0011, value, presence.bit(0));
    EXPECT_EQ(99, value);
    EXPECT_EQ(0, presence.test(0));

    struct Written {
        int value;
        bool present;
        bool always;
        const char* bytes;  // null: nothing written
    };
    // INT_MIN takes eleven characters with its sign and gets a blank as the twelfth. The two
    // absent cases carry a 5 that must never show: written when absent, the element is empty, and
    // otherwise there is none.
    const Written writes[] = {
        {-7, true, false, "-7"},   {123, true, false, "123 "}, {INT_MIN, true, false, "-2147483648 "},
        {0, true, false, "0 "},    {5, false, true, ""},       {5, false, false, nullptr},
    };
    for (const Written& w : writes) {
        SCOPED_TRACE(w.value);
        DICOMDataObject target;
        ContainerIO::writeIS(target, MVRFactory<VR>(target), 0x0020, 0x0011, w.value, w.present, w.always);
        // Nothing written is told apart from an empty string, which stands for an element of
        // length 0.
        if (!w.bytes) {
            EXPECT_EQ(nullptr, target.GetVR(0x0020, 0x0011));
            continue;
        }
        ASSERT_NE(nullptr, target.GetVR(0x0020, 0x0011));
        EXPECT_EQ(w.bytes, ValueText(target, 0x0020, 0x0011));
        EXPECT_EQ("IS", TypeOf(target, 0x0020, 0x0011));
    }
    EXPECT_EQ("itsSeriesNumberElement = -7", std::string(ContainerPrinter(0).number("itsSeriesNumberElement", -7, true).str().data()));
}

TEST_F(ContainerKindTest, ByteListsPrintPrintableAsciiAndEscapeTheRest) {
    // One byte for each rule: printable characters stay, the backslash and the quote too, and a
    // NUL prints as nothing, leaving an empty place between commas. The others become three octal
    // digits, such as 0x1B = 27 = 3 * 8 + 3, printed as \033, and 0xE9 as \351.
    const unsigned char bytes[] = {'A', 0, 0x1B, 0xE9, '\\', '"', 0x7F, '\n', ' '};
    const RWCString printed = ContainerPrinter(0).numbers("itsCertificateElement", bytes, 9, true).str();
    EXPECT_EQ("itsCertificateElement = \n{\n  A, , \\033, \\351, \\, \", \\177, \\012,  \n}", std::string(printed.data()));
}

TEST_F(ContainerKindTest, DecimalStringsAreNumbersOnly) {
    struct Case {
        const char* text;
        int accepted;
    };
    // The refused texts are ones the C library's strtod takes as numbers: nan, infinity in its
    // spellings, and hexadecimal. "1e5\x " is accepted because only the first value is parsed, and
    // what follows the backslash is not looked at.
    const Case cases[] = {{"1.5 ", 1},  {"-3E2", 1}, {" +7.", 1},   {"nan ", 0}, {"inf ", 0},
                          {"-inf", 0}, {"0x10", 0}, {"1e5\\x ", 1}, {"INFINITY", 0}, {"0X1P", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, so the 0 expected after a refusal proves that the output was reset and not
        // merely left alone.
        double value = -1;
        EXPECT_EQ(c.accepted, ContainerUtils::parseDS(c.text, static_cast<unsigned>(std::strlen(c.text)), value));
        if (!c.accepted) {
            EXPECT_EQ(0.0, value);
        }
    }
    double* values = nullptr;
    // The count starts at 7 to show that a failure resets it. One bad value refuses the whole
    // list: the 1 in front of "nan" is not handed out, and the array pointer is null.
    unsigned count = 7;
    EXPECT_EQ(0, ContainerUtils::parseDSToArray("1\\nan ", 6, values, count));
    EXPECT_EQ(nullptr, values);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(1, ContainerUtils::parseDSToArray("1\\-2.5e1", 8, values, count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(-25.0, values[1]);
    // The array was allocated for the caller, who has to free it.
    delete[] values;
}

}  // namespace
