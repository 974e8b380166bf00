/*
 * Loads tag dictionaries from the shipped text file, from a private-creator file and from small
 * in-memory texts, then looks entries up by tag and by keyword and compares both routes. The tests
 * build their own dictionaries, so no state passes between them. LoadError turns a thrown parse
 * failure into its message, which lets tables of bad lines be compared as plain strings while the
 * caller still examines what the dictionary kept. The later tests use a loaded dictionary to give
 * elements their type codes, and check the static type conversions and the rules for adding
 * entries by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"
#include "tagcore/foundation/InvalidValueTypeException.h"

namespace {

// The path starts from a directory fixed at build time, so the test finds the file whatever the
// working directory is.
const std::string kShipped = std::string(QN_SOURCE_DIR) + "/data/datadict.txt";

// An empty result means that Load did not throw. Its return value is ignored, so a load that
// merely reports false gives an empty string too. Other exception types pass through and fail the
// test. The dictionary belongs to the caller, who can still look at the entries read before the
// error.
std::string LoadError(MDataDictionary& dictionary, const std::string& text) {
    std::istringstream in(text);
    try {
        dictionary.Load(in);
    } catch (const InvalidEntryDescriptionException& e) {
        return e.GetMessageA().data();
    }
    return "";
}

// Reads exactly the first two characters, so the argument needs at least two. Expectations can
// then be written as letters, as in Code("PN").
unsigned short Code(const char* two) { return VR::MakeTypeCode(two[0], two[1]); }

} // namespace

TEST(DataDictionary, ShippedFileLoadsWithTheAttributesTheToolkitNeeds) {
    MDataDictionary dictionary;
    // Fatal on failure, because the lookups below would have nothing to find.
    ASSERT_TRUE(dictionary.Load(RWCString(kShipped.c_str())));
    std::printf("shipped data dictionary: %u entries\n", dictionary.Entries());
    // A lower bound, not an exact count, lets the shipped file gain entries without breaking the
    // test.
    EXPECT_GT(dictionary.Entries(), 4000u);

    // A row is checked in both directions: the tag must lead to the type and keyword, and the
    // keyword must lead back to the same entry.
    struct Case {
        unsigned short group, element;
        MDDEntry::ValueType type;
        const char* keyword;
    } cases[] = {
        {0x0010, 0x0010, MDDEntry::PN, "PatientName"},   {0x0028, 0x0010, MDDEntry::US, "Rows"},
        {0x7FE0, 0x0010, MDDEntry::OW_or_OB, "PixelData"}, {0x0002, 0x0010, MDDEntry::UI, "TransferSyntaxUID"},
        {0x0000, 0x0100, MDDEntry::US, "CommandField"},  {0x0008, 0x0016, MDDEntry::UI, "SOPClassUID"},
        {0x0002, 0x0000, MDDEntry::UL, "FileMetaInformationGroupLength"},
    };
    for (const Case& c : cases) {
        const MDDEntry* byTag = dictionary.Find(MAttributeTag(c.group, c.element));
        // Stops the test here, since the next checks dereference the pointer.
        ASSERT_NE(byTag, nullptr) << c.keyword;
        EXPECT_EQ(byTag->GetType(), c.type) << c.keyword;
        EXPECT_STREQ(byTag->Name().data(), c.keyword);
        // Compares addresses, not contents: both lookups must reach one shared entry, not two
        // equal copies.
        EXPECT_EQ(dictionary.Find(RWCString(c.keyword)), byTag);
    }
    EXPECT_STREQ(dictionary.Find(MAttributeTag(0x0010, 0x0010))->Description().data(), "Patient's Name");
    // Keyword lookup is case-sensitive.
    EXPECT_EQ(dictionary.Find(RWCString("patientname")), nullptr);
    // Overlay and curve groups are found through their 6000 and 5000 entries.
    const MDDEntry* overlay = dictionary.Find(MAttributeTag(0x6002, 0x3000));
    ASSERT_NE(overlay, nullptr);
    // The entry keeps its own group, so asking for group 6002 returns an entry that says 6000.
    // Code that needs the real group must take it from the element, not from the entry found.
    EXPECT_EQ(overlay->GetGroup(), 0x6000);
    EXPECT_NE(dictionary.Find(MAttributeTag(0x501E, 0x0005)), nullptr);
    // Every value type of the file is one the toolkit knows, the current representations included.
    EXPECT_EQ(dictionary.Find(RWCString("SelectorUCValue"))->GetTypeAsUshort(), Code("UC"));
    EXPECT_EQ(dictionary.Find(RWCString("FloatPixelData"))->GetTypeAsUshort(), Code("OF"));
    EXPECT_EQ(dictionary.Find(RWCString("DoubleFloatPixelData"))->GetTypeAsUshort(), Code("OD"));
}

// Rewrites the shipped file with CR LF line ends and expects the same dictionary from it as from
// the original.
TEST(DataDictionary, CarriageReturnsOfAFileReadByNameDisappear) {
    // Binary mode here and on the output keeps the platform from translating line ends, so the
    // copy holds exactly the bytes built below.
    std::ifstream in(kShipped, std::ios::binary);
    std::string crlf, line;
    // getline removes the line feed, so the pair has to be put back for each line.
    while (std::getline(in, line))
        crlf += line + "\r\n";
    std::string path = std::string(QN_BINARY_DIR) + "/datadict_crlf.txt";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is loaded.
    std::ofstream(path, std::ios::binary) << crlf;
    MDataDictionary a, b;
    ASSERT_TRUE(a.Load(RWCString(kShipped.c_str())));
    ASSERT_TRUE(b.Load(RWCString(path.c_str())));
    EXPECT_EQ(a.Entries(), b.Entries());
    // The maximum multiplicity is the seventh and last field of an entry, the place where a
    // carriage return left at the end of a line would end up.
    EXPECT_EQ(b.Find(MAttributeTag(0x0028, 0x0010))->VMMax(), 1u);
    EXPECT_STREQ(b.Find(MAttributeTag(0x0010, 0x0010))->Name().data(), "PatientName");
    std::remove(path.c_str());
}

// Seven lines go in and four entries come out: the empty line, the line of blanks and the indented
// comment are skipped. The rest show that blanks around fields are dropped, that quotes are
// optional for a description and allowed for a keyword, and that text after the seventh field is
// ignored.
TEST(DataDictionary, FieldsQuotesBlanksAndComments) {
    MDataDictionary dictionary;
    std::istringstream in(
        "\n"
        "   \t \n"
        "   // indented comment\n"
        "0008,0016,UI,\"SOP Class UID\",SOPClassUID,1,1\n"
        "\t0010 , 0020 , LO , \"Patient ID, issued\" , PatientID , 1 , 1 , trailing text\n"
        "0018,1000,LO,\"\",DeviceSerialNumber,1,3\n"
        "0020,0032,DS,Image Position,\"ImagePositionPatient\",3,3\n");
    ASSERT_TRUE(dictionary.Load(in));
    EXPECT_EQ(dictionary.Entries(), 4u);
    const MDDEntry* id = dictionary.Find(RWCString("PatientID"));
    ASSERT_NE(id, nullptr);
    // The tag packs the group into the upper 16 bits and the element into the lower 16: 0010 and
    // 0020 give 0x00100020.
    EXPECT_EQ(id->GetTag(), 0x00100020u);
    // A comma inside quotes belongs to the field, and the quotes themselves are not stored.
    EXPECT_STREQ(id->Description().data(), "Patient ID, issued");
    EXPECT_EQ(id->GetType(), MDDEntry::LO);
    // A description written as two quotes is a valid empty one. Leaving the field out altogether,
    // as in the malformed lines of the next test, is an error.
    EXPECT_STREQ(dictionary.Find(MAttributeTag(0x0018, 0x1000))->Description().data(), "");
    // The fields 1,3 are the minimum and maximum multiplicity, so the maximum is 3.
    EXPECT_EQ(dictionary.Find(MAttributeTag(0x0018, 0x1000))->VMMax(), 3u);
    EXPECT_STREQ(dictionary.Find(MAttributeTag(0x0020, 0x0032))->Description().data(), "Image Position");
    EXPECT_EQ(dictionary.Find(RWCString("SOPClassUID")), dictionary.Find(MAttributeTag(0x0008, 0x0016)));
    EXPECT_EQ(dictionary.Find(RWCString("sopclassuid")), nullptr);
}

// Loading stops at the first bad line. What came before it stays and can be looked up, and the
// good line placed after it is never read.
TEST(DataDictionary, MalformedLinesThrowWithTheirLineAndKeepEarlierEntries) {
    const std::string head = "// two good entries first\n"
                             "0008,0016,UI,\"SOP Class UID\",SOPClassUID,1,1\n"
                             "\n"
                             "0010,0010,PN,\"Patient's Name\",PatientName,1,1\n";
    // The rows cover a missing field, empty fields, an unknown or lower-case type, numbers that do
    // not parse, broken quoting, and a repeated tag or keyword. For example, group 10020 has five
    // hex digits and does not fit 16 bits. An empty keyword is refused even in quotes, unlike an
    // empty description. The last two rows show that a repeated tag under a new keyword and a
    // repeated keyword under a new tag are both duplicates.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"0010,0020,LO,\"Patient ID\",PatientID,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,LO,,PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,LO,\"Patient ID\",,1,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,LO,\"Patient ID\",\"\",1,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,XX,\"Patient ID\",PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,lo,\"Patient ID\",PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"10020,0020,LO,\"Patient ID\",PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"zz10,0020,LO,\"Patient ID\",PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,LO,\"Patient ID\",PatientID,1,n", "Invalid data dictionary entry description at line 5: "},
        {"0010,0020,LO,\"Patient ID,PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"   0010,0020,LO,\"Patient ID\" x,PatientID,1,1", "Invalid data dictionary entry description at line 5: "},
        {"0010,0010,PN,\"Again\",OtherName,1,1", "Duplicate data dictionary entry description at line 5: "},
        {"0010,0030,DA,\"Birth\",PatientName,1,1", "Duplicate data dictionary entry description at line 5: "},
    };
    for (const Case& c : cases) {
        // A fresh dictionary for each row keeps the count of two meaningful.
        MDataDictionary dictionary;
        std::string message = LoadError(dictionary, head + c.line + "\n0010,0040,CS,\"Sex\",PatientSex,1,1\n");
        // The message ends with the raw line, including leading blanks, as the row that starts
        // with three blanks shows.
        EXPECT_EQ(message, std::string(c.message) + c.line) << c.line;
        EXPECT_EQ(dictionary.Entries(), 2u) << c.line;
        EXPECT_NE(dictionary.Find(RWCString("PatientName")), nullptr);
        // PatientSex stands on the line after the bad one; finding it would mean that loading went
        // on.
        EXPECT_EQ(dictionary.Find(RWCString("PatientSex")), nullptr);
    }
}

// A PrivateCreator line opens a block. Within one block the entries must keep to a single group,
// and their element codes must fit one byte.
TEST(DataDictionary, PrivateCreatorBlocks) {
    MDataDictionary shipped;
    // Loads through an open stream instead of a file name, the other form of Load.
    std::ifstream file(std::string(QN_SOURCE_DIR) + "/data/QUORIN0.dct");
    ASSERT_TRUE(shipped.Load(file));
    EXPECT_GT(shipped.Entries(), 0u);
    EXPECT_STREQ(shipped.Find(MAttributeTag(0x0023, 0x0002))->Name().data(), "OrigSOPInstUID");

    const std::string head = "// creator block\n"
                             "PrivateCreator \t=  ACME 1.0  \n"
                             "0029,0010,LO,\"First\",AcmeFirst,1,1\n";
    MDataDictionary ok;
    // A second creator line starts a new block, which may use group 0029 again. Element 00FF is
    // 255, the highest code allowed.
    EXPECT_EQ(LoadError(ok, head + "PrivateCreator=ACME 2.0\t\n0029,00FF,US,\"Last\",AcmeLast,1,1\n"), "");
    EXPECT_EQ(ok.Entries(), 2u);

    // The first entry fixed the group at 0029, so 0031 is refused. Element 0100 is 256, one above
    // the limit. A creator line without an equals sign is reported like a malformed entry.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"0031,0011,LO,\"Other group\",AcmeOther,1,1", "Attempt to change private block group code at line 4: "},
        {"0029,0100,LO,\"Too far\",AcmeFar,1,1", "Invalid private element code (> 255) at line 4: "},
        {"PrivateCreator ACME", "Invalid data dictionary entry description at line 4: "},
    };
    for (const Case& c : cases) {
        MDataDictionary dictionary;
        EXPECT_EQ(LoadError(dictionary, head + c.line + "\n"), std::string(c.message) + c.line);
        // The entry read before the bad line stays, as with ordinary dictionaries.
        EXPECT_EQ(dictionary.Entries(), 1u);
    }
}

// A file that cannot be read makes Load return false. The constructor has no return value, so
// there the same failure becomes an exception.
TEST(DataDictionary, ConstructorsAndFileFailures) {
    MDataDictionary empty;
    EXPECT_FALSE(empty.Load(RWCString("")));
    EXPECT_FALSE(empty.Load(RWCString("/nonexistent/dictionary.txt")));
    try {
        MDataDictionary failing("/nonexistent/dictionary.txt", 10);
        // Reached only if the constructor returned normally.
        FAIL();
    } catch (const InvalidEntryDescriptionException& e) {
        // The message quotes the file name and gives no line, because none was read.
        EXPECT_STREQ(e.GetMessageA().data(),
                     "MDataDictionary(\"/nonexistent/dictionary.txt\")::Load(): stream read failed");
    }
    std::istringstream in("0008,0016,UI,\"SOP Class UID\",SOPClassUID,1,1\n");
    MDataDictionary fromStream(in, 0);
    EXPECT_EQ(fromStream.Entries(), 1u);
    // A second load replaces the first.
    std::istringstream second("0010,0010,PN,\"Patient's Name\",PatientName,1,1\n");
    fromStream.Load(second);
    // The old entry must be gone; if Load added to the old contents, the count below would be 2.
    EXPECT_EQ(fromStream.Find(MAttributeTag(0x0008, 0x0016)), nullptr);
    EXPECT_EQ(fromStream.Entries(), 1u);
}

// When a constructor throws, the destructor of that object does not run, so cleanup cannot be left
// to it. Two entries are read before the creator line without an equals sign fails.
TEST(DataDictionary, ConstructorThatThrowsFreesWhatItRead) {
    // Run under the leak checker: the entries read before the bad line must not be left behind.
    std::istringstream in("0008,0016,UI,\"SOP Class UID\",SOPClassUID,1,1\n"
                          "0010,0010,PN,\"Patient's Name\",PatientName,1,1\n"
                          "PrivateCreator ACME\n");
    EXPECT_THROW(MDataDictionary(in, 16), InvalidEntryDescriptionException);
}

// Typing writes a type code into the element and tells whether the tag was found.
TEST(DataDictionary, TypingElements) {
    std::istringstream in("0010,0010,PN,\"Patient's Name\",PatientName,1,1\n"
                          "6000,3000,OW_or_OB,\"Overlay Data\",OverlayData,1,1\n"
                          "0029,0010,UL,\"Not a creator\",NotACreator,1,1\n");
    MDataDictionary dictionary(in, 2753);
    VR name(0x0010, 0x0010);
    EXPECT_EQ(dictionary.TypeVR(name), BOOLEAN_TRUE);
    EXPECT_EQ(name.GetTypeCode(), Code("PN"));
    // Group 6004 is served by the 6000 entry, and the double type OW_or_OB becomes the single code
    // OW.
    VR overlay(0x6004, 0x3000);
    EXPECT_EQ(dictionary.RunTimeClass(overlay), 1);
    EXPECT_EQ(overlay.GetTypeCode(), Code("OW"));
    VR unknown(0x0011, 0x1234);
    // Set beforehand to show that a failed lookup does not leave the old type in place: DS is
    // overwritten with UN.
    unknown.SetTypeCode(Code("DS"));
    EXPECT_EQ(dictionary.TypeVR(unknown), BOOLEAN_FALSE);
    EXPECT_EQ(unknown.GetTypeCode(), Code("UN"));
    const char* acme = "ACME";
    // The same tag is typed twice. With text as its value it becomes LO, the creator type,
    // although the dictionary lists the tag as UL. Without a value the dictionary entry decides
    // and the result is UL.
    VR creator(0x0029, 0x0010, acme, 0);
    EXPECT_EQ(dictionary.TypeVR(creator), BOOLEAN_TRUE);
    EXPECT_EQ(creator.GetTypeCode(), Code("LO"));
    VR emptyCreator(0x0029, 0x0010);
    dictionary.TypeVR(emptyCreator);
    EXPECT_EQ(emptyCreator.GetTypeCode(), Code("UL"));

    // The length passed counts the terminating null. Length 4 leaves room for three characters, so
    // the description is cut to "Pat", while "Unknown" with its null fills the 8 bytes exactly.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(dictionary.RunTimeClass(0x0010, 0x0010, buffer, 4), Code("PN"));
    EXPECT_STREQ(buffer, "Pat");
    EXPECT_EQ(dictionary.RunTimeClass(0x0011, 0x0011, buffer, 8), Code("UN"));
    EXPECT_STREQ(buffer, "Unknown");
    char untouched[2] = {'q', 'q'};
    // With a negative length nothing may be written, not even a terminator.
    dictionary.RunTimeClass(0x0010, 0x0010, untouched, -1);
    EXPECT_EQ(untouched[0], 'q');
}

// Converts between text, the enumeration and the packed 16-bit code, whose first letter sits in
// the high byte: 'S' is 0x53 and 'Q' is 0x51, giving 0x5351.
TEST(DataDictionary, ValueTypeConversions) {
    EXPECT_EQ(MDDEntry::TypeStringToUShort("SQ"), 0x5351);
    // Text that is not exactly a known two-letter type gives UN instead of using its first two
    // letters.
    EXPECT_EQ(MDDEntry::TypeStringToUShort("SQQ"), Code("UN"));
    EXPECT_EQ(MDDEntry::UShortToValueType(0x4F57), MDDEntry::OW);
    // A type with alternatives has no code of its own and takes that of its first one, here OW;
    // NONE maps to UN.
    EXPECT_EQ(MDDEntry::ValueTypeToUShort(MDDEntry::OW_or_OB), Code("OW"));
    EXPECT_EQ(MDDEntry::ValueTypeToUShort(MDDEntry::NONE), Code("UN"));
    EXPECT_EQ(MDDEntry::ValueTypeToUShort(MDDEntry::US_US_or_SS_US), Code("US"));
    EXPECT_EQ(MDDEntry::StringToValueType("US_or_SS_or_OW"), MDDEntry::US_or_SS_or_OW);
    // Type names are case-sensitive, and unknown text gives InvalidValueType, which turns back
    // into an empty string.
    EXPECT_EQ(MDDEntry::StringToValueType("us"), MDDEntry::InvalidValueType);
    EXPECT_STREQ(MDDEntry::ValueTypeToString(MDDEntry::UV).data(), "UV");
    EXPECT_STREQ(MDDEntry::ValueTypeToString(MDDEntry::InvalidValueType).data(), "");
    EXPECT_EQ(MDDEntry::IsStringType(MDDEntry::UC), 1);
    EXPECT_EQ(MDDEntry::IsStringType(MDDEntry::OD), 0);
    EXPECT_EQ(MDDEntry::UShortToTypeString(0x5549), RWCString("UI"));

    // This constructor takes the element first and the group second: 0x0016, 0x0008 gives the tag
    // 0x00080016. Swapping them would compile without complaint.
    MDDEntry entry(0x0016, 0x0008, MDDEntry::UI, 1, 1, "SOPClassUID", "SOP Class UID");
    EXPECT_EQ(entry.GetTag(), 0x00080016u);
    // The value is checked before it is stored, so the entry still has its old type after the
    // exception.
    EXPECT_THROW(entry.SetType(static_cast<MDDEntry::ValueType>(99)), InvalidValueTypeException);
    EXPECT_EQ(entry.GetType(), MDDEntry::UI);
}

// Adding by hand refuses duplicates silently, whereas Load throws for them. The tag and the
// keyword must both be new.
TEST(DataDictionary, AddRefusesTagsAndKeywordsAlreadyPresent) {
    MDataDictionary dictionary(0);
    // An accepted pointer is stored as it is, which the address comparison below confirms. The
    // test does not delete it, since the dictionary has taken it over.
    auto* first = new MDDEntry(MAttributeTag(0x0010, 0x0010), MDDEntry::PN, 1, 1, "PatientName", "Patient's Name");
    dictionary.Add(first);
    // One candidate repeats only the tag and the other only the keyword, so each of the two checks
    // is tried alone.
    MDDEntry sameTag(MAttributeTag(0x0010, 0x0010), MDDEntry::LO, 1, 1, "Other", "");
    MDDEntry sameName(MAttributeTag(0x0010, 0x0011), MDDEntry::LO, 1, 1, "PatientName", "");
    dictionary.Add(sameTag);
    dictionary.Add(&sameName); // refused: stays the caller's
    dictionary.Add(nullptr);
    EXPECT_EQ(dictionary.Entries(), 1u);
    EXPECT_EQ(dictionary.Find(RWCString("PatientName")), first);
    // The argument is a temporary that dies with this statement, so this form has to store a copy.
    dictionary.Add(MDDEntry(MAttributeTag(0x0010, 0x0020), MDDEntry::LO, 1, 1, "PatientID", "Patient ID"));
    EXPECT_EQ(dictionary.GetEntries().size(), 2u);
    // Entries keep the order in which they were added.
    EXPECT_EQ(dictionary.GetEntries()[1]->GetTag(), 0x00100020u);
}
