// Encapsulated pixel data of real files: every JPEG, JPEG-LS, JPEG 2000 and RLE test file that python3-pydicom
// ships is read through the lazily read element into memory and written back. The items are compared with
// pydicom's own reading of the same file; the re-written file is read again by pydicom and decoded by dcmtk.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tests/support/ScratchFolder.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/EncapsulatedPixelDataWrapperInputStream.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/encoding/VRInputStream.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/tests/EncapsulatedTestSupport.h"

namespace fs = std::filesystem;
using namespace enctest;

namespace {

const char* const kTestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

const char* const kEncapsulatedFiles[] = {
    "693_J2KI.dcm",
    "GDCMJ2K_TextGBR.dcm",
    "J2K_pixelrep_mismatch.dcm",
    "JPEG-lossy.dcm",
    "JPEG2000-embedded-sequence-delimiter.dcm",
    "JPEG2000.dcm",
    "JPGExtended.dcm",
    "MR_small_RLE.dcm",
    "MR_small_jp2klossless.dcm",
    "MR_small_jpeg_ls_lossless.dcm",
    "SC_jpeg_no_color_transform.dcm",
    "SC_jpeg_no_color_transform_2.dcm",
    "SC_rgb_dcmtk_+eb+cr.dcm",
    "SC_rgb_dcmtk_+eb+cy+n1.dcm",
    "SC_rgb_dcmtk_+eb+cy+n2.dcm",
    "SC_rgb_dcmtk_+eb+cy+np.dcm",
    "SC_rgb_dcmtk_+eb+cy+s2.dcm",
    "SC_rgb_dcmtk_+eb+cy+s4.dcm",
    "SC_rgb_gdcm_KY.dcm",
    "SC_rgb_jpeg_app14_dcmd.dcm",
    "SC_rgb_jpeg_dcmtk.dcm",
    "SC_rgb_jpeg_gdcm.dcm",
    "SC_rgb_jpeg_lossy_gdcm.dcm",
    "SC_rgb_rle.dcm",
    "SC_rgb_rle_16bit.dcm",
    "SC_rgb_rle_16bit_2frame.dcm",
    "SC_rgb_rle_2frame.dcm",
    "SC_rgb_rle_32bit.dcm",
    "SC_rgb_rle_32bit_2frame.dcm",
    "SC_rgb_small_odd_jpeg.dcm",
    "rtdose_rle.dcm",
    "rtdose_rle_1frame.dcm",
};

fs::path WorkDir() { return test_support::ProcessScratch("interop-pixels"); }

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// What pydicom read from a file.
struct Reference {
    std::string transferSyntax;
    int frames = 0;
    bool hasTable = false;
    std::vector<unsigned int> offsets;
    std::vector<Bytes> fragments;
};

bool RunReference(const fs::path& outDir, const std::vector<fs::path>& files) {
    std::string command = "/usr/bin/python3 " + Quote(fs::path(QN_SOURCE_DIR) / "tests/interop/pixels/encapsulated_reference.py") +
                          " " + Quote(outDir);
    for (const fs::path& f : files)
        command += " " + Quote(f);
    return std::system(command.c_str()) == 0;
}

Reference LoadReference(const fs::path& outDir, const std::string& name) {
    Reference r;
    std::ifstream in(outDir / (name + ".ref"));
    std::string line;
    std::getline(in, r.transferSyntax);
    std::getline(in, line);
    r.frames = std::atoi(line.c_str());
    std::getline(in, line);
    if (line != "-") {
        r.hasTable = true;
        std::istringstream s(line);
        for (unsigned int v; s >> v;)
            r.offsets.push_back(v);
    }
    std::getline(in, line);
    std::istringstream lengths(line);
    Bytes all = ReadFile(outDir / (name + ".frags"));
    size_t at = 0;
    for (size_t n; lengths >> n; at += n)
        r.fragments.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                 all.begin() + static_cast<std::ptrdiff_t>(at + n));
    return r;
}

// Where the encapsulated Pixel Data element starts: its header, OB or OW, undefined length.
size_t FindPixelData(const Bytes& file) {
    for (size_t i = file.size() >= 12 ? file.size() - 12 : 0; i-- > 0;) {
        const unsigned char* p = file.data() + i;
        if (p[0] == 0xE0 && p[1] == 0x7F && p[2] == 0x10 && p[3] == 0x00 && p[4] == 'O' &&
            (p[5] == 'B' || p[5] == 'W') && p[6] == 0 && p[7] == 0 && p[8] == 0xFF && p[9] == 0xFF &&
            p[10] == 0xFF && p[11] == 0xFF)
            return i;
    }
    return std::string::npos;
}

const TransferSyntaxType& TypeOf(const std::string& uid) {
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString(uid.c_str()));
    if (!type)
        throw std::runtime_error("transfer syntax not registered: " + uid);
    return *type;
}

// The element as the writer of the transfer syntax encodes it.
Bytes Encode(EncapsulatedPixelVR& e, const TransferSyntaxType& type) {
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(type.CreateOutputTransferSyntax(out));
    writer->SaveVR(e);
    return out.bytes;
}

// The Pixel Data element that starts at `at`, read by the syntax's reader through the lazily read element;
// `end` receives where it ends.
std::unique_ptr<EncapsulatedPixelVR> ReadElement(const Bytes& file, size_t at, const TransferSyntaxType& type,
                                                 size_t& end) {
    MemoryInputStream stream(file.data() + at, static_cast<unsigned int>(file.size() - at));
    std::unique_ptr<InputTransferSyntax> reader(type.CreateInputTransferSyntax(stream));
    std::unique_ptr<VR> element(reader->NextVR());
    if (!element || !element->GetAsPixelDataFragmentInputStreamVR())
        throw std::runtime_error("no encapsulated pixel data");
    std::unique_ptr<EncapsulatedPixelVR> vr(element->GetAsPixelDataFragmentInputStreamVR()->GetVR());
    end = at + stream.GetStreamPosition();
    return vr;
}

// The whole data set of a Part 10 file, read element by element by the syntax's reader after the meta
// information and pushed into an object, as a load does.
std::unique_ptr<DICOMDataObject> LoadDataSet(const Bytes& file, const TransferSyntaxType& type) {
    MemoryInputStream stream(file.data() + 132, static_cast<unsigned int>(file.size() - 132));
    LittleEndianExplicitInputTransferSyntax meta(stream);
    meta.SetStopAtGroup(0x0003);
    meta.SetStopAtElement(0x0000);
    while (std::unique_ptr<VR>(meta.NextVR()))
        ;
    if (meta.IsAtStopAtLimit())
        stream.Seek(stream.GetStreamPosition() - 4);
    auto object = std::make_unique<DICOMDataObject>();
    std::unique_ptr<InputTransferSyntax> reader(type.CreateInputTransferSyntax(stream));
    while (VR* element = reader->NextVR())
        object->PushReading(element);
    return object;
}

Bytes ItemData(const PixelDataFragment& f) { return Bytes(f.GetData(), f.GetData() + f.GetLength()); }

// The dcmtk decoder of a transfer syntax, or null when dcmtk has none (JPEG 2000).
const char* DecoderFor(const std::string& uid) {
    if (uid == "1.2.840.10008.1.2.5")
        return "dcmdrle";
    if (uid == "1.2.840.10008.1.2.4.80" || uid == "1.2.840.10008.1.2.4.81")
        return "dcmdjpls";
    if (uid.rfind("1.2.840.10008.1.2.4.9", 0) == 0)
        return nullptr;
    return "dcmdjpeg";
}

class EncapsulatedFile : public ::testing::TestWithParam<const char*> {};

// A fresh folder of the test's own: the tests of this program may run in parallel processes.
fs::path FreshDir(const std::string& name) {
    fs::path dir = WorkDir() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST_P(EncapsulatedFile, ReadAndWrittenBack) {
    const std::string name = GetParam();
    const fs::path dir = FreshDir(name);
    fs::create_directories(dir / "original");
    ASSERT_TRUE(RunReference(dir / "original", {fs::path(kTestFiles) / name})) << "pydicom could not read the file";
    const Reference ref = LoadReference(dir / "original", name);
    const Bytes file = ReadFile(fs::path(kTestFiles) / name);
    const size_t at = FindPixelData(file);
    ASSERT_NE(at, std::string::npos);

    const TransferSyntaxType& type = TypeOf(ref.transferSyntax);
    size_t end = 0;
    std::unique_ptr<EncapsulatedPixelVR> lazy = ReadElement(file, at, type, end);
    ASSERT_TRUE(lazy);

    // The whole data set read as a load reads it: the pixel data arrives in memory through the same element.
    std::unique_ptr<DICOMDataObject> object = LoadDataSet(file, type);
    VR* pixelData = object->GetVR(0x7FE0, 0x0010);
    ASSERT_NE(pixelData, nullptr);
    EncapsulatedPixelVR* vr = pixelData->GetAsEncapsulatedPixelVR();
    ASSERT_NE(vr, nullptr);
    ASSERT_EQ(vr->GetFragmentCount(), lazy->GetFragmentCount());

    // Every item as pydicom sees it.
    ASSERT_EQ(vr->GetFragmentCount(), ref.fragments.size());
    for (unsigned int i = 1; i <= vr->GetFragmentCount(); ++i)
        EXPECT_EQ(ItemData(*vr->GetFragment(i)), ref.fragments[i - 1]) << "fragment " << i;
    const PixelDataFragment& table = *(*vr->GetFragments())(0);
    EXPECT_EQ(table.GetLength(), ref.hasTable ? 4 * ref.offsets.size() : 0u);

    // Frames: a single frame always starts at the first fragment; several frames follow the table.
    std::vector<unsigned int> expectedTable;
    if (ref.fragments.size() == 1 || ref.frames == 1) {
        EXPECT_EQ(vr->GetFrameCount(), 1);
        expectedTable = {0};
    } else if (ref.hasTable) {
        EXPECT_EQ(vr->GetFrameCount(), ref.frames);
        expectedTable = ref.offsets;
    } else {
        EXPECT_EQ(vr->GetFrameCount(), -1);
    }
    if (vr->GetFrameCount() > 0) {
        const RWTValOrderedVector<int>& starts = vr->GetFrameStartIndices();
        ASSERT_EQ(starts.entries(), static_cast<size_t>(vr->GetFrameCount()));
        unsigned int total = 0;
        for (unsigned int j = 0; j < starts.entries(); ++j)
            total += vr->GetFragmentCount(j);
        EXPECT_EQ(total, vr->GetFragmentCount());
    }

    // Written back in place of the original element.
    Bytes element = Encode(*vr, type);
    Bytes rewritten(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
    rewritten.insert(rewritten.end(), element.begin(), element.end());
    rewritten.insert(rewritten.end(), file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
    const fs::path outDir = dir / "rewritten";
    fs::create_directories(outDir);
    const fs::path ours = outDir / name;
    WriteFile(ours, rewritten);

    // Our bytes read again by us and by pydicom: the same fragments, the offset table as expected.
    size_t ourEnd = 0;
    std::unique_ptr<EncapsulatedPixelVR> again = ReadElement(rewritten, at, type, ourEnd);
    EXPECT_EQ(again->GetFragmentCount(), vr->GetFragmentCount());
    EXPECT_EQ(ourEnd, at + element.size());
    ASSERT_TRUE(RunReference(outDir, {ours}));
    const Reference back = LoadReference(outDir, name);
    EXPECT_EQ(back.fragments, ref.fragments);
    EXPECT_EQ(back.hasTable, !expectedTable.empty());
    EXPECT_EQ(back.offsets, expectedTable);

    // dcmtk decodes our file to the same pixels as the original.
    const char* decoder = DecoderFor(ref.transferSyntax);
    if (!decoder)
        return; // dcmtk has no JPEG 2000 decoder; the payload comparison above stands alone
    const fs::path fromOriginal = outDir / (name + ".orig-decoded");
    const fs::path fromOurs = outDir / (name + ".ours-decoded");
    ASSERT_EQ(RunQuietly(std::string(decoder) + " " + Quote(fs::path(kTestFiles) / name) + " " + Quote(fromOriginal)), 0);
    ASSERT_EQ(RunQuietly(std::string(decoder) + " " + Quote(ours) + " " + Quote(fromOurs)), 0);
    Bytes a = ReadFile(fromOriginal);
    Bytes b = ReadFile(fromOurs);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "decoded files differ";
}

INSTANTIATE_TEST_SUITE_P(Pydicom, EncapsulatedFile, ::testing::ValuesIn(kEncapsulatedFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(EncapsulatedRLE, FrameStartIndicesOfATwoFrameFile) {
    const Bytes file = ReadFile(fs::path(kTestFiles) / "SC_rgb_rle_2frame.dcm");
    size_t end = 0;
    std::unique_ptr<EncapsulatedPixelVR> vr =
        ReadElement(file, FindPixelData(file), TypeOf(TransferSyntaxType::TSRLEUID.data()), end);
    ASSERT_EQ(vr->GetFrameCount(), 2);
    const RWTValOrderedVector<int>& starts = vr->GetFrameStartIndices();
    ASSERT_EQ(starts.entries(), 2u);
    EXPECT_EQ(starts[0], 1);
    EXPECT_EQ(starts[1], 2);
    EXPECT_EQ(vr->GetFragmentCount(0u), 1u);
    EXPECT_EQ(vr->GetFragmentCount(1u), 1u);
}

// A JPEG file wrapped as a Pixel Data element carries the same fragment as dcmtk's img2dcm makes of it.
TEST(EncapsulatedWrapper, JpegFileGivesTheFragmentOfImg2dcm) {
    const fs::path dir = FreshDir("wrapper");
    // A real baseline JPEG: the codestream of a dcmtk-made test file, saved as a JPEG file.
    const TransferSyntaxType& baseline = TypeOf(TransferSyntaxType::TSJPEG50UID.data());
    const Bytes source = ReadFile(fs::path(kTestFiles) / "SC_rgb_jpeg_dcmtk.dcm");
    size_t end = 0;
    std::unique_ptr<EncapsulatedPixelVR> original = ReadElement(source, FindPixelData(source), baseline, end);
    ASSERT_EQ(original->GetFragmentCount(), 1u);
    Bytes jpeg = ItemData(*original->GetFragment(1));
    while (!jpeg.empty() && !(jpeg[jpeg.size() - 2] == 0xFF && jpeg[jpeg.size() - 1] == 0xD9))
        jpeg.pop_back(); // the fragment's pad byte is not part of the file
    const fs::path jpegPath = dir / "image.jpg";
    WriteFile(jpegPath, jpeg);

    const fs::path img2dcmPath = dir / "img2dcm.dcm";
    ASSERT_EQ(RunQuietly("img2dcm --keep-appn " + Quote(jpegPath) + " " + Quote(img2dcmPath)), 0);
    const Bytes made = ReadFile(img2dcmPath);
    std::unique_ptr<EncapsulatedPixelVR> theirs = ReadElement(made, FindPixelData(made), baseline, end);
    ASSERT_EQ(theirs->GetFragmentCount(), 1u);

    MemoryInputStream jpegStream(jpeg.data(), static_cast<unsigned int>(jpeg.size()));
    EncapsulatedPixelDataWrapperInputStream wrapper(jpegStream, static_cast<unsigned int>(jpeg.size()), 0);
    Bytes wrapped;
    unsigned char buffer[4096];
    for (unsigned int n; (n = wrapper.Read(buffer, sizeof buffer)) != 0;)
        wrapped.insert(wrapped.end(), buffer, buffer + n);
    const size_t padded = jpeg.size() + (jpeg.size() & 1);
    EXPECT_EQ(wrapped.size(), 32 + padded + 8);
    std::unique_ptr<EncapsulatedPixelVR> ours = ReadElement(wrapped, 0, baseline, end);
    ASSERT_EQ(ours->GetFragmentCount(), 1u);
    EXPECT_EQ(ItemData(*ours->GetFragment(1)), ItemData(*theirs->GetFragment(1)));
    EXPECT_EQ(ours->GetFrameCount(), 1);
}
