// DICOMDIR record offsets against dcmdump, which prints the offset of every directory record it reads:
// python3-pydicom's DICOMDIR test files (little and big endian, implicit, reordered, without offsets, without
// patients) and one made by dcmmkdir. The offsets read while loading equal dcmdump's, in order; the offsets
// calculated for a save equal where our saved file puts each record.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tests/interop/files/FilesInteropSupport.h"

namespace fs = std::filesystem;
using namespace filesinterop;

namespace {

class OffsetList {
public:
    OffsetList() = default;
    OffsetList(const OffsetList&) = delete;
    OffsetList& operator=(const OffsetList&) = delete;
    ~OffsetList() { itsList.clearAndDestroy(); }
    RWTPtrOrderedVector<RWInteger>& List() { return itsList; }
    std::vector<long long> Values() const {
        std::vector<long long> values;
        for (size_t i = 0; i < itsList.entries(); ++i)
            values.push_back(static_cast<int>(*itsList[i]));
        return values;
    }

private:
    RWTPtrOrderedVector<RWInteger> itsList;
};

// The "offset=$N" values dcmdump prints for the file's directory records, in order.
std::vector<long long> DumpedOffsets(const std::string& path) {
    std::string complaints;
    std::string dump = Dump(path, &complaints);
    EXPECT_EQ(complaints, "") << path;
    std::vector<long long> offsets;
    std::regex pattern("offset=\\$([0-9]+)");
    for (std::sregex_iterator it(dump.begin(), dump.end(), pattern), end; it != end; ++it)
        offsets.push_back(std::stoll((*it)[1].str()));
    return offsets;
}

std::vector<std::string> DirectoryFiles() {
    const std::string folder = TestFolder() + "/dicomdirtests/";
    std::vector<std::string> files;
    for (const char* name : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered",
                             "DICOMDIR-nooffset", "DICOMDIR-nopatient", "DICOMDIR-empty.dcm"})
        files.push_back(folder + name);
    // One of dcmtk's own, over a copy of two of pydicom's studies.
    const std::string made = WorkDir() + "/mkdir";
    fs::remove_all(made);
    fs::create_directories(made);
    for (const char* study : {"77654033", "98892003"})
        fs::copy(folder + study, made + "/" + study, fs::copy_options::recursive);
    EXPECT_EQ(Shell("cd '" + made + "' && dcmmkdir +r +I -Pgp --output-file DICOMDIR 77654033 98892003"), 0);
    files.push_back(made + "/DICOMDIR");
    return files;
}

struct Loaded {
    int ok = 0;
    TCResultCode result = TCNoError;
    int systemError = 0;
};

Loaded LoadDirectory(const std::string& path, DICOMDataObject& object, OffsetList& offsets) {
    Loaded loaded;
    Part10FileInputStream stream(RWCString(path.c_str()), 1, 1);
    loaded.ok = DICOMDirUtilities::LoadFromStream(object, stream, loaded.result, loaded.systemError, offsets.List());
    return loaded;
}

class DicomdirOffsets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDictionaries(); }
};

TEST_F(DicomdirOffsets, ReadOffsetsEqualDcmdumpsAndCalculatedOnesEqualOurSavedFile) {
    int index = 0;
    for (const std::string& path : DirectoryFiles()) {
        SCOPED_TRACE(path);
        const std::vector<long long> expected = DumpedOffsets(path);
        DICOMDataObject object;
        OffsetList read;
        Loaded loaded = LoadDirectory(path, object, read);
        if (fs::path(path).filename() == "DICOMDIR-nooffset") {
            // Its last record claims 24 bytes more than the file holds (dcmdump reads on to the end of the
            // file): the load fails as a truncated file, with the offsets of the records before it listed.
            EXPECT_EQ(loaded.ok, 0);
            EXPECT_EQ(loaded.result, TCEndOfFile);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(read.Values(), std::vector<long long>(expected.begin(), expected.end() - 1));
            continue;
        }
        ASSERT_EQ(loaded.ok, 1) << loaded.result;
        EXPECT_EQ(read.Values(), expected);
        // The offset of the first root record, read in the file's byte order (DICOMDIR-bigEnd's too), is the
        // offset of one of the records dcmdump lists.
        unsigned int first = 0;
        ASSERT_EQ(object.GetUINT32(MAttributeTag(0x0004, 0x1200), first), 1);
        if (first != 0) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), static_cast<long long>(first)), expected.end())
                << first;
        }

        const RWCString instance("1.2.840.987654.77.1");
        OffsetList calculated;
        TCResultCode result = TCNoError;
        int systemError = 0;
        ASSERT_EQ(DICOMDirUtilities::CalculateDirectoryRecordOffsets(object, instance, result, systemError,
                                                                     calculated.List()),
                  1);
        EXPECT_EQ(calculated.Values().size(), expected.size());

        const std::string saved = WorkDir() + "/DICOMDIR." + std::to_string(index++);
        ASSERT_EQ(object.SaveToFile(saved.c_str(), DICOMFileExplicitLittleEndian, RWCString("ANY AE"), result,
                                    systemError, RWCString("1.2.840.10008.1.3.10"), instance, nullptr),
                  1)
            << result;
        EXPECT_EQ(DumpedOffsets(saved), calculated.Values());
        // Reading our file back gives the same list.
        DICOMDataObject again;
        OffsetList reread;
        ASSERT_EQ(LoadDirectory(saved, again, reread).ok, 1);
        EXPECT_EQ(reread.Values(), calculated.Values());
    }
}

// The first record follows the meta information, everything before the record sequence and the sequence's
// own 12-byte header; nested sequences in a record shift the records after it by their full size.
TEST_F(DicomdirOffsets, CalculatedOffsetsFollowTheEncoding) {
    DICOMDataObject object;
    OffsetList read;
    ASSERT_EQ(LoadDirectory(TestFolder() + "/dicomdirtests/DICOMDIR", object, read).ok, 1);
    OffsetList calculated;
    TCResultCode result;
    int systemError;
    ASSERT_EQ(DICOMDirUtilities::CalculateDirectoryRecordOffsets(object, "1.2.3", result, systemError,
                                                                 calculated.List()),
              1);
    std::vector<long long> values = calculated.Values();
    ASSERT_FALSE(values.empty());
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LT(values[i - 1], values[i]);
    // The calculation appends: a second run doubles the list.
    ASSERT_EQ(DICOMDirUtilities::CalculateDirectoryRecordOffsets(object, "1.2.3", result, systemError,
                                                                 calculated.List()),
              1);
    EXPECT_EQ(calculated.Values().size(), 2 * values.size());

    // Without the record sequence there is nothing to list.
    delete object.RemoveVR(0x0004, 0x1220);
    OffsetList none;
    ASSERT_EQ(DICOMDirUtilities::CalculateDirectoryRecordOffsets(object, "1.2.3", result, systemError, none.List()),
              1);
    EXPECT_TRUE(none.Values().empty());
}

} // namespace
