#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/element/VR.h"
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
    int CanSeek() const override { return 0; }
};

Part10Header FullHeader() {
    return Part10Header("1.2.840.10008.5.1.4.1.1.7", "1.2.3.4", "1.2.840.10008.1.2.1", "1.2.840.987654.7.7.2000",
                        "2.5WIN32-22SEP00", "STATION");
}

std::vector<unsigned char> WriteFile(const Part10Header& header, const std::vector<unsigned char>& dataSet) {
    VectorOutput target;
    Part10OutputStreamOutputStream out(header);
    out.Open(target);
    out.Write(dataSet.data(), static_cast<unsigned>(dataSet.size()));
    return target.bytes;
}

class Part10Files : public ::testing::Test {
protected:
    void SetUp() override {
        LoadShippedDictionaries();
        char pattern[] = "/tmp/qn-part10-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(Part10Files, HeaderFromGroupTwoChecksWhatIsMissing) {
    struct Case {
        std::vector<unsigned short> present;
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
            if (element == 0x0001)
                group.Push(Bytes(2, element, {0, 1}, "OB"));
            else
                group.Push(Text(2, element, "1.2.3", "UI"));
        }
        SCOPED_TRACE(c.error ? c.error : "accepted");
        try {
            Part10Header header(nullptr, group, 0, c.lenient);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(header.GetVersion(), 1);
            EXPECT_EQ(header.GetPrivateInformation(), nullptr);
        } catch (const ConstructorError& e) {
            ASSERT_NE(c.error, nullptr) << e.GetMessageA().data();
            EXPECT_STREQ(e.GetMessageA().data(), c.error);
        }
    }
    for (unsigned short version : {0, 1})
        EXPECT_EQ(Part10Header::IsSupported(version), 1);
    for (unsigned short version : {2, 3})
        EXPECT_EQ(Part10Header::IsSupported(version), 0);
}

TEST_F(Part10Files, HeaderValuesAsWrittenAndCopied) {
    Part10Header header("1.2", "", "1.2.840.10008.1.2", "1.3", "ABCDEFGHIJKLMNOPQRST", "  ABCDEFGH");
    EXPECT_EQ(header.AsDICOMDataObject(0), nullptr); // no instance UID
    std::unique_ptr<DICOMDataObject> group(header.AsDICOMDataObject(1));
    ASSERT_NE(group, nullptr);
    RWCString text;
    ASSERT_EQ(group->GetString(2, 0x0013, text), 1);
    EXPECT_STREQ(text.data(), "ABCDEFGHIJKLMNOP");
    ASSERT_NE(group->GetVR(2, 0x0016), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(group->GetVR(2, 0x0016)->GetData()), 16), "ABCDEFGH        ");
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
    delete source;
    ASSERT_NE(copy.GetPreamble(), nullptr);
    EXPECT_EQ(copy.GetPreamble()[127], 7);
    ASSERT_EQ(copy.GetPrivateInformationLength(), 3u);
    EXPECT_EQ(copy.GetPrivateInformation()[2], 3);
}

TEST_F(Part10Files, WrittenMetaInformationIsReadBack) {
    const std::vector<unsigned char> dataSet = {0x08, 0x00, 0x60, 0x00, 'C', 'S', 2, 0, 'M', 'R'};
    std::vector<unsigned char> file = WriteFile(FullHeader(), dataSet);
    ASSERT_GT(file.size(), 144u);
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + 128), std::vector<unsigned char>(128, 0));
    EXPECT_EQ(std::string(file.begin() + 128, file.begin() + 132), "DICM");
    const unsigned char groupLength[] = {2, 0, 0, 0, 'U', 'L', 4, 0};
    EXPECT_EQ(std::memcmp(file.data() + 132, groupLength, 8), 0);
    unsigned length = file[140] | (file[141] << 8) | (file[142] << 16) | (file[143] << 24);
    EXPECT_EQ(file.size(), 144 + length + dataSet.size());

    const unsigned char* data = file.data();
    Part10MemoryInputStream in(static_cast<unsigned>(file.size()), data, 0, 0);
    ASSERT_NE(in.GetPart10Header(), nullptr);
    EXPECT_EQ(in.GetHeaderSize(), static_cast<int>(144 + length));
    EXPECT_EQ(in.GetStreamPosition(), 144 + length);
    EXPECT_STREQ(in.GetTransferSyntaxUID().data(), "1.2.840.10008.1.2.1");
    EXPECT_STREQ(in.GetPart10Header()->GetSourceAETitle().data(), "STATION");
    std::vector<unsigned char> rest(dataSet.size());
    EXPECT_EQ(in.Read(rest.data(), static_cast<unsigned>(rest.size())), rest.size());
    EXPECT_EQ(rest, dataSet);

    // The pushback limit and its checks.
    std::vector<unsigned char> back(257, 0);
    EXPECT_THROW(in.Pushback(back.data(), 257), StreamIOException);
    Part10Header incomplete("1.2", "", "1.2.840.10008.1.2.1", "1.3", "V");
    VectorOutput target;
    Part10OutputStreamOutputStream out(incomplete);
    try {
        out.Open(target);
        FAIL();
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCInvalidFileHandle);
    }
}

TEST_F(Part10Files, BareDataSetsAreGuessedFromTheirFirstBytes) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char* uid;
    };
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
        EXPECT_EQ(in.GetStreamPosition(), 0u);
    }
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
    LFStream::SetDefaultLockWaitTime(0);
    struct Case {
        std::string path;
        TCResultCode code;
        int error;
        const char* text;
    };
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
            EXPECT_EQ(std::string(e.GetMessageA().data()), "Part10FileInputStream::Open(" + c.path + "): " + c.text);
        }
    }
    Part10Header header = FullHeader();
    try {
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
        Part10FileOutputStream out(RWCString(target.c_str()), FullHeader());
        const unsigned char bytes[] = {1, 2, 3, 4};
        out.Write(bytes, 4);
        out.Discard();
    }
    {
        try {
            Part10FileOutputStream out(RWCString(target.c_str()), FullHeader());
            throw std::runtime_error("writing failed");
        } catch (const std::runtime_error&) {
        }
    }
    std::ifstream in(target, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "earlier content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // An object that cannot be written (no SOP class) leaves no new file either.
    DICOMDataObject object;
    TCResultCode result;
    int systemError;
    EXPECT_EQ(object.SaveToFile(Path("new.dcm").c_str(), DICOMFileExplicitLittleEndian, result, systemError, 0, nullptr),
              0);
    EXPECT_EQ(result, TCSOPClassNotSupported);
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Part10Files, ToolkitDefaultsAndTheirRules) {
    EXPECT_EQ(PDUInputStream::GetDefaultMaxPDUReceiveLength(), 32768u);
    EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), 32768u);
    EXPECT_EQ(PDU_Service::GetDefaultARRTimer(), 180);
    EXPECT_EQ(Socket::GetDefaultTimeout(), 300);
    EXPECT_EQ(LFStream::GetDefaultBufferSize(), 4096u);
    struct Case {
        unsigned given, receive, send;
    };
    for (const Case& c : {Case{5, 8, 14}, Case{0, 0, 14}, Case{16384, 16384, 16384}}) {
        TCKInitializer::SetDefaultMaxPDUReceiveLength(c.given);
        TCKInitializer::SetDefaultMaxPDUSendLength(c.given);
        EXPECT_EQ(PDUInputStream::GetDefaultMaxPDUReceiveLength(), c.receive);
        EXPECT_EQ(PDUOutputStream::GetDefaultMaxPDUSendLength(), c.send);
    }
    TCKInitializer::SetDefaultMaxPDUReceiveLength(32768);
    TCKInitializer::SetDefaultMaxPDUSendLength(32768);
    TCKInitializer::SetDefaultFileLockWaitTime(3);
    EXPECT_EQ(LFStream::GetDefaultLockWaitTime(), 3u);
    TCKInitializer::SetDefaultFileLockWaitTime(0);
    EXPECT_EQ(TCKInitializer::SetDataDictionary(RWCString("")), 0);
    EXPECT_EQ(TCKInitializer::SetUIDDictionary(RWCString(QN_SOURCE_DIR "/data/uiddict.txt")), 1);
}

} // namespace
