/*
 * Checks the exact text that the object dumper writes. Capture joins a string stream, a log stream
 * and a dumper, so that a test can dump a whole object, a single element or raw value bytes and
 * compare the result. The tests go from whole objects with nested sequences, through value
 * formatting by type and byte order and the meanings added to element lines, to encapsulated pixel
 * data and the tracer. Names in the output come from the dictionaries, so tests that expect them
 * load these first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/foundation/DICOMObjectDumper.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

using ByteVector = std::vector<unsigned char>;

// The flag is set only after a successful load, so the UID dictionary is read once and a failed
// load is tried again by the next test. The assertion leaves just this helper; the calling test
// goes on.
void LoadDictionaries() {
    LoadShippedDictionaries();
    static bool uids = false;
    if (!uids) {
        ASSERT_TRUE(MUIDDictionary::itsDefaultUIDDictionary.Load(RWCString(QN_SOURCE_DIR "/data/uiddict.txt")));
        uids = true;
    }
}

// The newline at the end of the text does not produce an extra empty line, so the count is that of
// the written lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A dumper writing into a string.
struct Capture {
    // The order of the three members matters: the log is built on the string stream and the dumper
    // on the log, and members are constructed in the order of declaration.
    std::ostringstream out;
    LogStream log{out};
    DICOMObjectDumper dumper{log};

    // An empty type string stands for type code 0, an element of unknown type. The text of the
    // former call is dropped, but the settings of the log stream, such as its precision, stay from
    // one call to the next.
    std::string Print(unsigned int length, const void* data, const char* type, TCEndian::EndianType order = TCEndian::LittleEndian,
                      int textIfPrintable = 1) {
        out.str("");
        dumper.PrintData(length, data, type[0] ? Code(type) : 0, order, textIfPrintable);
        return out.str();
    }
    std::string Print(const ByteVector& bytes, const char* type, TCEndian::EndianType order = TCEndian::LittleEndian,
                      int textIfPrintable = 1) {
        return Print(static_cast<unsigned int>(bytes.size()), bytes.data(), type, order, textIfPrintable);
    }
    // Dumps the element and deletes it.
    std::string Line(VR* element, TCEndian::EndianType order = TCEndian::LittleEndian) {
        // Takes ownership first, so the element is deleted even if the dumper throws.
        std::unique_ptr<VR> owned(element);
        out.str("");
        dumper.DumpVR(*element, order, gDefaultInstanceSpecificDataDictionary);
        return out.str();
    }
};

// Counts up from the first byte and keeps the low 8 bits: Repeat(25, 0x80) runs from 0x80 to 0x98.
ByteVector Repeat(size_t n, unsigned char first, int step = 1) {
    ByteVector v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(first + step * static_cast<int>(i));
    return v;
}

// Writes each value low byte first and drops everything above 16 bits: 300 is 0x012C and becomes
// 0x2C 0x01, and 0xFFFF serves as -1 for signed types.
ByteVector Words16(std::vector<unsigned int> values) {
    ByteVector out;
    for (unsigned int v : values)
        out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
    return out;
}

TEST(DICOMObjectDump, TheDumpOfADataSetWithASequenceReadsLineByLine) {
    LoadDictionaries();
    DICOMDataObject object;
    // Pushed before the sequence but expected after it, because the dump follows the tag order:
    // (0008, 1032) comes before (0010, 0010).
    object.Push(Text(0x0010, 0x0010, "Doe^Jane", "PN"));
    auto* item = new DICOMDataObject;
    item->Push(Text(0x0008, 0x0100, "T-04000", "SH"));
    item->Push(Text(0x0008, 0x0102, "SRT", "SH"));
    item->Push(Text(0x0008, 0x0104, "Breast", "LO"));
    auto* sequence = new SequenceVR(0x0008, 0x1032);
    sequence->SetTypeCode(Code("SQ"));
    sequence->AddSequenceItem(item);
    object.Push(sequence);

    Capture capture;
    capture.dumper.Dump(object);
    const std::vector<std::string> expected = {
        "--------- Start of DICOM Data Object ---------",
        "  (0008, 1032) 0/SQ \"Procedure Code Sequence\": ",
        "  Start of Sequence (Procedure Code Sequence)",
        "    > --------- Start of Item 0 of Procedure Code Sequence ---------",
        "      > (0008, 0100) 8/SH \"Code Value\": \"T-04000 \"",
        "      > (0008, 0102) 4/SH \"Coding Scheme Designator\": \"SRT \"",
        "      > (0008, 0104) 6/LO \"Code Meaning\": \"Breast\"",
        "    > --------- End of Item 0 of Procedure Code Sequence ---------",
        "  End of Sequence (Procedure Code Sequence)",
        "  (0010, 0010) 8/PN \"Patient's Name\": \"Doe^Jane\"",
        "--------- End of DICOM Data Object ---------",
    };
    EXPECT_EQ(Lines(capture.out.str()), expected);
}

// Covers a sequence inside an item of another sequence, where each level adds a ">" and more
// indentation, and the titles that differ with the kind of object.
TEST(DICOMObjectDump, NestedSequencesUnknownSequencesNullItemsAndTitles) {
    LoadDictionaries();
    auto* inner = new DICOMDataObject;
    inner->Push(Text(0x0008, 0x0100, "X", "SH"));
    auto* innerSequence = new SequenceVR(0x0040, 0xA043); // Concept Name Code Sequence
    innerSequence->SetTypeCode(Code("SQ"));
    innerSequence->AddSequenceItem(inner);
    auto* outer = new DICOMDataObject;
    outer->Push(innerSequence);
    auto* privateSequence = new SequenceVR(0x0009, 0x1010);
    privateSequence->SetTypeCode(Code("SQ"));
    privateSequence->AddSequenceItem(outer);
    // Puts a null pointer straight into the item array. The dumper must report it in one line,
    // with its index 1, and go on to the end of the sequence.
    privateSequence->GetSequenceArray()->insert(nullptr);
    privateSequence->SetTypeCode(0); // a private sequence no dictionary knows
    DICOMCommandObject command;
    command.Push(privateSequence);

    Capture capture;
    capture.dumper.Dump(command);
    const std::vector<std::string> expected = {
        "--------- Start of DICOM Command Object ---------",
        "  (0009, 1010) 0/?? \"\": ",
        "  Start of Sequence (UNKNOWN Sequence)",
        "    > --------- Start of Item 0 of UNKNOWN Sequence ---------",
        "      > (0040, a043) 0/SQ \"Concept Name Code Sequence\": ",
        "      > Start of Sequence (Concept Name Code Sequence)",
        "        >> --------- Start of Item 0 of Concept Name Code Sequence ---------",
        "          >> (0008, 0100) 2/SH \"Code Value\": \"X \"",
        "        >> --------- End of Item 0 of Concept Name Code Sequence ---------",
        "      > End of Sequence (Concept Name Code Sequence)",
        "    > --------- End of Item 0 of UNKNOWN Sequence ---------",
        "  NULL pointer to Embedded DICOM Object (Item 1 of UNKNOWN Sequence) in sequence array",
        "  End of Sequence (UNKNOWN Sequence)",
        "--------- End of DICOM Command Object ---------",
    };
    EXPECT_EQ(Lines(capture.out.str()), expected);

    Capture plain;
    // The title follows the type of the reference, not that of the object: seen as a plain
    // DICOMObject, the data object loses the word "Data". Without elements only the two frame
    // lines remain.
    plain.dumper.Dump(static_cast<const DICOMObject&>(DICOMDataObject()));
    EXPECT_EQ(plain.out.str(), "--------- Start of DICOM Object ---------\n--------- End of DICOM Object ---------\n");
}

// Runs value bytes through PrintData, one row for each rule of type, length limit, byte order or
// fallback.
TEST(DICOMObjectDump, PrintDataCases) {
    LoadDictionaries();
    Capture c;
    const ByteVector seventyChars(70, 'a');
    // Five bytes more than the 20 that an OB value prints, so the listing ends at 0x93 with dots.
    // The sum still covers all 25 bytes: twelve 16-bit words, low byte first, give 0x69684, and
    // the odd last byte 0x98 makes it 0x6971c.
    const ByteVector ob25 = Repeat(25, 0x80);
    // An odd length: the sum is 0x0201 + 0x03 = 0x204, but only the complete word 0x0201 = 513 is
    // listed.
    const ByteVector ow3 = {0x01, 0x02, 0x03};
    struct Case {
        const char* name;
        ByteVector data;
        const char* type;
        TCEndian::EndianType order;
        int textIfPrintable;
        std::string expected;
    };
    // The limits differ by type: 20 numbers, 64 characters, or 16 bytes when the type is unknown.
    // The hexadecimal form appears only with at most four values, and not for small ones: 12
    // prints as 12[0xc], 7 as plain 7. An unknown type is shown as text if it is printable,
    // otherwise 2 bytes are read as US and 4 as UL. The byte order changes the values but not the
    // sum: the big-endian OW row shows 258 next to a sum of 201.
    const Case cases[] = {
        {"US with at most 4 values has hex additions", Words16({7, 300}), "US", TCEndian::LittleEndian, 1, "7 300[0x12c]"},
        {"US with five values is decimal only", Words16({7, 300, 1, 2, 3}), "US", TCEndian::LittleEndian, 1, "7 300 1 2 3"},
        {"US cut at 20 values", Words16(std::vector<unsigned int>(21, 12)), "US", TCEndian::LittleEndian, 1,
         "12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 ..."},
        {"US big-endian", {0x01, 0x2C}, "US", TCEndian::BigEndian, 1, "300[0x12c]"},
        {"US trailing half value not read", {0x05, 0x00, 0x07}, "US", TCEndian::LittleEndian, 1, "5"},
        {"UL", {0x00, 0x00, 0x01, 0x00, 0x09, 0x00, 0x00, 0x00}, "UL", TCEndian::LittleEndian, 1, "65536[0x10000] 9"},
        {"SS", Words16({0xFFFF, 5}), "SS", TCEndian::LittleEndian, 1, "-1 5 "},
        {"SL", {0xFE, 0xFF, 0xFF, 0xFF}, "SL", TCEndian::LittleEndian, 1, "-2 "},
        {"string of 70 characters cut to 64 without a mark", seventyChars, "LO", TCEndian::LittleEndian, 1,
         "\"" + std::string(64, 'a') + "\""},
        {"string up to its first byte 0", {'A', 'B', 0, 'C'}, "CS", TCEndian::LittleEndian, 1, "\"AB\""},
        {"string with control and high bytes escaped", {'A', '\n', 0xE9, 'B'}, "PN", TCEndian::LittleEndian, 1,
         "\"A\\n\\351B\""},
        {"UI known to the UID dictionary", {'1', '.', '2', '.', '8', '4', '0', '.', '1', '0', '0', '0', '8', '.', '1', '.', '1', 0},
         "UI", TCEndian::LittleEndian, 1, "\"1.2.840.10008.1.1\" (Verification SOP Class)"},
        {"UI unknown", {'1', '.', '2', '.', '3', 0}, "UI", TCEndian::LittleEndian, 1, "\"1.2.3\""},
        {"AT pairs", {0x10, 0x00, 0x20, 0x00, 0x28, 0x00, 0x10, 0x00}, "AT", TCEndian::LittleEndian, 1,
         "(0010, 0020) (0028, 0010)"},
        {"AT big-endian", {0x00, 0x10, 0x00, 0x20}, "AT", TCEndian::BigEndian, 1, "(0010, 0020)"},
        {"OB of 25 bytes that are not text", ob25, "OB", TCEndian::LittleEndian, 1,
         "[sum = 6971c] 0x80 0x81 0x82 0x83 0x84 0x85 0x86 0x87 0x88 0x89 0x8a 0x8b 0x8c 0x8d 0x8e 0x8f 0x90 0x91 0x92 "
         "0x93  ..."},
        {"OB that is text", {'h', 'i', 0, 0}, "OB", TCEndian::LittleEndian, 1, "\"hi\""},
        {"OB that is text, text not wanted", {'h', 'i'}, "OB", TCEndian::LittleEndian, 0, "[sum = 6968] 0x68 0x69 "},
        {"OW of 3 bytes", ow3, "OW", TCEndian::LittleEndian, 1, "[sum = 204]  513 "},
        {"OW big-endian", {0x01, 0x02}, "OW", TCEndian::BigEndian, 1, "[sum = 201]  258 "},
        {"unknown type, 3 bytes", {1, 2, 3}, "", TCEndian::LittleEndian, 1, "0x1(1)0x2(2)0x3(3)"},
        {"unknown type, 17 bytes", Repeat(17, 0x10), "", TCEndian::LittleEndian, 1,
         "0x10(16)0x11(17)0x12(18)0x13(19)0x14(20)0x15(21)0x16(22)0x17(23)0x18(24)0x19(25)0x1a(26)0x1b(27)0x1c(28)"
         "0x1d(29)0x1e(30)0x1f(31) ..."},
        {"unknown type, 2 bytes as US", {0x0C, 0x00}, "", TCEndian::LittleEndian, 1, "12[0xc]"},
        {"unknown type, 4 bytes as UL", {0x01, 0x00, 0x00, 0x00}, "", TCEndian::LittleEndian, 1, "1"},
        {"unknown type that is text", {'a', 'b', 'c'}, "", TCEndian::LittleEndian, 1, "\"abc\""},
        {"UN of 2 bytes", {0x34, 0x12}, "UN", TCEndian::LittleEndian, 1, "4660 [sum = 1234] 0x34 0x12 "},
        {"UN of 4 bytes", {0x01, 0x00, 0x00, 0x00}, "UN", TCEndian::LittleEndian, 0, "   1 [sum = 1] 0x1 0x0 0x0 0x0 "},
        {"SQ", {1, 2}, "SQ", TCEndian::LittleEndian, 1, "Sequence Item\n"},
        {"a type without text", {1, 2}, "XX", TCEndian::LittleEndian, 1, ""},
    };
    // One dumper serves all rows, so formatting that a row leaves behind on the stream could show
    // up in the next.
    for (const Case& k : cases)
        EXPECT_EQ(c.Print(k.data, k.type, k.order, k.textIfPrintable), k.expected) << k.name;
    // A null pointer is reported even though the length says 4; the data must not be read.
    EXPECT_EQ(c.Print(4, nullptr, "US"), "(null)");
}

// The steps depend on each other, because the precision left by one call decides how many digits
// the next one prints.
TEST(DICOMObjectDump, FloatingPointValuesFollowTheStreamPrecisionThatTheDumperLeaves) {
    Capture c;
    float fl[2] = {1.5f, 3.14159265f};
    double fd = 2.718281828;
    // Sets a known starting point: six significant digits turn 3.14159265 into 3.14159.
    c.log.precision(6);
    EXPECT_EQ(c.Print(sizeof fl, fl, "FL"), "1.5 3.14159 ");
    EXPECT_EQ(c.Print(sizeof fd, &fd, "FD"), "2.71828 ");
    EXPECT_EQ(c.Print(sizeof fl, fl, "OF").substr(0, 7), "[sum = ");
    EXPECT_EQ(c.log.precision(), 4) << "OF leaves precision 4";
    // FD does not set a precision itself, so it takes over the 4 digits left by OF: 2.718281828
    // becomes 2.718.
    EXPECT_EQ(c.Print(sizeof fd, &fd, "FD"), "2.718 ");
    // Only the effect on the stream matters here: OB leaves two digits, so the FD value that
    // follows shrinks to 2.7.
    EXPECT_EQ(c.Print(ByteVector{1, 2}, "OB", TCEndian::LittleEndian, 0).substr(0, 7), "[sum = ");
    EXPECT_EQ(c.Print(sizeof fd, &fd, "FD"), "2.7 ");
    // Printing a US value brings the precision back to six, which the next FD value shows.
    c.Print(Words16({1}), "US");
    EXPECT_EQ(c.Print(sizeof fd, &fd, "FD"), "2.71828 ");
    // Holds the floats with their bytes reversed, so printing them as big-endian must reverse them
    // again and give 1.5 and -2.
    float big[2];
    big[0] = TCEndian::SwitchEndian(1.5f);
    big[1] = TCEndian::SwitchEndian(-2.0f);
    EXPECT_EQ(c.Print(sizeof big, big, "FL", TCEndian::BigEndian), "1.5 -2 ");
}

// Checks the whole line of an element: tag, length, type, description, value and, for some
// elements, a meaning in words.
TEST(DICOMObjectDump, ElementLinesNameTheirTypeDescriptionAndMeaning) {
    LoadDictionaries();
    Capture c;
    EXPECT_EQ(c.Line(Text(0x0010, 0x0010, "Doe^Jane", "")), "(0010, 0010) 8/PN \"Patient's Name\": \"Doe^Jane\"\n")
        << "an untyped element takes the dictionary's type";
    // The type UN is treated like a missing one when the dictionary knows the tag, so PN is shown.
    // The length 4 includes the padding space.
    EXPECT_EQ(c.Line(Text(0x0010, 0x0010, "Doe", "UN")), "(0010, 0010) 4/PN \"Patient's Name\": \"Doe \"\n");
    EXPECT_EQ(c.Line(Bytes(0x7001, 0x0001, {1, 2, 3, 4, 5, 6}, "")), "(7001, 0001) 6/?? \"\": 0x1(1)0x2(2)0x3(3)0x4(4)0x5(5)0x6(6)\n");
    // The dictionary has no entry for this tag, so UN stays, and the value appears as a number, a
    // sum and single bytes.
    EXPECT_EQ(c.Line(Bytes(0x7001, 0x0001, {1, 2}, "UN")), "(7001, 0001) 2/UN \"\":  513 [sum = 201] 0x1 0x2 \n");
    EXPECT_EQ(c.Line(Text(0x0029, 0x0010, "ACME 1.0", "LO")), "(0029, 0010) 8/LO \"Private Creator Allocation\": \"ACME 1.0\"\n");
    // A value of type AT is itself a tag, so the dump looks it up and adds its name.
    EXPECT_EQ(c.Line(Bytes(0x0028, 0x0009, {0x28, 0x00, 0x10, 0x00}, "AT")),
              "(0028, 0009) 4/AT \"Frame Increment Pointer\": (0028, 0010) \"Rows\"\n");
    // The same tag with the bytes of both halves swapped; it must be decoded in the given order
    // before the lookup, or the name would not be found.
    EXPECT_EQ(c.Line(Bytes(0x0028, 0x0009, {0x00, 0x28, 0x00, 0x10}, "AT"), TCEndian::BigEndian),
              "(0028, 0009) 4/AT \"Frame Increment Pointer\": (0028, 0010) \"Rows\"\n");
    EXPECT_EQ(c.Line(Bytes(0x0028, 0x0009, {0, 0, 0, 0}, "AT")), "(0028, 0009) 4/AT \"Frame Increment Pointer\": (0000, 0000)\n");

    // All rows belong to group 0000. Only the end of the line is compared, which is where the
    // meaning of the value stands.
    struct Case {
        unsigned short element;
        ByteVector value;
        const char* code;
        TCEndian::EndianType order;
        const char* expectedEnd;
    };
    // The UID has 17 characters, and the final zero byte pads it to 18.
    const ByteVector verification = {'1', '.', '2', '.', '8', '4', '0', '.', '1', '0', '0', '0', '8', '.', '1', '.', '1', 0};
    // In the first row the name appears twice, once from printing the UID value and once as the
    // meaning of the element. The values are 16-bit numbers in the given order: 0x01 0x80 in
    // little-endian and 0x80 0x01 in big-endian both read 0x8001, the C-Store response. Values
    // that are not known, such as 0x0031 or 0x1234, get a text saying so.
    const Case cases[] = {
        {0x0002, verification, "UI", TCEndian::LittleEndian, "(Verification SOP Class) (Verification SOP Class)\n"},
        {0x0100, {0x01, 0x80}, "US", TCEndian::LittleEndian, " (C-Store Response)\n"},
        {0x0100, {0x80, 0x01}, "US", TCEndian::BigEndian, " (C-Store Response)\n"},
        {0x0100, {0x30, 0x00}, "US", TCEndian::LittleEndian, " (C-Echo Request)\n"},
        {0x0100, {0x31, 0x00}, "US", TCEndian::LittleEndian, " (Unrecognized command)\n"},
        {0x0800, {0x01, 0x01}, "US", TCEndian::LittleEndian, " (no dataset included)\n"},
        {0x0800, {0x02, 0x00}, "US", TCEndian::LittleEndian, " (dataset included)\n"},
        {0x0900, {0x12, 0xC0}, "US", TCEndian::LittleEndian, " (Failed: Unable to process)\n"},
        {0x0900, {0x00, 0x00}, "US", TCEndian::LittleEndian, " (Success)\n"},
        {0x0900, {0x01, 0xFF}, "US", TCEndian::LittleEndian, " (Pending (Warning: one or more keys not supported))\n"},
        {0x0900, {0x07, 0x01}, "US", TCEndian::LittleEndian, " (Attribute list error)\n"},
        {0x0900, {0x34, 0x12}, "US", TCEndian::LittleEndian,
         " (Unrecognized status code (check SOP-class specific values in part 4))\n"},
    };
    for (const Case& k : cases) {
        std::string line = c.Line(Bytes(0x0000, k.element, k.value, k.code), k.order);
        const std::string end = k.expectedEnd;
        // The length is compared first; for a line shorter than the expected end the unsigned
        // subtraction would wrap around and compare would throw.
        EXPECT_TRUE(line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
            << line << " should end with " << end;
    }
    // One complete line, to cover what the rows leave out: 0x12 0xC0 is 0xC012, or 49170 in
    // decimal.
    EXPECT_EQ(c.Line(Bytes(0x0000, 0x0900, {0x12, 0xC0}, "US")), "(0000, 0900) 2/US \"Status\": 49170[0xc012] (Failed: Unable to process)\n");
}

TEST(DICOMObjectDump, EncapsulatedPixelDataListsFramesAndFragments) {
    LoadDictionaries();
    auto fragment = [](const ByteVector& bytes) {
        auto* f = new MemoryBufferedPixelDataFragment(static_cast<unsigned int>(bytes.size()),
                                                      PixelDataFragment::itsDefaultMemoryAllocater);
        // An empty vector may give a null data pointer, which must not go to memcpy even with
        // length 0.
        if (!bytes.empty())
            std::memcpy(f->GetData(), bytes.data(), bytes.size());
        return f;
    };
    // Builds the element from its items. The offset table is always item 0, even when it is empty,
    // so the pixel fragments start at index 1, as the dumps below show.
    auto element = [&](const ByteVector& table, std::vector<ByteVector> fragments) {
        auto* items = new RWTPtrOrderedVector<PixelDataFragment>(8);
        items->insert(fragment(table));
        for (const ByteVector& f : fragments)
            items->insert(fragment(f));
        return new EncapsulatedPixelVR(items, VR::GetDefaultMemoryAllocater());
    };
    Capture c;
    // The offsets count an 8-byte header before each fragment: 8 + 4 and 8 + 8 add up to 28, where
    // the third fragment starts. The first frame therefore has two fragments with 4 + 8 = 12 data
    // bytes.
    std::unique_ptr<EncapsulatedPixelVR> twoFrames(element({0, 0, 0, 0, 28, 0, 0, 0}, {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 11, 12}, {'a', 'b'}}));
    // Line deletes the element it gets, so the pointer has to give it up. The length 4294967295 is
    // 0xFFFFFFFF, the mark for an undefined length.
    EXPECT_EQ(c.Line(twoFrames.release()),
              "(7fe0, 0010) 4294967295/OB \"Pixel Data\": [Encapsulated Pixel VR Containing 2 Frame(s)]\n"
              "  [Frame # 0] First Fragment Index: 1, Fragments in Frame: 2, Data Bytes in Frame: 12\n"
              "    [Frame.Fragment: 0.0] Raw Data: [sum = 604] 0x1 0x2 0x3 0x4 \n"
              "    [Frame.Fragment: 0.1] Raw Data: [sum = 2420] 0x5 0x6 0x7 0x8 0x9 0xa 0xb 0xc \n"
              "  [Frame # 1] First Fragment Index: 3, Fragments in Frame: 1, Data Bytes in Frame: 2\n"
              "    [Frame.Fragment: 1.0] Raw Data: [sum = 6261] 0x61 0x62 \n");

    // With an empty table and two fragments the frame borders cannot be known, so the fragments
    // are listed without frames. The one without bytes prints as "(null)".
    std::unique_ptr<EncapsulatedPixelVR> unknown(element({}, {{1, 2}, {}}));
    EXPECT_EQ(c.Line(unknown.release()),
              "(7fe0, 0010) 4294967295/OB \"Pixel Data\": [Encapsulated Pixel VR containing unknown number of  frames "
              "(empty basic offset table) (2 fragment(s))]\n"
              "    [Fragment: 0] Raw Data: [sum = 201] 0x1 0x2 \n"
              "    [Fragment: 1] Raw Data: (null)\n");

    // A single fragment can only be one frame, so here the empty table does not matter.
    std::unique_ptr<EncapsulatedPixelVR> single(element({}, {{9}}));
    EXPECT_EQ(c.Line(single.release()), "(7fe0, 0010) 4294967295/OB \"Pixel Data\": [Encapsulated Pixel VR Containing 1 Frame(s)]\n"
                               "  [Frame # 0] First Fragment Index: 1, Fragments in Frame: 1, Data Bytes in Frame: 1\n"
                               "    [Frame.Fragment: 0.0] Raw Data: [sum = 9] 0x9 \n");

    // A table that does not fall on the fragments: what was written stays, the failure passes on.
    std::unique_ptr<EncapsulatedPixelVR> broken(element({0, 0, 0, 0, 16, 0, 0, 0}, {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 11, 12}}));
    // The second fragment starts at 8 + 4 = 12, so the offset 16 points into the middle of it.
    // DumpVR is called directly and leaves the ownership with the test.
    c.out.str("");
    EXPECT_THROW(c.dumper.DumpVR(*broken, TCEndian::LittleEndian, gDefaultInstanceSpecificDataDictionary),
                 EncapsulatedPixelVR::EncapsulationException);
    // The head of the line was written before the frames were looked up, so it stays, without a
    // newline.
    EXPECT_EQ(c.out.str(), "(7fe0, 0010) 4294967295/OB \"Pixel Data\": ");
}

// A dumper built without a stream must accept every call and do nothing. The tracer behaves the
// same until On gives it a stream, and again after Off.
TEST(DICOMObjectDump, WithoutAStreamNothingIsWrittenAndTheTracerDumpsOnlyWhileOn) {
    LoadDictionaries();
    DICOMObjectDumper silent;
    ASSERT_EQ(silent.GetStream(), nullptr);
    DICOMDataObject object;
    object.Push(Text(0x0010, 0x0010, "Doe", "PN"));
    silent.Dump(object);
    silent.PrintData(2, "ab", Code("OB"), TCEndian::LittleEndian, 1);
    silent.DumpVR(*object.GetVR(0x0010, 0x0010), gDefaultInstanceSpecificDataDictionary);

    TCTrace tracer;
    tracer.Dump(object); // off: nothing, no failure
    std::ostringstream out;
    tracer.On(out);
    tracer.Dump(object);
    // Dumped on its own, the element has no indentation, unlike the same line within the object
    // above.
    tracer.DumpVR(*object.GetVR(0x0010, 0x0010), TCEndian::LittleEndian, object.GetDataDictionary());
    EXPECT_EQ(out.str(), "--------- Start of DICOM Data Object ---------\n"
                         "  (0010, 0010) 4/PN \"Patient's Name\": \"Doe \"\n"
                         "--------- End of DICOM Data Object ---------\n"
                         "(0010, 0010) 4/PN \"Patient's Name\": \"Doe \"\n");
    tracer.Off();
    tracer.Dump(object);
    // Still the four lines from before, so the call after Off added nothing.
    EXPECT_EQ(Lines(out.str()).size(), 4u);
}

} // namespace
