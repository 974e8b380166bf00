// Part 10 files against real ones: every Part 10 test file of python3-pydicom, and dcmtk's conversions of
// them into each uncompressed syntax, are loaded; our saved files are read by dcmtk without complaint and
// load back to the same values; a file another process holds locked waits or times out.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/LFStream.h"
#include "tests/interop/files/FilesInteropSupport.h"

namespace fs = std::filesystem;
using namespace filesinterop;

namespace {

// Files whose load must fail, and with which result code.
const std::map<std::string, TCResultCode> kFailures = {
    {"MR_truncated.dcm", TCEndOfFile},           // pixel data cut short
    {"rtplan_truncated.dcm", TCEndOfFile},       // a sequence cut short
    {"image_dfl.dcm", TCTransferSyntaxNotSupported}, // deflated: no such syntax in the registry
    {"meta_missing_tsyntax.dcm", TCParseFailed}, // "Invalid Part10 header: Missing TransferSyntaxUID"
    {"no_meta_group_length.dcm", TCParseFailed}, // group 0002 without its group length
    {"no_meta.dcm", TCEndOfFile},                // a stray first byte; dcmdump fails on it too
    {"SC_rgb_jpeg.dcm", TCEndOfFile},            // labelled explicit VR, encoded implicit; dcmdump fails on it too
};

// Bare data sets and the syntax that must be guessed for them.
const std::map<std::string, std::string> kBareDataSets = {
    {"ExplVR_BigEndNoMeta.dcm", "1.2.840.10008.1.2.2"},
    {"ExplVR_LitEndNoMeta.dcm", "1.2.840.10008.1.2.1"},
};

class FilesInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDictionaries(); }
};

TEST_F(FilesInterop, EveryPydicomTestFileLoadsOrFailsAsItMust) {
    int loaded = 0, skipped = 0;
    for (const std::string& name : PydicomFiles()) {
        SCOPED_TRACE(name);
        const std::string path = TestFile(name);
        DICOMDataObject object;
        TCResultCode result = TCNoError;
        int systemError = -1;
        unsigned size = 0;
        int ok = object.LoadFromFile(RWCString(path.c_str()), size, result, systemError, 0, 0, 0, nullptr);
        auto failure = kFailures.find(name);
        if (failure != kFailures.end()) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(result, failure->second);
            continue;
        }
        const std::string syntax = DumpedTransferSyntax(path);
        if (!ok && result == TCTransferSyntaxNotSupported && !IsRegistered(syntax)) {
            ++skipped; // a compressed syntax this build does not register yet
            continue;
        }
        EXPECT_EQ(ok, 1) << "result " << result << " errno " << systemError;
        EXPECT_EQ(result, TCNoError);
        EXPECT_EQ(systemError, 0);
        EXPECT_EQ(size, fs::file_size(path));
        EXPECT_GT(object.Entries(), 0u);
        ++loaded;
    }
    std::printf("loaded %d files; %d skipped for an unregistered syntax\n", loaded, skipped);
    EXPECT_GT(loaded, 25);
}

TEST_F(FilesInterop, BareDataSetsAreGuessedRight) {
    std::map<std::string, std::string> cases = kBareDataSets;
    // dcmtk's bare data sets of one file in each syntax.
    for (const Syntax& syntax : kSyntaxes) {
        std::string out = WorkDir() + "/bare_" + syntax.letter + ".dcm";
        ASSERT_EQ(Shell(std::string("dcmconv -F +t") + syntax.letter + " '" + TestFile("CT_small.dcm") + "' '" + out + "'"), 0);
        cases[out] = syntax.uid;
    }
    for (const auto& [name, uid] : cases) {
        SCOPED_TRACE(name);
        std::string path = name[0] == '/' ? name : TestFile(name);
        Part10FileInputStream stream(RWCString(path.c_str()), 1, 1);
        EXPECT_EQ(stream.GetPart10Header(), nullptr);
        EXPECT_EQ(stream.GetHeaderSize(), 0);
        EXPECT_STREQ(stream.GetTransferSyntaxUID().data(), uid.c_str());
        stream.Close();
        DICOMDataObject object;
        EXPECT_EQ(object.LoadFromFile(path.c_str()), 1);
        EXPECT_GT(object.Entries(), 10u);
    }
}

// pydicom's big-endian files loaded into a little-endian object: the typed getters give the numbers dcmdump
// prints (Rows, Columns, Bits Allocated, and a US value of three numbers in a sequence item), the value
// form of GetUINT16 included.
TEST_F(FilesInterop, BigEndianFilesGiveTheNumbersDcmdumpPrints) {
    // The value dcmdump prints for a tag (the first element of that tag in the file).
    auto dumped = [](const std::string& path, const char* tag) {
        const std::string out = WorkDir() + "/print.txt";
        Shell(std::string("dcmdump -q +P ") + tag + " '" + path + "'", out);
        const std::string line = ReadText(out);
        const size_t start = line.find(' ', line.find(')') + 2) + 1;
        return line.substr(start, line.find(' ', start) - start);
    };
    for (const char* name : {"MR_small_bigendian.dcm", "MR_small_expb.dcm", "ExplVR_BigEnd.dcm",
                             "liver_expb_1frame.dcm", "rtdose_expb.dcm", "rtdose_expb_1frame.dcm"}) {
        SCOPED_TRACE(name);
        const std::string path = TestFile(name);
        DICOMDataObject object(TCEndian::LittleEndian);
        ASSERT_EQ(object.LoadFromFile(path.c_str()), 1);
        EXPECT_EQ(object.GetEndian(), TCEndian::BigEndian);
        for (const char* tag : {"0028,0010", "0028,0011", "0028,0100"}) {
            const unsigned short element = static_cast<unsigned short>(std::stoul(std::string(tag + 5), nullptr, 16));
            unsigned short value = 0;
            ASSERT_EQ(object.GetUINT16(0x0028, element, value), 1) << tag;
            EXPECT_EQ(std::to_string(value), dumped(path, tag)) << tag;
            EXPECT_EQ(object.GetUINT16(0x0028, element), value) << tag;
        }
    }
    // A US value of three numbers, in an item of the Segment Sequence.
    const std::string liver = TestFile("liver_expb_1frame.dcm");
    DICOMDataObject object(TCEndian::LittleEndian);
    ASSERT_EQ(object.LoadFromFile(liver.c_str()), 1);
    VR* segments = object.GetVR(0x0062, 0x0002);
    ASSERT_NE(segments, nullptr);
    SequenceVR* sequence = segments->GetAsSequenceVR();
    ASSERT_TRUE(sequence && sequence->Entries() > 0);
    DICOMDataObject* item = (*sequence->GetSequenceArray())[0];
    unsigned short values[3] = {};
    ASSERT_EQ(item->GetWords(0x0062, 0x000D, values, sizeof values), 1);
    EXPECT_EQ(std::to_string(values[0]) + "\\" + std::to_string(values[1]) + "\\" + std::to_string(values[2]),
              dumped(liver, "0062,000d"));
}

TEST_F(FilesInterop, TruncatedAndDeflatedFilesReportTheirFailure) {
    ErrorLog log;
    for (const char* name : {"MR_truncated.dcm", "rtplan_truncated.dcm", "image_dfl.dcm"}) {
        SCOPED_TRACE(name);
        log.Clear();
        DICOMDataObject object;
        TCResultCode result;
        int systemError;
        EXPECT_EQ(object.LoadFromFile(RWCString(TestFile(name).c_str()), result, systemError), 0);
        std::string text = log.Text();
        std::string head = std::string("DICOMObject::LoadFromFile(\"") + TestFile(name) + "\"): ";
        EXPECT_NE(text.find(head), std::string::npos) << text;
        if (std::string(name) == "image_dfl.dcm")
            EXPECT_NE(text.find("Unknown transfer syntax type: Specified transfer syntax not supported."),
                      std::string::npos)
                << text;
        else
            EXPECT_NE(text.find("read() failed: "), std::string::npos) << text;
    }
}

// dcmtk's Part 10 copies of the uncompressed files in each syntax load, and every file our SaveToFile writes
// in each type is read by dcmdump without a warning, carries our implementation class UID and version name,
// and loads back to the values it was saved from.
TEST_F(FilesInterop, DcmconvCopiesLoadAndOurSavedFilesRoundTrip) {
    int checked = 0;
    for (const std::string& name : UncompressedFiles()) {
        for (const Syntax& from : kSyntaxes) {
            const std::string copy = WorkDir() + "/" + name + "." + from.letter + ".dcm";
            ASSERT_EQ(Shell(std::string("dcmconv +t") + from.letter + " '" + TestFile(name) + "' '" + copy + "'"), 0)
                << name;
            SCOPED_TRACE(copy);
            DICOMDataObject source;
            TCResultCode result;
            int systemError;
            ASSERT_EQ(source.LoadFromFile(RWCString(copy.c_str()), result, systemError), 1) << result;
            DropWhatWritersDrop(source);
            RWCString sopClass, sopInstance;
            if (!source.HasAttribute(0x0008, 0x0016))
                sopClass = "1.2.840.10008.5.1.4.1.1.7";
            if (!source.HasAttribute(0x0008, 0x0018))
                sopInstance = "1.2.840.987654.99.1";
            for (int type = 1; type <= 3; ++type) {
                SCOPED_TRACE(type);
                const std::string saved = WorkDir() + "/" + name + "." + from.letter + ".saved" + std::to_string(type);
                // Files without SOP class or instance UIDs are saved with the caller's.
                ASSERT_EQ(source.SaveToFile(saved.c_str(), static_cast<DICOMFileType>(type), RWCString("INTEROP"),
                                            result, systemError, sopClass, sopInstance, nullptr),
                          1)
                    << "result " << result;
                std::string complaints;
                std::string dump = Dump(saved, &complaints);
                if (!complaints.empty()) {
                    // Only what dcmconv's own copy in the same syntax, with undefined lengths as ours, draws too
                    // (a private sequence that no dictionary names, in implicit VR).
                    const std::string theirs = WorkDir() + "/" + name + ".ref" + std::to_string(type) + ".dcm";
                    ASSERT_EQ(Shell(std::string("dcmconv -e +t") + kSyntaxes[type - 1].letter + " '" + TestFile(name) +
                                    "' '" + theirs + "'"),
                              0);
                    std::string theirComplaints;
                    Dump(theirs, &theirComplaints);
                    EXPECT_EQ(complaints, theirComplaints) << dump;
                }
                EXPECT_NE(dump.find("(0002,0012) UI [1.2.840.987654.7.7.2000]"), std::string::npos) << dump;
                EXPECT_NE(dump.find("(0002,0013) SH [2.5WIN32-22SEP00]"), std::string::npos) << dump;
                // Written as 16 characters (dcmdump shows it without the padding).
                EXPECT_NE(dump.find("(0002,0016) AE [INTEROP]                                #  16, 1"),
                          std::string::npos)
                    << dump;
                EXPECT_NE(dump.find(std::string("(0002,0010) UI =") + TypeName(type)), std::string::npos) << dump;
                // The values come back: directly when the byte order is the source's, else after a second save
                // in the source's order.
                DICOMDataObject reloaded;
                ASSERT_EQ(reloaded.LoadFromFile(RWCString(saved.c_str()), result, systemError), 1) << result;
                bool sameOrder = (type == 3) == (from.letter[0] == 'b');
                // Implicit VR cannot carry big-endian values of elements it cannot type (private ones, pixel
                // data read as OW): that conversion is checked by dcmdump only.
                if (!sameOrder && type == 1)
                    continue;
                if (sameOrder) {
                    EXPECT_EQ(reloaded.ValueEquals(source), 1) << FirstDifference(reloaded, source);
                } else {
                    const std::string back = saved + ".back";
                    DICOMFileType backType = from.letter[0] == 'b' ? DICOMFileExplicitBigEndian
                                                                   : DICOMFileExplicitLittleEndian;
                    ASSERT_EQ(reloaded.SaveToFile(back.c_str(), backType, RWCString(), result, systemError, sopClass,
                                                  sopInstance, nullptr),
                              1)
                        << result;
                    DICOMDataObject again;
                    ASSERT_EQ(again.LoadFromFile(RWCString(back.c_str()), result, systemError), 1);
                    EXPECT_EQ(again.ValueEquals(source), 1) << FirstDifference(again, source);
                }
                ++checked;
            }
        }
    }
    std::printf("%d saved files checked\n", checked);
}

// A file takes pixel data only in the form its transfer syntax names: native pixel data under a compressed
// label, or encapsulated pixel data under an uncompressed one, is refused and leaves no file (nor a part of
// one). Native pixel data inside an item (an icon) is no pixel data of the file's own and goes under any
// label. What is written dcmdump reads without complaint. Nor does a data set that holds an element of the
// file meta information (group 0002, the file's header) go into a file: it would be there twice.
TEST_F(FilesInterop, SavedPixelDataTakesTheFormItsTransferSyntaxNames) {
    DICOMDataObject native, jpeg;
    TCResultCode result;
    int systemError;
    ASSERT_EQ(native.LoadFromFile(RWCString(TestFile("MR_small.dcm").c_str()), result, systemError), 1);
    ASSERT_EQ(jpeg.LoadFromFile(RWCString(TestFile("SC_rgb_jpeg_dcmtk.dcm").c_str()), result, systemError),
              1);
    DICOMDataObject jpegWithIcon(jpeg);
    {
        MVRFactory<VR> factory(jpegWithIcon);
        SequenceVR* icon = factory.GetSequenceVR(0x0088, 0x0200);
        icon->AddSequenceItem(new DICOMDataObject(native));
        jpegWithIcon.Push(icon);
    }
    DICOMDataObject nativeWithMeta(native);
    {
        MVRFactory<VR> factory(nativeWithMeta);
        nativeWithMeta.Push(factory.GetVR(0x0002, 0x0010, RWCString("1.2.840.10008.1.2.4.50"), '\0'));
    }
    const char* const kJPEGBaseline = "1.2.840.10008.1.2.4.50";
    const char* const kRLE = "1.2.840.10008.1.2.5";
    const char* const kExplicitLE = "1.2.840.10008.1.2.1";
    struct Case {
        const char* name;
        DICOMDataObject* object;
        const char* syntax;
        TCResultCode code;        // TCNoError: saved
        const char* dumpedSyntax; // dcmdump's name of it
    };
    const Case cases[] = {
        {"native under JPEG baseline", &native, kJPEGBaseline, TCNativeOverEncapsulated, ""},
        {"native under RLE", &native, kRLE, TCNativeOverEncapsulated, ""},
        {"encapsulated under explicit VR little endian", &jpeg, kExplicitLE, TCEncapsulatedOverNative, ""},
        {"native under explicit VR little endian", &native, kExplicitLE, TCNoError, "LittleEndianExplicit"},
        {"encapsulated under JPEG baseline", &jpeg, kJPEGBaseline, TCNoError, "JPEGBaseline"},
        {"an icon's native pixel data under JPEG baseline", &jpegWithIcon, kJPEGBaseline, TCNoError,
         "JPEGBaseline"},
        {"(0002,0010) in the data set, explicit VR", &nativeWithMeta, kExplicitLE, TCInvalidEncoding, ""},
        {"(0002,0010) in the data set, implicit VR", &nativeWithMeta, "1.2.840.10008.1.2", TCInvalidEncoding, ""},
    };
    const std::string folder = WorkDir() + "/pixel-forms";
    fs::create_directories(folder);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path = folder + "/saved.dcm";
        fs::remove(path);
        const UID syntax{RWCString(entry.syntax)};
        const int saved = entry.object->SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian, RWCString(),
                                                   result, systemError, RWCString(), RWCString(), &syntax);
        EXPECT_EQ(saved, entry.code == TCNoError ? 1 : 0);
        EXPECT_EQ(result, entry.code) << TCResult::Describe(result).data();
        if (entry.code != TCNoError) {
            EXPECT_TRUE(fs::is_empty(folder));
            continue;
        }
        std::string complaints;
        const std::string dump = Dump(path, &complaints);
        EXPECT_EQ(complaints, "") << dump;
        EXPECT_NE(dump.find(std::string("(0002,0010) UI =") + entry.dumpedSyntax), std::string::npos) << dump;
    }
}

// Another process holds an exclusive lock on the file: a load with a lock wait gives up after about that
// wait with the lock failure; a load without a limit waits until the lock is released.
TEST_F(FilesInterop, ALockHeldByAnotherProcessTimesOutOrIsWaitedFor) {
    const std::string path = WorkDir() + "/locked.dcm";
    fs::copy_file(TestFile("MR_small.dcm"), path, fs::copy_options::overwrite_existing);
    const unsigned previousWait = LFStream::GetDefaultLockWaitTime();
    {
        LockingProcess other(path, 6.0);
        ASSERT_TRUE(other.Locked());
        LFStream::SetDefaultLockWaitTime(2);
        DICOMDataObject object;
        TCResultCode result;
        int systemError;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(object.LoadFromFile(RWCString(path.c_str()), result, systemError), 0);
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result, TCFileLockTimedOut);
        EXPECT_EQ(systemError, 36);
        EXPECT_GE(waited, 1.9);
        EXPECT_LT(waited, 4.5);
    }
    {
        LockingProcess other(path, 2.0);
        ASSERT_TRUE(other.Locked());
        LFStream::SetDefaultLockWaitTime(0);
        DICOMDataObject object;
        TCResultCode result;
        int systemError;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(object.LoadFromFile(RWCString(path.c_str()), result, systemError), 1) << result;
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(waited, 1.0);
        EXPECT_EQ(object.Entries(), 72u);
    }
    LFStream::SetDefaultLockWaitTime(previousWait);
}

} // namespace
