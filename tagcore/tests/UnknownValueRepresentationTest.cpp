// Saving an object read without a data dictionary: its elements' value representations are unknown (UN).
// Explicit VR big endian would put little-endian numbers under big-endian headers, so it is refused;
// explicit VR little endian is written with a warning; implicit VR loses nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/tests/ErrorLogCapture.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Holds(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

class UnknownValueRepresentations : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qn-untyped-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // An implicit VR file with a sequence: the SOP class and instance, a name, Rows 64 and a number
        // inside an item.
        DICOMDataObject source;
        source.Push(Text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7", "UI"));
        source.Push(Text(0x0008, 0x0018, "1.2.3.4.5", "UI"));
        source.Push(Text(0x0010, 0x0010, "DOE^JANE", "PN"));
        source.Push(Bytes(0x0028, 0x0010, {0x40, 0x00}, "US"));
        RWTPtrSlist<VR> item;
        item.append(Bytes(0x0028, 0x0011, {0x80, 0x00}, "US"));
        source.AddSequenceItem(0x0008, 0x1140, item);
        implicitFile = (dir / "implicit.dcm").string();
        TCResultCode result;
        int systemError;
        ASSERT_EQ(source.SaveToFile(implicitFile.c_str(), DICOMFileImplicitLittleEndian, result, systemError,
                                    0, nullptr),
                  1);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string implicitFile;
};

TEST_F(UnknownValueRepresentations, WithoutADictionaryBigEndianIsRefusedAndLittleEndianWarned) {
    // The object's own empty dictionary stands for the first use, when none was set.
    MDataDictionary none;
    InstanceSpecificDataDictionary untyped(
        none, PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog);
    DICOMDataObject loaded;
    loaded.SetDataDictionary(untyped);
    TCResultCode result;
    int systemError;
    ASSERT_EQ(loaded.LoadFromFile(RWCString(implicitFile.c_str()), result, systemError), 1);
    ASSERT_NE(loaded.GetVR(0x0028, 0x0010), nullptr);
    ASSERT_EQ(loaded.GetVR(0x0028, 0x0010)->GetTypeCode(), Code("UN"));

    const struct {
        DICOMFileType type;
        int saved;
        TCResultCode result;
        const char* logged; // the one error-log entry's telling part, or "" for none
    } cases[] = {
        {DICOMFileExplicitBigEndian, 0, TCInvalidEncoding,
         "5 elements have an unknown value representation (UN): no data dictionary is set"},
        {DICOMFileExplicitLittleEndian, 1, TCNoError,
         "Warning: 5 elements have an unknown value representation (UN): no data dictionary is set "
         "(TCKInitializer::SetDataDictionary); they are written as UN"},
        {DICOMFileImplicitLittleEndian, 1, TCNoError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::string target = (dir / "saved.dcm").string();
        std::ofstream(target, std::ios::binary) << "earlier content";
        ErrorLogCapture log;
        EXPECT_EQ(loaded.SaveToFile(target.c_str(), c.type, result, systemError, 0, nullptr), c.saved);
        EXPECT_EQ(result, c.result);
        const std::vector<std::string> entries = log.Entries();
        if (c.logged[0]) {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].find(c.logged), std::string::npos) << entries[0];
        } else {
            EXPECT_TRUE(entries.empty());
        }
        if (!c.saved) {
            // Nothing written: the earlier file stands.
            const std::vector<unsigned char> bytes = FileBytes(target);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier content");
        }
    }
}

TEST_F(UnknownValueRepresentations, WithTheDictionaryBigEndianHoldsBigEndianNumbers) {
    LoadShippedDictionaries();
    DICOMDataObject loaded;
    TCResultCode result;
    int systemError;
    ASSERT_EQ(loaded.LoadFromFile(RWCString(implicitFile.c_str()), result, systemError), 1);
    const std::string target = (dir / "big.dcm").string();
    ErrorLogCapture log;
    ASSERT_EQ(loaded.SaveToFile(target.c_str(), DICOMFileExplicitBigEndian, result, systemError, 0, nullptr),
              1);
    EXPECT_TRUE(log.Entries().empty());
    const std::vector<unsigned char> bytes = FileBytes(target);
    // (0028,0010) US 2 = 64 and, in the item, (0028,0011) US 2 = 128, all big endian.
    EXPECT_TRUE(Holds(bytes, {0x00, 0x28, 0x00, 0x10, 'U', 'S', 0x00, 0x02, 0x00, 0x40}));
    EXPECT_TRUE(Holds(bytes, {0x00, 0x28, 0x00, 0x11, 'U', 'S', 0x00, 0x02, 0x00, 0x80}));
}

} // namespace
