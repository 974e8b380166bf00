/*
 * Checks how DICOM Part 10 files are written, opened, loaded and refused, from the header object
 * up to whole saves and loads on disk. Most tests build a small object or a raw byte vector, turn
 * it into file bytes, cut or alter those bytes, and load the result to compare values, result
 * codes and message texts. The fixture gives each test its own temporary directory, so a test may
 * count directory entries to find leftovers. Several tests change process-wide defaults, such as
 * the AE title, PDU lengths and lock wait; a new test that changes one has to put it back, or
 * later tests in the same process see it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10FileOpener.h"
#include "tagcore/files/Part10FileOutputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/files/Part10InputStreamInputStream.h"
#include "tagcore/files/Part10MemoryInputStream.h"
#include "tagcore/files/Part10OutputStreamOutputStream.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/LFStream.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/Socket.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace fs = std::filesystem;

namespace {

// Keeps everything written to it in memory, so a test can look at the bytes, or at their number,
// after any single write. Nothing is buffered, which DataSetBytes relies on when it takes the size
// after each element.
class VectorOutput : public OutputStream {
public:
    void Write(const unsigned char* data, unsigned int count) override { bytes.insert(bytes.end(), data, data + count); }
    void Flush() override {}
    std::vector<unsigned char> bytes;
};

// A source that cannot seek.
class Unseekable : public MemoryInputStream {
public:
    using MemoryInputStream::MemoryInputStream;
    // Reporting 0 here is what forces a reader to skip by reading, although the memory source
    // underneath could seek.
    int CanSeek() const override { return 0; }
};

// A header with every mandatory UID filled in, so that Open accepts it. The transfer syntax is
// Explicit VR Little Endian, and data written behind this header has to be encoded that way by the
// caller.
Part10Header FullHeader() {
    return Part10Header("1.2.840.10008.5.1.4.1.1.7", "1.2.3.4", "1.2.840.10008.1.2.1", "1.2.840.987654.7.7.2000",
                        "2.5WIN32-22SEP00", "STATION");
}

// Opening the output writes the preamble, the "DICM" mark and the meta group before it returns.
// The data set bytes then follow exactly as given; nothing checks them against the header's
// transfer syntax.
std::vector<unsigned char> WriteFile(const Part10Header& header, const std::vector<unsigned char>& dataSet) {
    VectorOutput target;
    Part10OutputStreamOutputStream out(header);
    out.Open(target);
    out.Write(dataSet.data(), static_cast<unsigned>(dataSet.size()));
    return target.bytes;
}

// A file that cannot be opened gives an empty vector instead of a failure, so callers assert on
// the size before they index into the result.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes only the first count bytes, which is how the tests cut a file short; count must not
// exceed the size of the vector. Truncating matters because the same path is written again and
// again, and a longer earlier content would otherwise leave its tail behind. The stream closes on
// return, so the file is complete before it is loaded.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes, size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
}

// A small image: UIDs, a name, a sequence of one item, Rows 33 and Columns 512, and pixel data.
void FillSmallImage(DICOMDataObject& object) {
    object.Push(Text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7", "UI"));
    object.Push(Text(0x0008, 0x0018, "1.2.3.4", "UI"));
    object.Push(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
    // Numeric values are given as raw bytes with the low byte first: {33, 0} is 33, and the {0x00,
    // 0x02} of the next element is 0x0200, or 512.
    object.Push(Bytes(0x0028, 0x0010, {33, 0}, "US"));
    object.Push(Bytes(0x0028, 0x0011, {0x00, 0x02}, "US"));
    RWTPtrSlist<VR> item;
    item.append(Text(0x0040, 0x0007, "STEP", "LO"));
    object.AddSequenceItem(0x0040, 0x0275, item);
    // Six bytes make three 16-bit words: 0x0201, 0x0403 and 0x0605. The load test compares the
    // first and the last of them.
    object.Push(Bytes(0x7FE0, 0x0010, {1, 2, 3, 4, 5, 6}, "OW"));
}

// The data set of the object as the syntax's writer writes it, and the offsets at which its top-level
// elements end (0 included).
std::vector<unsigned char> DataSetBytes(DICOMDataObject& object, const char* syntax, std::set<size_t>& boundaries) {
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString(syntax));
    VectorOutput out;
    std::unique_ptr<OutputTransferSyntax> writer(type->CreateOutputTransferSyntax(out));
    // The writer gets the object's own dictionary before the first element is saved, so both work
    // from the same definitions.
    writer->SetDataDictionary(object.GetDataDictionary());
    // Offset 0 counts as a boundary because a file cut right after its meta information holds a
    // valid, empty data set.
    boundaries = {0};
    DICOMObjectIterator walk(object, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        // Group length elements are left out. The result has to match the tail of a saved file
        // byte for byte, which the cut test asserts before it uses these offsets.
        if (element->GetElement() == 0x0000)
            continue;
        writer->SaveVR(*element);
        // One SaveVR call writes a whole top-level element, a sequence with its items included.
        // The ends of nested items therefore never become boundaries, and a cut inside the
        // sequence counts as a cut inside an element.
        boundaries.insert(out.bytes.size());
    }
    return out.bytes;
}

class Part10Files : public ::testing::Test {
protected:
    // Loads the dictionaries before any object is built, then creates a fresh directory. mkdtemp
    // overwrites the XXXXXX in place, so the pattern has to be a writable array and not a pointer
    // to a literal.
    void SetUp() override {
        LoadShippedDictionaries();
        char pattern[] = "/tmp/qn-part10-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Removes the directory with all it holds, so the tests need not delete the files they write.
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

// Builds a header from group 2 elements with one mandatory element left out at a time, so each
// message can only come from that one gap. The order in which several gaps would be reported is
// not covered.
TEST_F(Part10Files, HeaderFromGroupTwoChecksWhatIsMissing) {
    struct Case {
        std::vector<unsigned short> present;
        // With 1, a missing version and a private creator without its information are let through.
        // A missing transfer syntax is still refused, since without it the data set cannot be
        // decoded.
        int lenient;
        const char* error; // null: accepted
    };
    const std::vector<unsigned short> all = {0x0001, 0x0002, 0x0003, 0x0010, 0x0012};
    const Case cases[] = {
        {all, 0, nullptr},
        {{0x0002, 0x0003, 0x0010, 0x0012}, 0, "Missing/bad FileMetaInformationVersion"},
        {{0x0002, 0x0003, 0x0010, 0x0012}, 1, nullptr},
        {{0x0001, 0x0002, 0x0003, 0x0012}, 1, "Missing TransferSyntaxUID"},
        {{0x0001, 0x0003, 0x0010, 0x0012}, 0, "Missing MediaStorageSOPClassUID"},
        {{0x0001, 0x0002, 0x0010, 0x0012}, 0, "Missing MediaStorageSOPInstanceUID"},
        {{0x0001, 0x0002, 0x0003, 0x0010}, 0, "Missing ImplementationClassUID"},
        {{0x0001, 0x0002, 0x0003, 0x0010, 0x0012, 0x0100}, 0,
         "PrivateInformationCreatorUID present but missing PrivateInformation"},
        {{0x0001, 0x0002, 0x0003, 0x0010, 0x0012, 0x0100}, 1, nullptr},
    };
    for (const Case& c : cases) {
        DICOMDataObject group;
        for (unsigned short element : c.present) {
            // The version is binary, two bytes {0, 1}, and has to be read back as 1. All other
            // elements take the same dummy UID, because only their presence is under test.
            if (element == 0x0001)
                group.Push(Bytes(2, element, {0, 1}, "OB"));
            else
                group.Push(Text(2, element, "1.2.3", "UI"));
        }
        SCOPED_TRACE(c.error ? c.error : "accepted");
        try {
            // The constructor does the checking and reports through ConstructorError. Reaching the
            // next line therefore means the group was accepted, and the case must have no error
            // text.
            Part10Header header(nullptr, group, 0, c.lenient);
            EXPECT_EQ(c.error, nullptr);
            // This holds for the lenient case without a version element too: the header then
            // reports version 1 rather than 0.
            EXPECT_EQ(header.GetVersion(), 1);
            EXPECT_EQ(header.GetPrivateInformation(), nullptr);
        } catch (const ConstructorError& e) {
            // Stops before the string comparison when an accepted case throws, and prints the
            // message that was not expected.
            ASSERT_NE(c.error, nullptr) << e.GetMessageA().data();
            EXPECT_STREQ(e.GetMessageA().data(), c.error);
        }
    }
    // Versions 0 and 1 are supported, while 2 and 3 are not.
    for (unsigned short version : {0, 1})
        EXPECT_EQ(Part10Header::IsSupported(version), 1);
    for (unsigned short version : {2, 3})
        EXPECT_EQ(Part10Header::IsSupported(version), 0);
}

// Looks at the values a header puts into its group 2 elements: what is cut, trimmed, padded or
// filled in. It then checks that a copied header outlives its source.
TEST_F(Part10Files, HeaderValuesAsWrittenAndCopied) {
    // Each argument tests a rule: an empty instance UID, a version name of 20 characters where 16
    // fit, and a title with two leading spaces.
    Part10Header header("1.2", "", "1.2.840.10008.1.2", "1.3", "ABCDEFGHIJKLMNOPQRST", "  ABCDEFGH");
    EXPECT_EQ(header.AsDICOMDataObject(0), nullptr); // no instance UID
    // The argument 1 asks for the object in spite of the missing UID. The caller owns what is
    // returned, hence the unique_ptr.
    std::unique_ptr<DICOMDataObject> group(header.AsDICOMDataObject(1));
    ASSERT_NE(group, nullptr);
    RWCString text;
    ASSERT_EQ(group->GetString(2, 0x0013, text), 1);
    // The 20 letters A to T are cut after the sixteenth, which is P.
    EXPECT_STREQ(text.data(), "ABCDEFGHIJKLMNOP");
    ASSERT_NE(group->GetVR(2, 0x0016), nullptr);
    // The leading spaces are dropped and the eight letters are filled up with spaces to 16. The
    // comparison takes raw bytes because a string getter might hide the padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(group->GetVR(2, 0x0016)->GetData()), 16), "ABCDEFGH        ");
    // The missing instance UID is still present as an element, with length zero.
    EXPECT_EQ(group->GetVR(2, 0x0003)->GetLength(), 0u);

    // The process default title stands in for a missing one.
    RWCString previous = AETitle::GetDefaultAETitle();
    TCKInitializer::SetDefaultAETitle("QUORIN");
    header.SetSourceAETitle("");
    group.reset(header.AsDICOMDataObject(1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(group->GetVR(2, 0x0016)->GetData()), 16), "QUORIN          ");
    TCKInitializer::SetDefaultAETitle(previous);

    unsigned char* preamble = new unsigned char[128];
    std::memset(preamble, 7, 128);
    unsigned char* information = new unsigned char[3]{1, 2, 3};
    auto* source = new Part10Header(preamble, "1.2", "1.3", "1.2.840.10008.1.2", "1.4", "V", "AE", "1.5", information, 3);
    Part10Header copy(*source);
    // The source is destroyed before the copy is read, so the copy must not depend on anything the
    // source frees. The last byte of the preamble and of the private information are compared to
    // show that the full lengths were copied.
    delete source;
    ASSERT_NE(copy.GetPreamble(), nullptr);
    EXPECT_EQ(copy.GetPreamble()[127], 7);
    ASSERT_EQ(copy.GetPrivateInformationLength(), 3u);
    EXPECT_EQ(copy.GetPrivateInformation()[2], 3);
}

// Follows one file through the writer and back through the memory reader, using the group length
// as the common measure. It then covers a refused pushback and headers that the writer refuses.
TEST_F(Part10Files, WrittenMetaInformationIsReadBack) {
    // One explicit little endian element of ten bytes: (0008,0060), CS, length 2, "MR".
    const std::vector<unsigned char> dataSet = {0x08, 0x00, 0x60, 0x00, 'C', 'S', 2, 0, 'M', 'R'};
    std::vector<unsigned char> file = WriteFile(FullHeader(), dataSet);
    // The fixed start takes 144 bytes: 128 of preamble, 4 for "DICM" and 12 for the group length
    // element. The fixed offsets used below are in range only beyond that.
    ASSERT_GT(file.size(), 144u);
    // No preamble was given to the header, so the writer fills it with zeros.
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + 128), std::vector<unsigned char>(128, 0));
    EXPECT_EQ(std::string(file.begin() + 128, file.begin() + 132), "DICM");
    const unsigned char groupLength[] = {2, 0, 0, 0, 'U', 'L', 4, 0};
    EXPECT_EQ(std::memcmp(file.data() + 132, groupLength, 8), 0);
    // The group length is put together from its four bytes, low byte first. It counts what follows
    // its own value, so the data set starts at 144 plus this length.
    unsigned length = file[140] | (file[141] << 8) | (file[142] << 16) | (file[143] << 24);
    EXPECT_EQ(file.size(), 144 + length + dataSet.size());

    const unsigned char* data = file.data();
    Part10MemoryInputStream in(static_cast<unsigned>(file.size()), data, 0, 0);
    ASSERT_NE(in.GetPart10Header(), nullptr);
    EXPECT_EQ(in.GetHeaderSize(), static_cast<int>(144 + length));
    // Opening consumes the whole meta group and stops on the first byte of the data set. Positions
    // count from the start of the file, not of the data set.
    EXPECT_EQ(in.GetStreamPosition(), 144 + length);
    EXPECT_STREQ(in.GetTransferSyntaxUID().data(), "1.2.840.10008.1.2.1");
    EXPECT_STREQ(in.GetPart10Header()->GetSourceAETitle().data(), "STATION");
    std::vector<unsigned char> rest(dataSet.size());
    EXPECT_EQ(in.Read(rest.data(), static_cast<unsigned>(rest.size())), rest.size());
    EXPECT_EQ(rest, dataSet);

    // The pushback limit and its checks.
    std::vector<unsigned char> back(257, 0);
    EXPECT_THROW(in.Pushback(back.data(), 257), StreamIOException);
    // A header missing a UID is refused with the code that names what is missing.
    const struct {
        Part10Header header;
        TCResultCode code;
    } incomplete[] = {
        {Part10Header("1.2", "", "1.2.840.10008.1.2.1", "1.3", "V"), TCNoSOPInstanceUID},
        {Part10Header("", "1.2.3", "1.2.840.10008.1.2.1", "1.3", "V"), TCNoSOPClassUID},
        {Part10Header("1.2", "1.2.3", "1.2.840.10008.1.2.1", "", "V"), TCRequiredElementMissing},
    };
    for (const auto& c : incomplete) {
        VectorOutput target;
        // An incomplete header passes through this constructor; the check happens in Open. That is
        // why only Open stands inside the try block.
        Part10OutputStreamOutputStream out(c.header);
        try {
            out.Open(target);
            FAIL();
        } catch (const StreamIOException& e) {
            EXPECT_EQ(e.GetResultCode(), c.code);
        }
    }
}

// A file of a small image in each file type, cut at every byte of its data set: only a cut between two
// top-level elements loads (a Part 10 file with an empty data set included). A partial element header is
// the end of the file (result 2) in every encoding, big endian too, and so is one stray byte after the
// last element. The whole file loads with the values it holds, read in its own byte order by every typed
// getter, also into an object made little endian.
TEST_F(Part10Files, EveryCutOfTheDataSetFailsButBetweenElements) {
    DICOMDataObject object;
    FillSmallImage(object);
    const struct {
        DICOMFileType type;
        const char* syntax;
        TCEndian::EndianType order;
    } files[] = {
        {DICOMFileImplicitLittleEndian, "1.2.840.10008.1.2", TCEndian::LittleEndian},
        {DICOMFileExplicitLittleEndian, "1.2.840.10008.1.2.1", TCEndian::LittleEndian},
        {DICOMFileExplicitBigEndian, "1.2.840.10008.1.2.2", TCEndian::BigEndian},
    };
    TCResultCode result;
    int systemError;
    for (const auto& file : files) {
        SCOPED_TRACE(file.syntax);
        const std::string whole = Path("whole.dcm");
        // The save chooses the encoding by file type, while the syntax string beside it in the
        // table drives the separate writer used for the offsets. The two columns must name the
        // same encoding.
        ASSERT_EQ(object.SaveToFile(whole.c_str(), file.type, result, systemError, 0, nullptr), 1);
        std::vector<unsigned char> bytes = ReadBytes(whole);
        std::set<size_t> boundaries;
        const std::vector<unsigned char> dataSet = DataSetBytes(object, file.syntax, boundaries);
        ASSERT_GT(bytes.size(), dataSet.size());
        // The length of the meta group depends on the UIDs in it, so the start of the data set is
        // found by subtraction from the end.
        const size_t header = bytes.size() - dataSet.size();
        // If the tail differed from the separately written data set, the boundaries would not fit
        // the file and the loop below would judge the wrong cuts.
        ASSERT_TRUE(std::equal(dataSet.begin(), dataSet.end(), bytes.begin() + static_cast<long>(header)));

        DICOMDataObject loaded(TCEndian::LittleEndian);
        ASSERT_EQ(loaded.LoadFromFile(RWCString(whole.c_str()), result, systemError), 1);
        // The object was made little endian, but after the load it reports the order of the file.
        // For the big endian file this means the load replaced the order it was constructed with.
        EXPECT_EQ(loaded.GetEndian(), file.order);
        unsigned short rows = 0;
        EXPECT_EQ(loaded.GetUINT16(0x0028, 0x0010, rows), 1);
        EXPECT_EQ(rows, 33);
        EXPECT_EQ(loaded.GetUINT16(0x0028, 0x0010), 33);
        EXPECT_EQ(loaded.GetUINT16(0x0028, 0x0011), 512);
        unsigned short words[3] = {};
        // The size is in bytes: three words, six bytes. The words come out the same from all three
        // files, because the big endian file stores each word swapped and the getter swaps it
        // back.
        EXPECT_EQ(loaded.GetWords(0x7FE0, 0x0010, words, sizeof words), 1);
        EXPECT_EQ(words[0], 0x0201);
        EXPECT_EQ(words[2], 0x0605);

        const std::string cut = Path("cut.dcm");
        // The last round, one past the data set's size, does not cut anything; it appends a single
        // zero byte to the whole file instead.
        for (size_t length = 0; length <= dataSet.size() + 1; ++length) {
            SCOPED_TRACE(length);
            if (length <= dataSet.size()) {
                WriteBytes(cut, bytes, header + length);
            } else {
                std::vector<unsigned char> stray = bytes;
                stray.push_back(0x00);
                WriteBytes(cut, stray, stray.size());
            }
            const bool boundary = boundaries.count(length) != 0;
            DICOMDataObject partial;
            EXPECT_EQ(partial.LoadFromFile(RWCString(cut.c_str()), result, systemError), boundary ? 1 : 0);
            // Names the cuts whose exact code is checked: one or three bytes past the end of an
            // element, and the stray byte. With a boundary at 0, these are the cuts at 1 and 3,
            // both inside the next tag. Length 0 never reaches the subtraction, since 0 is itself
            // a boundary. Other cuts inside an element must fail, but their code is left open.
            const bool partialHeader = (length > dataSet.size()) || (!boundary && boundaries.count(length - 1)) ||
                                       (length >= 3 && boundaries.count(length - 3));
            if (!boundary && partialHeader) {
                EXPECT_EQ(result, TCEndOfFile) << TCResult::Describe(result).data();
            }
        }
    }
}

// Data that is no data set fails: a Part 10 file cut anywhere before the end of its meta information (a
// preamble and "DICM" make a Part 10 file whatever its length; after the group length, also between two
// elements of the group, as a file cut short), and bare data that holds nothing but group lengths. A Part 10
// file with an empty data set loads.
TEST_F(Part10Files, CutMetaInformationAndEmptyBareDataFail) {
    DICOMDataObject object;
    FillSmallImage(object);
    TCResultCode result;
    int systemError;
    const std::string whole = Path("whole.dcm");
    ASSERT_EQ(object.SaveToFile(whole.c_str(), DICOMFileExplicitLittleEndian, result, systemError, 0, nullptr), 1);
    const std::vector<unsigned char> bytes = ReadBytes(whole);
    ASSERT_GT(bytes.size(), 200u);
    std::set<size_t> boundaries;
    // Only the size is needed here; the boundaries are filled because the helper always delivers
    // them.
    const size_t dataSet = DataSetBytes(object, "1.2.840.10008.1.2.1", boundaries).size();
    const size_t metaEnd = bytes.size() - dataSet;
    const std::string cut = Path("cut.dcm");
    // Stops one short of metaEnd, since a file cut exactly there is complete and is loaded further
    // down. Length 0 is an empty file.
    for (size_t length = 0; length < metaEnd; ++length) {
        SCOPED_TRACE(length);
        WriteBytes(cut, bytes, length);
        DICOMDataObject partial;
        EXPECT_EQ(partial.LoadFromFile(RWCString(cut.c_str()), result, systemError), 0);
        EXPECT_NE(result, TCNoError);
        // From 144 bytes on, the preamble, the mark and the whole group length element are there,
        // and the failure must be reported as the end of the file. Shorter cuts may give any code
        // but TCNoError.
        if (length >= 132 + 12) {
            EXPECT_EQ(result, TCEndOfFile) << TCResult::Describe(result).data();
        }
        if (length >= 132) {
            // Read as a Part 10 file, never guessed as a bare data set.
            try {
                // Both flags are 1, as in the bare data set tests, so guessing is permitted here.
                // The mark alone has to keep the reader from doing so.
                Part10FileInputStream in(RWCString(cut.c_str()), 1, 1);
                FAIL() << "opened";
            } catch (const StreamIOException& e) {
                EXPECT_NE(std::string(e.GetMessageA().data()).find("Part10InputStream::Open(): "), std::string::npos)
                    << e.GetMessageA().data();
            }
        }
    }

    // Eight zero bytes read as a group length, and sixteen as two: no data set.
    for (size_t count : {8u, 16u}) {
        WriteBytes(cut, std::vector<unsigned char>(count, 0), count);
        DICOMDataObject none;
        EXPECT_EQ(none.LoadFromFile(RWCString(cut.c_str()), result, systemError), 0);
        EXPECT_EQ(result, TCParseFailed);
    }
    // The meta information alone: a Part 10 file with an empty data set.
    WriteBytes(cut, bytes, bytes.size() - dataSet);
    DICOMDataObject empty;
    EXPECT_EQ(empty.LoadFromFile(RWCString(cut.c_str()), result, systemError), 1);
    EXPECT_EQ(empty.Entries(), 0u);
    // The bare data set loads.
    WriteBytes(cut, std::vector<unsigned char>(bytes.end() - static_cast<long>(dataSet), bytes.end()), dataSet);
    DICOMDataObject bare;
    // The bare data carries no transfer syntax, so this load works only if the encoding is
    // recognised from the first element.
    EXPECT_EQ(bare.LoadFromFile(RWCString(cut.c_str()), result, systemError), 1);
    EXPECT_EQ(bare.GetUINT16(0x0028, 0x0010), 33);
}

// What looks wrong but is allowed stays loadable: a meta group whose group length lies (the length is not
// used to find the end of the group), and encapsulated pixel data whose offset table is no multiple of 4.
TEST_F(Part10Files, AllowedOdditiesStayLoadable) {
    DICOMDataObject object;
    FillSmallImage(object);
    TCResultCode result;
    int systemError;
    const std::string whole = Path("whole.dcm");
    ASSERT_EQ(object.SaveToFile(whole.c_str(), DICOMFileExplicitLittleEndian, result, systemError, 0, nullptr), 1);
    std::vector<unsigned char> bytes = ReadBytes(whole);
    // (0002,0000) UL: the value's four bytes follow the preamble, "DICM" and the 8-byte header.
    ASSERT_EQ(std::memcmp(bytes.data() + 132, "\x02\x00\x00\x00UL\x04\x00", 8), 0);
    // Both low bytes of the length take the value, giving 0, 4112 and 65535. One claims that the
    // group ends at once, the others that it runs on well past its true end.
    for (unsigned char lie : {0x00, 0x10, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(lie));
        std::vector<unsigned char> lying = bytes;
        lying[140] = lie;
        lying[141] = lie;
        const std::string path = Path("lying.dcm");
        WriteBytes(path, lying, lying.size());
        DICOMDataObject loaded;
        ASSERT_EQ(loaded.LoadFromFile(RWCString(path.c_str()), result, systemError), 1) << result;
        // Comparing all values shows that the data set was read from its true start, which a mere
        // success would not prove.
        EXPECT_EQ(loaded.ValueEquals(object), 1);
    }

    // An offset table of 6 bytes, then one fragment.
    Part10Header jpeg("1.2.840.10008.5.1.4.1.1.7", "1.2.3.4", "1.2.840.10008.1.2.4.50", "1.2.840.987654.7.7.2000",
                      "2.5WIN32-22SEP00", "STATION");
    // Offsets are 32 bits each, so a table of 6 bytes holds one and a half of them. The single
    // fragment is only a JPEG start marker followed by an end marker.
    const std::vector<unsigned char> dataSet = {
        0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,     // (7FE0,0010) OB, undefined length
        0xFE, 0xFF, 0x00, 0xE0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0,               // offset table of 6 bytes
        0xFE, 0xFF, 0x00, 0xE0, 4, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xD9,         // one fragment
        0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0};                                // sequence delimiter
    const std::vector<unsigned char> file = WriteFile(jpeg, dataSet);
    const std::string path = Path("odd-table.dcm");
    WriteBytes(path, file, file.size());
    DICOMDataObject loaded;
    ASSERT_EQ(loaded.LoadFromFile(RWCString(path.c_str()), result, systemError), 1) << result;
    EXPECT_NE(loaded.GetVR(0x7FE0, 0x0010), nullptr);
}

// Without a header, the encoding is worked out from the first eight bytes: whether two letters of
// a VR stand after the tag, and in which order tag and length make sense.
TEST_F(Part10Files, BareDataSetsAreGuessedFromTheirFirstBytes) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char* uid;
    };
    // The first three cases are (0008,0005) with length 10 in each encoding. In the last one the
    // tag is zero and looks the same in both orders, so the length has to decide: 00 04 is 4 in
    // big endian but 1024 in little endian.
    const Case cases[] = {
        {{0x08, 0x00, 0x05, 0x00, 'C', 'S', 0x0A, 0x00}, "1.2.840.10008.1.2.1"},
        {{0x00, 0x08, 0x00, 0x05, 'C', 'S', 0x00, 0x0A}, "1.2.840.10008.1.2.2"},
        {{0x08, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x00, 0x00}, "1.2.840.10008.1.2"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "1.2.840.10008.1.2"},
        {{0, 0, 0, 0, 'U', 'L', 0x00, 0x04}, "1.2.840.10008.1.2.2"},
    };
    for (const Case& c : cases) {
        const unsigned char* data = c.bytes.data();
        Part10MemoryInputStream in(8, data, 1, 1);
        EXPECT_EQ(in.GetPart10Header(), nullptr);
        EXPECT_EQ(in.GetHeaderSize(), 0);
        EXPECT_STREQ(in.GetTransferSyntaxUID().data(), c.uid);
        // The bytes looked at for the guess are given back, so the caller reads the data set from
        // its first byte.
        EXPECT_EQ(in.GetStreamPosition(), 0u);
    }
    // One byte less than the guess needs. The reader refuses it even though bare data is allowed.
    const unsigned char seven[7] = {};
    const unsigned char* data = seven;
    try {
        Part10MemoryInputStream in(7, data, 1, 1);
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_STREQ(e.GetMessageA().data(), "Part10InputStream::Open(): File less than 8 bytes long");
        EXPECT_EQ(e.GetResultCode(), TCParseFailed);
    }
    // Skipping on a source that cannot seek reads and drops exactly the count.
    std::vector<unsigned char> bare(400, 0);
    // 400 zeros open as implicit little endian, as in the case of eight zeros above; only the
    // positions matter here.
    Unseekable source(bare.data(), 400);
    Part10InputStreamInputStream in;
    in.Open(source, 1, 1);
    EXPECT_EQ(in.Skip(100), 100u);
    EXPECT_EQ(in.GetStreamPosition(), 100u);
}

TEST_F(Part10Files, FileOpenFailuresReportTheSystemError) {
    // Missing and empty files, and a directory: refusals that cannot pass fail at once, without a lock wait.
    std::ofstream(Path("empty.dcm")).close();
    fs::create_directories(Path("folder"));
    // The lock wait is a process-wide default. At 0, an open that is refused returns immediately
    // instead of trying again.
    LFStream::SetDefaultLockWaitTime(0);
    struct Case {
        std::string path;
        TCResultCode code;
        int error;
        const char* text;
    };
    // A missing file carries the system's error number. An empty file was opened without trouble,
    // so it reports a parse failure with system error 0.
    const Case cases[] = {
        {Path("missing.dcm"), TCSystemCallFailed, ENOENT, "File open failed"},
        {Path("empty.dcm"), TCParseFailed, 0, "Empty file"},
    };
    for (const Case& c : cases) {
        try {
            Part10FileInputStream in(RWCString(c.path.c_str()), 1, 1);
            FAIL() << c.path;
        } catch (const StreamIOException& e) {
            EXPECT_EQ(e.GetResultCode(), c.code);
            EXPECT_EQ(e.GetSystemErrorCode(), c.error);
            // The whole text is compared, path included, so the message has to tell the user which
            // file failed.
            EXPECT_EQ(std::string(e.GetMessageA().data()), "Part10FileInputStream::Open(" + c.path + "): " + c.text);
        }
    }
    Part10Header header = FullHeader();
    try {
        // A directory cannot be opened for writing. The failure must arrive from the constructor
        // with the system's own code, EISDIR.
        Part10FileOutputStream out(RWCString(Path("folder").c_str()), header);
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCSystemCallFailed);
        EXPECT_EQ(e.GetSystemErrorCode(), EISDIR);
    }
    // A load that cannot open the file says why, never "no error".
    DICOMDataObject object;
    TCResultCode result;
    int systemError;
    EXPECT_EQ(object.LoadFromFile(RWCString(Path("missing.dcm").c_str()), result, systemError), 0);
    EXPECT_EQ(result, TCSystemCallFailed);
    EXPECT_EQ(systemError, ENOENT);
}

// A save that fails part way leaves the earlier file as it was, and nothing beside it.
TEST_F(Part10Files, SavingReplacesTheTargetOnlyWhenComplete) {
    const std::string target = Path("image.dcm");
    std::ofstream(target, std::ios::binary) << "earlier content";
    {
        // Bytes have already been written when Discard is called. Neither they nor the destructor
        // that follows may touch the earlier file.
        Part10FileOutputStream out(RWCString(target.c_str()), FullHeader());
        const unsigned char bytes[] = {1, 2, 3, 4};
        out.Write(bytes, 4);
        out.Discard();
    }
    {
        try {
            // Here nobody calls Discard: the exception destroys the stream while it unwinds, and
            // the destructor has to treat the save as incomplete.
            Part10FileOutputStream out(RWCString(target.c_str()), FullHeader());
            throw std::runtime_error("writing failed");
        } catch (const std::runtime_error&) {
        }
    }
    std::ifstream in(target, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "earlier content");
    // Exactly one directory entry means that no temporary file was left beside the target by
    // either attempt.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // An object that cannot be written (no SOP class) leaves no new file either.
    DICOMDataObject object;
    TCResultCode result;
    int systemError;
    EXPECT_EQ(object.SaveToFile(Path("new.dcm").c_str(), DICOMFileExplicitLittleEndian, result, systemError, 0, nullptr),
              0);
    EXPECT_EQ(result, TCNoSOPClassUID);
    // The object still lacks its SOP class, yet the code differs from the one above. The file type
    // is therefore judged before the contents of the object.
    EXPECT_EQ(object.SaveToFile(Path("new.dcm").c_str(), static_cast<DICOMFileType>(4), result, systemError, 0, nullptr),
              0);
    EXPECT_EQ(result, TCInternalError);
    EXPECT_FALSE(fs::exists(Path("new.dcm")));

    // A complete save replaces it.
    object.Push(Text(8, 0x0016, "1.2.840.10008.5.1.4.1.1.7", "UI"));
    object.Push(Text(8, 0x0018, "1.2.3.4", "UI"));
    object.Push(Text(0x10, 0x10, "DOE^JOHN", "PN"));
    ASSERT_EQ(object.SaveToFile(target.c_str(), DICOMFileExplicitBigEndian, result, systemError, 0, nullptr), 1);
    DICOMDataObject loaded;
    ASSERT_EQ(loaded.LoadFromFile(RWCString(target.c_str()), result, systemError), 1);
    RWCString name;
    ASSERT_EQ(loaded.GetString(0x10, 0x10, name), 1);
    EXPECT_STREQ(name.data(), "DOE^JOHN");
    // The new file took the place of the old one under the same name, so there is still a single
    // entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The first five checks read process-wide values as they are before anyone sets them, so no
// earlier test in the process may leave a PDU length, timer or buffer size changed.
TEST_F(Part10Files, ToolkitDefaultsAndTheirRules) {
    EXPECT_EQ(PDUInputStream::GetDefaultMaxPDUReceiveLength(), 32768u);
    EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), 32768u);
    EXPECT_EQ(PDU_Service::GetDefaultARRTimer(), 180);
    EXPECT_EQ(Socket::GetDefaultTimeout(), 300);
    EXPECT_EQ(LFStream::GetDefaultBufferSize(), 4096u);
    struct Case {
        unsigned given, receive, send;
    };
    // Lengths that are too small are raised, not refused. A given 5 becomes 8 for receiving and 14
    // for sending; 0 stays 0 for receiving but becomes 14 for sending; 16384 passes unchanged.
    for (const Case& c : {Case{5, 8, 14}, Case{0, 0, 14}, Case{16384, 16384, 16384}}) {
        TCKInitializer::SetDefaultMaxPDUReceiveLength(c.given);
        TCKInitializer::SetDefaultMaxPDUSendLength(c.given);
        EXPECT_EQ(PDUInputStream::GetDefaultMaxPDUReceiveLength(), c.receive);
        EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), c.send);
    }
    // Puts back the lengths that the checks at the top of this test expect.
    TCKInitializer::SetDefaultMaxPDUReceiveLength(32768);
    TCKInitializer::SetDefaultMaxPDUSendLength(32768);
    TCKInitializer::SetDefaultFileLockWaitTime(3);
    EXPECT_EQ(LFStream::GetDefaultLockWaitTime(), 3u);
    TCKInitializer::SetDefaultFileLockWaitTime(0);
    EXPECT_EQ(TCKInitializer::SetDataDictionary(RWCString("")), 0);
    // The path is joined at compile time, so QN_SOURCE_DIR has to be defined as a string literal
    // by the build.
    EXPECT_EQ(TCKInitializer::SetUIDDictionary(RWCString(QN_SOURCE_DIR "/data/uiddict.txt")), 1);
}

} // namespace
