// The three uncompressed encodings against dcmtk: pydicom's test files, converted by dcmconv into data sets
// of each syntax, are read by our reader, written back by our writer of the same syntax byte for byte, and
// written in the other syntaxes as data sets that dcmdump reads without complaint and dumps as dcmconv's own
// conversion of the same file.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"

namespace {

const std::string kTestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

class VectorOutputStream : public OutputStream {
public:
    void Write(const unsigned char* data, unsigned int count) override { bytes.insert(bytes.end(), data, data + count); }
    void Flush() override {}
    std::vector<unsigned char> bytes;
};

struct Syntax {
    const char* name;    // dcmconv's letter: +t<letter> to write, -t<letter> to read
    const char* uid;
};
const Syntax kSyntaxes[] = {{"i", "1.2.840.10008.1.2"}, {"e", "1.2.840.10008.1.2.1"}, {"b", "1.2.840.10008.1.2.2"}};

// A fresh folder of the test's own: CTest runs the tests of this program in parallel processes.
std::string WorkDir(const std::string& name) {
    std::string dir = std::string(QN_BINARY_DIR) + "/interop-encodings/" + name;
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    return dir;
}

// Runs a command; its standard output and error go to the given files.
int Shell(const std::string& command, const std::string& out = "/dev/null", const std::string& err = "/dev/null") {
    int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const TransferSyntaxType& TypeOf(const Syntax& syntax) {
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(syntax.uid);
    EXPECT_NE(type, nullptr);
    return *type;
}

std::unique_ptr<DICOMDataObject> ReadDataSet(const std::vector<unsigned char>& bytes, const TransferSyntaxType& type) {
    MemoryInputStream in(bytes.data(), static_cast<unsigned int>(bytes.size()));
    std::unique_ptr<InputTransferSyntax> reader(type.CreateInputTransferSyntax(in));
    auto object = std::make_unique<DICOMDataObject>(type.GetEndian());
    while (VR* element = reader->NextVR())
        EXPECT_TRUE(object->PushReading(element));
    return object;
}

std::vector<unsigned char> WriteDataSet(DICOMDataObject& object, const TransferSyntaxType& type) {
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(type.CreateOutputTransferSyntax(out));
    writer->SaveDICOMObject(object);
    return out.bytes;
}

void LoadDictionary() {
    static bool loaded = MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    ASSERT_TRUE(loaded);
}

// The dcmdump text of a data set, or a failure note when dcmdump complains.
std::string Dump(const std::string& path, const Syntax& syntax, std::string& complaints) {
    std::string out = path + ".dump", err = path + ".err";
    int rc = Shell(std::string("dcmdump -f -t") + syntax.name + " '" + path + "'", out, err);
    complaints = ReadText(err);
    std::string text = ReadText(out);
    if (rc != 0)
        complaints += "dcmdump exit code " + std::to_string(rc);
    for (const char* mark : {"W: ", "E: ", "F: "})
        if (text.find(mark) != std::string::npos)
            complaints += text;
    return text;
}

// The reader ends a data set at its trailing padding element (FFFC,FFFC) and drops it: our bytes are then
// the reference up to that element.
bool EndsInTrailingPadding(const std::vector<unsigned char>& reference, const std::vector<unsigned char>& ours) {
    if (ours.size() + 8 > reference.size() || !std::equal(ours.begin(), ours.end(), reference.begin()))
        return false;
    const unsigned char* tag = reference.data() + ours.size();
    bool little = tag[0] == 0xFC && tag[1] == 0xFF && tag[2] == 0xFC && tag[3] == 0xFF;
    bool big = tag[0] == 0xFF && tag[1] == 0xFC && tag[2] == 0xFF && tag[3] == 0xFC;
    return little || big;
}

// Top-level trailing padding lines, which the reader drops, are left out of a dump to compare.
std::string WithoutTrailingPadding(const std::string& dump) {
    std::stringstream in(dump);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("(fffc,fffc)", 0) != 0)
            out += line + "\n";
    return out;
}

// Files where a rule of our encoding makes a documented difference to dcmtk's conversion, for the listed
// pairs of read and written syntax ("ie": read implicit, written explicit little endian).
struct Difference {
    const char* file;
    const char* pairs;
    const char* reason;
};
const Difference kDocumentedDifferences[] = {
    {"nested_priv_SQ.dcm", "ii ie ib ei ee eb bi be bb",
     "elements of group 0001 are never written (groups 0001, 0003, 0005, 0007 and FFFF are left out)"},
    {"CT_small.dcm", "ie ib",
     "implicit VR private data elements whose creator has no private dictionary here are typed UN"},
    {"waveform_ecg.dcm", "ie ib",
     "implicit VR private data elements whose creator has no private dictionary here are typed UN"},
    {"ExplVR_BigEnd.dcm", "ie ib", "implicit VR pixel data is always typed OW (dcmtk chooses OB for 8-bit pixels)"},
    {"liver_1frame.dcm", "ie ib", "implicit VR pixel data is always typed OW (dcmtk chooses OB for 8-bit pixels)"},
};

const char* DocumentedDifference(const std::string& file, const Syntax& from, const Syntax& to) {
    std::string pair = std::string(from.name) + to.name;
    for (const Difference& d : kDocumentedDifferences)
        if (file == d.file && (" " + std::string(d.pairs) + " ").find(" " + pair + " ") != std::string::npos)
            return d.reason;
    return nullptr;
}

// Converts the source with dcmconv into a data set of each syntax, reads each with our reader, writes it with
// our writer of every syntax and compares: bytes in the same syntax, dcmdump text in the others.
void CheckRoundTrips(const std::string& source, const std::string& file) {
    LoadDictionary();
    std::string base = WorkDir(file) + "/" + file;
    for (const Syntax& from : kSyntaxes) {
        std::string reference = base + ".ref-" + from.name;
        ASSERT_EQ(Shell(std::string("dcmconv -F -e -g +t") + from.name + " '" + source + "' '" + reference + "'"), 0)
            << "dcmconv failed on " << file;
        std::vector<unsigned char> bytes = ReadFile(reference);
        ASSERT_FALSE(bytes.empty());
        SCOPED_TRACE(file + " read as " + from.uid);
        std::unique_ptr<DICOMDataObject> object;
        try {
            object = ReadDataSet(bytes, TypeOf(from));
        } catch (const ExceptionBase& e) {
            FAIL() << e.ToString().data();
        }
        for (const Syntax& to : kSyntaxes) {
            std::vector<unsigned char> ours;
            try {
                ours = WriteDataSet(*object, TypeOf(to));
            } catch (const ExceptionBase& e) {
                ADD_FAILURE() << "writing " << to.uid << ": " << e.ToString().data();
                continue;
            }
            std::string ourPath = base + ".ours-" + from.name + to.name;
            WriteFile(ourPath, ours);
            const char* documented = DocumentedDifference(file, from, to);
            if (documented)
                std::printf("[ note ] %s read as %s, written as %s: %s\n", file.c_str(), from.uid, to.uid, documented);
            if (&to == &from && !documented) {
                if (EndsInTrailingPadding(bytes, ours))
                    std::printf("[ note ] %s in %s: the data set trailing padding (FFFC,FFFC) ends reading and is "
                                "dropped; everything before it is identical\n",
                                file.c_str(), from.uid);
                else
                    EXPECT_TRUE(ours == bytes) << "our " << from.uid << " bytes differ from dcmconv's: cmp '" << ourPath
                                               << "' '" << reference << "'";
            }
            std::string theirPath = base + ".ref-" + to.name;
            if (Shell(std::string("dcmconv -F -e -g +t") + to.name + " '" + source + "' '" + theirPath + "'") != 0)
                continue;
            std::string ourComplaints, theirComplaints;
            std::string ourDump = Dump(ourPath, to, ourComplaints);
            std::string theirDump = Dump(theirPath, to, theirComplaints);
            // Nothing to complain of, or only what dcmtk's own conversion draws too (an unknown private
            // sequence of undefined length in implicit VR, say).
            if (ourComplaints != theirComplaints) {
                EXPECT_EQ(ourComplaints, "") << ourPath;
            }
            if (!documented) {
                EXPECT_EQ(WithoutTrailingPadding(ourDump), WithoutTrailingPadding(theirDump))
                    << "diff '" << ourPath << ".dump' '" << theirPath << ".dump'";
            }
        }
    }
}

class UncompressedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UncompressedFile, RoundTripsInEachSyntaxAndDumpsLikeDcmtkInTheOthers) {
    CheckRoundTrips(kTestFiles + GetParam(), GetParam());
}

// The newer value representations with the long length form (UC, UR, OL, OD) read and round-trip in every
// syntax; in implicit VR they are typed from the dictionary.
TEST(NewerValueRepresentations, RoundTripInEachSyntax) {
    std::string dir = WorkDir("newer-vrs-source");
    std::string dump = dir + "/newer-vrs.dump", file = dir + "/newer-vrs.dcm";
    std::ofstream(dump) << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                           "(0008,0018) UI [1.2.3.4.5]\n"
                           "(0008,0119) UC [A long code value that is longer than sixty-four characters, as UC allows]\n"
                           "(0008,0120) UR [urn:oid:1.2.840.10008.1.2.1]\n"
                           "(0010,0010) PN [Test^Newer]\n"
                           "(0066,0040) OL 1\\2\\3\\70000\n"
                           "(0070,150d) OD 1.5\\2.25\\-3.125\n";
    ASSERT_EQ(Shell("dump2dcm '" + dump + "' '" + file + "'"), 0);
    CheckRoundTrips(file, "newer-vrs.dcm");
}

INSTANTIATE_TEST_SUITE_P(PydicomFiles, UncompressedFile,
                         ::testing::Values("MR_small.dcm", "MR_small_implicit.dcm", "MR_small_bigendian.dcm",
                                           "ExplVR_BigEnd.dcm", "CT_small.dcm", "rtplan.dcm", "rtstruct.dcm",
                                           "rtdose.dcm", "reportsi.dcm", "test-SR.dcm", "priv_SQ.dcm",
                                           "nested_priv_SQ.dcm", "UN_sequence.dcm", "waveform_ecg.dcm",
                                           "SC_rgb_small_odd.dcm", "MR_small_padded.dcm",
                                           "empty_charset_LEI.dcm", "liver_1frame.dcm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
