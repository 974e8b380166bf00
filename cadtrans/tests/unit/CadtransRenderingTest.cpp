// The XML dump of objects built in memory: element and sequence renderings, the document of an object, and
// the library's console entry.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadtrans/src/Cadtrans.h"
#include "cadtrans/src/QNStructRepException.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/tests/ObjectTestSupport.h"

// Cadtrans.h does not declare this entry, so the test repeats the declaration. With C linkage the
// linker matches the bare name alone, so a change to the parameters has to be made here by hand as
// well.
extern "C" int ExportFilesFromArguments(int count, char** arguments);

namespace {

// Two bytes a value, low byte first whatever the host's order: 512 (0x0200) becomes 00 02. Bits
// above the sixteenth are dropped.
std::vector<unsigned char> LE16(std::initializer_list<unsigned> values) {
    std::vector<unsigned char> bytes;
    for (unsigned v : values) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    return bytes;
}

// High byte first, for elements made with TCEndian::BigEndian: 1 becomes 00 01, which would show
// as 256 if the dump ignored the element's byte order.
std::vector<unsigned char> BE16(std::initializer_list<unsigned> values) {
    std::vector<unsigned char> bytes;
    for (unsigned v : values) {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
    }
    return bytes;
}

// Four bytes a value, low byte first. The parameter type is wide enough for the ull literals,
// which braces would not narrow: 0xFFFFFFF9 becomes F9 FF FF FF, shown as -7 in the SL case.
std::vector<unsigned char> LE32(std::initializer_list<unsigned long long> values) {
    std::vector<unsigned char> bytes;
    for (unsigned long long v : values)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    return bytes;
}

// Copies each number in host order; bigEndian reverses the bytes, which gives big-endian data on a
// little-endian host: 2.75f (0x40300000) becomes 40 30 00 00. The element must be given the
// matching byte order.
template <class T>
std::vector<unsigned char> Raw(std::initializer_list<T> values, bool bigEndian = false) {
    std::vector<unsigned char> bytes;
    for (T v : values) {
        unsigned char part[sizeof(T)];
        std::memcpy(part, &v, sizeof(T));
        if (bigEndian)
            std::reverse(part, part + sizeof(T));
        bytes.insert(bytes.end(), part, part + sizeof(T));
    }
    return bytes;
}

// Binary mode keeps the CR LF pairs that the expected texts spell out. A file that cannot be
// opened gives an empty string, so a missing dump is checked with Exists instead.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A UI element padded with NUL as the standard pads it.
VR* UIValue(unsigned short group, unsigned short element, const char* uid) {
    // The terminator is left out here, so an odd length alone gets a NUL: the 29 characters of the
    // CAD SR UID become 30 bytes.
    std::vector<unsigned char> bytes(uid, uid + std::strlen(uid));
    if (bytes.size() % 2)
        bytes.push_back(0);
    return Bytes(group, element, bytes, "UI");
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The dictionaries are loaded once, ahead of the first test, because the names in the expected
// texts come from them.
class CadtransTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }

    std::string Scratch(const std::string& name) {
        // The folder stays from one run to the next, so a mkdir that fails because it exists is
        // ignored.
        std::string folder = QN_BINARY_DIR "/cadtrans-scratch";
        ::mkdir(folder.c_str(), 0755);
        std::string path = folder + "/" + name;
        // Leftovers of an earlier run go first, or an old dump could upset an Exists check. On
        // POSIX, remove also deletes an empty directory, such as in-the-way.xml after a test that
        // stopped early.
        std::remove(path.c_str());
        std::remove((path + ".xml").c_str());
        return path;
    }

    // One element as the top level of a document shows it (the element is deleted afterwards).
    static std::string TopLevel(VR* element) {
        std::unique_ptr<VR> held(element);
        std::string out;
        Cadtrans::AppendTopLevelElement(*held, gDefaultInstanceSpecificDataDictionary, out);
        return out;
    }
};

// len gives the stored length even when less is shown: the 22 SS values keep len 44 while 40 / 2 =
// 20 of them appear. Among the markup bytes, 0xE9 becomes a reference to character 233, and 0x1F
// becomes 0x2400 + 0x1F = U+241F.
TEST_F(CadtransTest, ElementRenderings) {
    // 70 characters is an even length, so no pad byte is added; the cut at 64 falls inside the
    // last word, after "^Char".
    const std::string pn70 = "Mammographie^CAD^Patient^With^A^Name^Longer^Than^Sixty^Four^Characters";
    // TopLevel takes over each element and deletes it, so a case can be rendered only once.
    const struct Case {
        const char* what;
        VR* element;
        std::string expected;
    } cases[] = {
        {"FD 2.75 rounds to 3", Bytes(0x0040, 0xA161, Raw<double>({2.75}), "FD"),
         "<E0040_a161 len=\"8\" name=\"Floating Point Value\">3</E0040_a161>"},
        {"FD 1.0 and 2.0 join with a colon", Bytes(0x0040, 0xA161, Raw<double>({1.0, 2.0}), "FD"),
         "<E0040_a161 len=\"16\" name=\"Floating Point Value\">1:2</E0040_a161>"},
        {"FL big endian", Bytes(0x0070, 0x0022, Raw<float>({2.75f, -7.0f}, true), "FL", TCEndian::BigEndian),
         "<E0070_0022 len=\"8\" name=\"Graphic Data\">3:-7</E0070_0022>"},
        {"OW words 1, 2, 3", Bytes(0x0028, 0x1201, LE16({1, 2, 3}), "OW"),
         "<E0028_1201 len=\"6\" name=\"Red Palette Color Lookup Table Data\">1:2:3</E0028_1201>"},
        {"OW big endian", Bytes(0x0028, 0x1201, BE16({1, 2, 0xFFFF}), "OW", TCEndian::BigEndian),
         "<E0028_1201 len=\"6\" name=\"Red Palette Color Lookup Table Data\">1:2:65535</E0028_1201>"},
        {"US unsigned", Bytes(0x0028, 0x0010, LE16({65535}), "US"), "<E0028_0010 len=\"2\" name=\"Rows\">65535</E0028_0010>"},
        {"SS shows its first 40 bytes",
         Bytes(0x0028, 0x0106, LE16({0xFFFF, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}), "SS"),
         "<E0028_0106 len=\"44\" name=\"Smallest Image Pixel Value\">-1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20</E0028_0106>"},
        {"UL of 2^31 and above prints unsigned", Bytes(0x0040, 0xA132, LE32({1, 2147483648ull, 4294967295ull}), "UL"),
         "<E0040_a132 len=\"12\" name=\"Referenced Sample Positions\">1:2147483648:4294967295</E0040_a132>"},
        {"SL signed", Bytes(0x0018, 0x6020, LE32({0xFFFFFFF9ull}), "SL"),
         "<E0018_6020 len=\"4\" name=\"Reference Pixel X0\">-7</E0018_6020>"},
        {"a PN of 70 characters shows its first 64", Text(0x0010, 0x0010, pn70.c_str(), "PN"),
         "<E0010_0010 len=\"70\" name=\"Patient's Name\">" + pn70.substr(0, 64) + "</E0010_0010>"},
        {"text ends at its first NUL, a pad blank stays", Bytes(0x0008, 0x0070, {'A', 'B', 0, 'C', 'D', ' '}, "LO"),
         "<E0008_0070 len=\"6\" name=\"Manufacturer\">AB</E0008_0070>"},
        {"markup, control and high bytes become references",
         Bytes(0x0008, 0x0070, {'&', '<', '>', '"', '\'', 0xE9, 0x01, '\t', 0x7F, 0x1F}, "LO"),
         "<E0008_0070 len=\"10\" name=\"Manufacturer\">&amp;&lt;&gt;&quot;'&#233;&#x2401;&#9;&#127;&#x241F;</E0008_0070>"},
        {"OB shows no value", Bytes(0x0029, 0x1001, {1, 2, 3, 4}, "OB"), "<E0029_1001 len=\"4\" name=\"UNKNOWN Sequence\"></E0029_1001>"},
        {"UN takes the dictionary's type", Bytes(0x0028, 0x0011, LE16({512}), "UN"),
         "<E0028_0011 len=\"2\" name=\"Columns\">512</E0028_0011>"},
        {"a tag the dictionary does not know", Text(0x0041, 0x0010, "odd", "LO"),
         "<E0041_0010 len=\"4\" name=\"UNKNOWN Sequence\">odd </E0041_0010>"},
        {"untyped and unknown: nothing at the top level", Bytes(0x0041, 0x1001, LE16({7})), ""},
        {"no value: nothing", Bytes(0x0008, 0x0070, {}, "LO"), ""},
        {"an empty sequence", new SequenceVR(0x0040, 0xA730),
         "<S0040_a730 card=\"0\" name=\"Content Sequence\">\r\n</S0040_a730>\r\n"},
    };
    // EXPECT lets the loop go on after a mismatch, so the remaining cases are still compared and
    // their elements deleted.
    for (const Case& c : cases)
        EXPECT_EQ(TopLevel(c.element), c.expected) << c.what;
}

// Inside an item an untyped value is read by its length: 2 bytes as US, 4 bytes as UL, and any
// other length leaves the element out.
TEST_F(CadtransTest, ItemsShowUntypedNumbersAndGroupLengths) {
    DICOMDataObject item;
    item.Push(Bytes(0x0041, 0x1001, LE16({7})));
    item.Push(Bytes(0x0041, 0x1002, LE32({70000})));
    // Six bytes fit neither number type, so this element is not shown, yet the group length counts
    // it: three 8-byte headers plus 2 + 4 + 6 value bytes make 36.
    item.Push(Bytes(0x0041, 0x1003, {1, 2, 3, 4, 5, 6}));
    item.Push(Text(0x0043, 0x1001, "x", "LO"));
    std::string out;
    Cadtrans::AppendDataSet(item, out);
    EXPECT_EQ(out, "<E0041_0000 len=\"4\" name=\"UNKNOWN Sequence\">36</E0041_0000>"
                   "<E0041_1001 len=\"2\" name=\"UNKNOWN Sequence\">7</E0041_1001>"
                   "<E0041_1002 len=\"4\" name=\"UNKNOWN Sequence\">70000</E0041_1002>"
                   "<E0043_0000 len=\"4\" name=\"UNKNOWN Sequence\">10</E0043_0000>"
                   "<E0043_1001 len=\"2\" name=\"UNKNOWN Sequence\">x </E0043_1001>");
}

// card counts the null entry, but the item loop skips it and numbers items by position, so the
// dump goes from card 1 to card 3 under card="3".
TEST_F(CadtransTest, SequenceItemsAreNumberedInOrderAndANullItemKeepsItsNumber) {
    auto* sequence = new SequenceVR(0x0040, 0xA730);
    auto* first = new DICOMDataObject;
    first->Push(Text(0x0040, 0xA010, "CONTAINS", "CS"));
    auto* third = new DICOMDataObject;
    auto* nested = new SequenceVR(0x0040, 0xA730);
    auto* inner = new DICOMDataObject;
    inner->Push(Text(0x0040, 0xA040, "NUM", "CS"));
    // Below the top level the opening sequence tag gets no line end, so the first nested card
    // follows it directly; the closing tag ends its line at either level.
    nested->AddSequenceItem(inner);
    third->Push(nested);
    sequence->AddSequenceItem(first);
    // Appended straight to the array to leave a gap between two real items.
    sequence->GetSequenceArray()->append(nullptr);
    sequence->AddSequenceItem(third);
    // The first item's group length is 8 + 8 = 16. The third's 48 adds up as a 12-byte sequence
    // header, 8 for the item's start, 12 for the NUM element and 8 each for the item's and the
    // sequence's end.
    EXPECT_EQ(TopLevel(sequence),
              "<S0040_a730 card=\"3\" name=\"Content Sequence\">\r\n"
              "<card number=\"1\">\r\n"
              "<E0040_0000 len=\"4\" name=\"UNKNOWN Sequence\">16</E0040_0000>"
              "<E0040_a010 len=\"8\" name=\"Relationship Type\">CONTAINS</E0040_a010></card>\r\n"
              "<card number=\"3\">\r\n"
              "<E0040_0000 len=\"4\" name=\"UNKNOWN Sequence\">48</E0040_0000>"
              "<S0040_a730 card=\"1\" name=\"Content Sequence\"><card number=\"1\">\r\n"
              "<E0040_0000 len=\"4\" name=\"UNKNOWN Sequence\">12</E0040_0000>"
              "<E0040_a040 len=\"4\" name=\"Value Type\">NUM </E0040_a040></card>\r\n"
              "</S0040_a730>\r\n"
              "</card>\r\n"
              "</S0040_a730>\r\n");
}

// The group-length elements come from the walk's encoding and are not put into the object, which
// is why it still has its five entries at the end.
TEST_F(CadtransTest, ObjectDocumentHasAnEmptyMetaHeaderAndGroupLengths) {
    DICOMDataObject object;
    object.Push(UIValue(0x0008, 0x0016, Cadtrans::MammographyCADSRStorageUID));
    object.Push(Text(0x0010, 0x0010, "Doe^Jane", "PN"));
    // This creator claims elements 1000 to 10FF of group 0023. The walk registers it before
    // reaching (0023,1001), which is how that element gets its name; the creator itself has no
    // entry and shows the unknown one.
    object.Push(Text(0x0023, 0x0010, "QUORIN0", "LO"));
    object.Push(Bytes(0x0023, 0x1001, LE16({3}), "US"));
    object.Push(new SequenceVR(0x0040, 0xA372));
    std::string path = Scratch("object");
    ASSERT_TRUE(Cadtrans().WriteObjectAsXML(object, RWCString(path.c_str())));
    // Group lengths again count 8-byte headers and padded values: 8 + 30 = 38, 8 + 8 = 16, and (8
    // + 8) + (8 + 2) = 26. The empty sequence's 20 matches a 12-byte header and an 8-byte end.
    EXPECT_EQ(ReadFile(path + ".xml"),
              "<DICOM-IOD>\r\n<meta-header>\r\n</meta-header>\r\n<data-set>\r\n"
              "<E0008_0000 len=\"4\" name=\"UNKNOWN Sequence\">38</E0008_0000>"
              "<E0008_0016 len=\"30\" name=\"SOP Class UID\">1.2.840.10008.5.1.4.1.1.88.50</E0008_0016>"
              "<E0010_0000 len=\"4\" name=\"UNKNOWN Sequence\">16</E0010_0000>"
              "<E0010_0010 len=\"8\" name=\"Patient's Name\">Doe^Jane</E0010_0010>"
              "<E0023_0000 len=\"4\" name=\"UNKNOWN Sequence\">26</E0023_0000>"
              "<E0023_0010 len=\"8\" name=\"UNKNOWN Sequence\">QUORIN0 </E0023_0010>"
              "<E0023_1001 len=\"2\" name=\"QUORIN Demo File Version\">3</E0023_1001>"
              "<E0040_0000 len=\"4\" name=\"UNKNOWN Sequence\">20</E0040_0000>"
              "<S0040_a372 card=\"0\" name=\"Performed Procedure Code Sequence\">\r\n</S0040_a372>\r\n"
              "</data-set>\r\n</DICOM-IOD>");
    // The object is the caller's still, unchanged.
    EXPECT_EQ(object.Entries(), 5u);
}

TEST_F(CadtransTest, AnObjectDumpWithNowhereToGoWritesNothing) {
    DICOMDataObject object;
    object.Push(Text(0x0010, 0x0010, "Doe^Jane", "PN"));
    // An empty path is refused before the suffix is added; otherwise the dump would land in the
    // working directory under the bare name .xml.
    EXPECT_FALSE(Cadtrans().WriteObjectAsXML(object, RWCString()));
    EXPECT_FALSE(Exists(".xml"));
    // No folder can be made under /proc, so opening the output fails whatever account runs the
    // test.
    EXPECT_FALSE(Cadtrans().WriteObjectAsXML(object, RWCString("/proc/no-such-folder/dump")));
    std::string inTheWay = Scratch("in-the-way");
    // A directory with the output's name makes fopen fail for writing. If it cannot be made, the
    // next check would prove nothing, hence the ASSERT.
    ASSERT_EQ(::mkdir((inTheWay + ".xml").c_str(), 0755), 0);
    EXPECT_FALSE(Cadtrans().WriteObjectAsXML(object, RWCString(inTheWay.c_str())));
    ::rmdir((inTheWay + ".xml").c_str());
}

// The two saved files differ in their SOP Class UID alone, so that element must decide the answer.
TEST_F(CadtransTest, FilesAreRecognisedByTheirSOPClass) {
    std::string cad = Scratch("cad.dcm");
    std::string text = Scratch("text.dcm");
    DICOMDataObject object;
    object.Push(UIValue(0x0008, 0x0016, Cadtrans::MammographyCADSRStorageUID));
    object.Push(UIValue(0x0008, 0x0018, "1.2.3.4"));
    object.Push(Text(0x0040, 0xA040, "CONTAINER", "CS"));
    ASSERT_TRUE(object.SaveToFile(cad.c_str(), DICOMFileType(2)));
    // The test relies on this second (0008,0016) taking the place of the first in the saved file.
    object.Push(UIValue(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.88.11"));
    ASSERT_TRUE(object.SaveToFile(text.c_str(), DICOMFileType(2)));

    Cadtrans exporter;
    EXPECT_TRUE(exporter.IsMGCADSRFile(RWCString(cad.c_str())));
    EXPECT_FALSE(exporter.IsMGCADSRFile(RWCString(text.c_str())));
    EXPECT_FALSE(exporter.IsMGCADSRFile(RWCString()));
    // A plain text file stands for input that is not a DICOM object.
    EXPECT_FALSE(exporter.IsMGCADSRFile(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    // Cut short after its SOP Class UID (inside the last value, inside the last header): no CAD SR file, and no
    // dump of a part of it.
    const std::string whole = ReadFile(cad);
    // The last value is the ten bytes of "CONTAINER ": cutting 4 leaves six of them, cutting 10
    // leaves none.
    for (size_t cutBy : {4u, 10u}) {
        SCOPED_TRACE(cutBy);
        std::string cut = Scratch("cut.dcm");
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the exporter opens it.
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - cutBy);
        EXPECT_FALSE(exporter.IsMGCADSRFile(RWCString(cut.c_str())));
        // WriteFileAsXML asks IsMGCADSRFile before it opens the output, so a refused file leaves
        // no .xml behind, not even an empty one.
        EXPECT_FALSE(exporter.WriteFileAsXML(RWCString(cut.c_str())));
        EXPECT_FALSE(Exists(cut + ".xml"));
    }

    // The console entry dumps each argument after the first, as far as the count or a null one goes.
    std::vector<std::string> arguments = {"Cadtrans", cad, text, Scratch("never.dcm")};
    // The pointers lead into the strings of arguments, which must stay unchanged while they are in
    // use.
    std::vector<char*> vector;
    for (auto& a : arguments)
        vector.push_back(a.data());
    vector.push_back(nullptr);
    // A count of 3 covers the program name, cad and text, so never.dcm is not reached. The result
    // is 0 although text is refused.
    EXPECT_EQ(ExportFilesFromArguments(3, vector.data()), 0);
    std::string dump = ReadFile(cad + ".xml");
    // rfind from position 0 tests the beginning only. The meta information is walked like an item,
    // so its group length comes first.
    EXPECT_EQ(dump.rfind("<DICOM-IOD>\r\n<meta-header>\r\n<E0002_0000 ", 0), 0u) << dump;
    // Elements do not end their line, so the closing data-set tag follows the last one directly.
    EXPECT_NE(dump.find("<E0040_a040 len=\"10\" name=\"Value Type\">CONTAINER </E0040_a040></data-set>") , std::string::npos) << dump;
    // 25 is 11 characters for the data-set tag, 2 for CR LF and 12 for the last tag, which has no
    // line end.
    EXPECT_EQ(dump.substr(dump.size() - 25), "</data-set>\r\n</DICOM-IOD>");
    EXPECT_FALSE(Exists(text + ".xml"));
    // With a count of 0 the loop ends before it looks at the null array.
    EXPECT_EQ(ExportFilesFromArguments(0, nullptr), 0);
}

// RTLD_DEFAULT searches the global symbols of the whole process, so a null result means that no
// loaded library exports the name there.
TEST(CadtransLibrary, KeepsItsLogBridgeToItselfAndLinksNoJavaVM) {
    // The library's bridge functions are hidden: another library's copy can never be bound in their place.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_Z7LogInfoPKc"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_Z12LogFormattediPKcz"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_Z16LogMessageToJavaP7JNIEnv_PKcS2_"), nullptr);
    // These two exported names must be found; without them the null results above could simply
    // mean that the library was not loaded.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "ExportFilesFromArguments"), nullptr);
    EXPECT_NE(dlsym(RTLD_DEFAULT, "Java_com_quorin_structuredreporting_NativeSRHandler_createCADSRXML"), nullptr);
    // Loading the library brought no Java VM into the process.
    EXPECT_EQ(dlopen("libjvm.so", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    // Covers a VM that came in under another library name, since RTLD_NOLOAD only reports whether
    // libjvm.so itself is already loaded.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"), nullptr);
}

// GetMessage gives the first text alone, while ToString starts from the third.
TEST(QNStructRepException, TextsInReverseOrder) {
    QNStructRepException failure("message", "where", "what");
    EXPECT_EQ(failure.GetMessage().std(), "message");
    EXPECT_EQ(failure.ToString().std(), "what where message");
}

} // namespace
