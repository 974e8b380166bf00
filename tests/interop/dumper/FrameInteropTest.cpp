// Frame access on multi-frame JPEG images made with dcmtk's dcmcjpeg: the frames against pydicom's
// reading of the same files and dcmdjpeg's decoding, the built offset table against the element's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/element/VR.h"
#include "tagcore/encoding/BasicOffsetTable.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/ImageFrameInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/MemoryOutputStream.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

using interop::Bytes;

// Compresses one source image three ways with dcmcjpeg and checks that ImageFrameInputStream finds
// the same twelve frames in the results as pydicom does. PixelElement positions a stream at the
// encapsulated data of a file held in memory, and PydicomFrames supplies the expected bytes.
// Frames are taken in sequence with NextFrame or by index with GetFrame, and ReadAll drains each
// one. Sequentially read frames are also written to disk, passed to the helper's rewrap command
// and decoded by dcmdjpeg, so that pixels can be compared as well as bytes. Everything works on
// files that SetUp leaves in the fixture's folder.
const RWCString kLossless("1.2.840.10008.1.2.4.70");
const RWCString kBaseline("1.2.840.10008.1.2.4.50");

// Forwards only Read and GetStreamPosition, so the source's Seek is not reached through this
// wrapper. Close does nothing and leaves the source open. The source is held by reference and must
// outlive the wrapper.
class Unseekable : public InputStream {
public:
    explicit Unseekable(InputStream& source) : itsSource(source) {}
    unsigned int Read(unsigned char* buffer, unsigned int count) override { return itsSource.Read(buffer, count); }
    unsigned int GetStreamPosition() const override { return itsSource.GetStreamPosition(); }
    void Close() override {}

private:
    InputStream& itsSource;
};

// The encapsulated Pixel Data element of a file, read lazily from memory.
struct PixelElement {
    // Each later member is built from earlier ones. Members are destroyed in reverse order, so the
    // element goes first and the bytes last; keep this order when adding one.
    Bytes file;
    std::unique_ptr<MemoryInputStream> memory;
    std::unique_ptr<Unseekable> unseekable;
    std::unique_ptr<EndianHandlingReader> reader;
    std::unique_ptr<PixelDataFragmentInputStreamVR> element;

    PixelElement(const std::string& name, bool seekable) : file(interop::ReadFile(name)) {
        // Tag (7FE0,0010) in little-endian order, VR OB, two reserved bytes and the undefined
        // length FFFFFFFF that marks encapsulated data. The first match in the file is taken.
        const Bytes header = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
        auto at = std::search(file.begin(), file.end(), header.begin(), header.end());
        EXPECT_NE(at, file.end()) << name;
        memory = std::make_unique<MemoryInputStream>(file.data(), static_cast<unsigned int>(file.size()));
        // Skips the 12 header bytes so that reading starts at the first item: a header found at
        // 1000 gives position 1012.
        memory->Seek(static_cast<unsigned int>(at - file.begin()) + 12);
        unseekable = std::make_unique<Unseekable>(*memory);
        // The cast gives both branches the common type InputStream; the two stream classes do not
        // convert to each other.
        reader = std::make_unique<EndianHandlingReader>(seekable ? static_cast<InputStream&>(*memory) : *unseekable,
                                                        TCEndian::LittleEndian);
        element = std::make_unique<PixelDataFragmentInputStreamVR>(*reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                                                   VR::GetDefaultMemoryAllocater());
    }
};

// Takes ownership of the stream and deletes it on return, so callers can pass the result of
// NextFrame or GetFrame directly. A null stream gives an empty result, and a Read of 0 bytes ends
// the loop.
Bytes ReadAll(InputStream* stream) {
    std::unique_ptr<InputStream> owned(stream);
    Bytes out;
    if (!stream)
        return out;
    unsigned char buffer[4096];
    while (unsigned int n = stream->Read(buffer, sizeof buffer))
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

// The frames as pydicom reads them from the file, trailing padding after the end marker removed.
std::vector<Bytes> PydicomFrames(const std::string& file) {
    std::vector<Bytes> frames;
    // The helper's output is split at whitespace into one file name per frame. No output gives an
    // empty vector, which the tests catch by asserting a size of 12 before they index it.
    std::istringstream names(interop::Run(interop::Helper() + " frames '" + file + "'"));
    std::string name;
    while (names >> name) {
        Bytes frame = interop::ReadFile(name);
        // Fragments have even length, so a frame of odd length is followed by padding: FF D9 00
        // loses its 00 and stops at FF D9. Without a marker the size check ends the loop at two
        // bytes.
        while (frame.size() > 2 && !(frame[frame.size() - 2] == 0xFF && frame.back() == 0xD9))
            frame.pop_back();
        frames.push_back(frame);
    }
    return frames;
}

class FrameInterop : public testing::Test {
protected:
    // Runs before each test, in a folder named after that test. A failed assertion here keeps the
    // test body from running on incomplete files. The first two commands name no encoding and so
    // get dcmcjpeg's default, the lossless process of kLossless; +eb selects that of kBaseline.
    void SetUp() override {
        dir = interop::TestDir();
        ASSERT_EQ(interop::Status(interop::Helper() + " multiframe " + dir + "/source.dcm"), 0);
        // Lossless in 1 KB fragments without and with an offset table; baseline, one fragment per frame.
        ASSERT_EQ(interop::Status("dcmcjpeg +fs 1 -ot " + dir + "/source.dcm " + dir + "/noTable.dcm"), 0);
        ASSERT_EQ(interop::Status("dcmcjpeg +fs 1 +ot " + dir + "/source.dcm " + dir + "/table.dcm"), 0);
        ASSERT_EQ(interop::Status("dcmcjpeg +eb " + dir + "/source.dcm " + dir + "/baseline.dcm"), 0);
    }
    std::string dir;
};

TEST_F(FrameInterop, FramesComeBackOneByOneAndDecodeToTheSourcePixels) {
    const std::vector<Bytes> expected = PydicomFrames(dir + "/noTable.dcm");
    ASSERT_EQ(expected.size(), 12u);
    // Not seekable, so the frames have to be found by reading forward.
    PixelElement pixels(dir + "/noTable.dcm", false);
    ImageFrameInputStream frames(*pixels.element, kLossless, 12, 0);
    std::string command = interop::Helper() + " rewrap " + dir + "/noTable.dcm " + dir + "/rewrapped.dcm";
    for (int f = 0; f < 12; ++f) {
        Bytes frame = ReadAll(frames.NextFrame());
        EXPECT_EQ(frame, expected[static_cast<size_t>(f)]) << "frame " << f;
        // The expected frames have their padding removed, so the reported length must exclude it
        // too.
        EXPECT_EQ(frames.GetCurrentFrameLength(), frame.size());
        std::string name = dir + "/frame" + std::to_string(f) + ".jpg";
        interop::WriteFile(name, frame);
        command += " " + name;
    }
    // After the last frame a null stream signals the end, and the position shows that the closing
    // delimiter, the last bytes of the file, was consumed.
    EXPECT_EQ(frames.NextFrame(), nullptr);
    EXPECT_EQ(pixels.memory->GetStreamPosition(), pixels.file.size()) << "read through the delimiter";

    // Lossless: the frames found decode to exactly the pixels that were compressed.
    ASSERT_EQ(interop::Status(command), 0);
    ASSERT_EQ(interop::Status("dcmdjpeg " + dir + "/rewrapped.dcm " + dir + "/decoded.dcm"), 0);
    EXPECT_EQ(interop::Status(interop::Helper() + " samepixels " + dir + "/source.dcm " + dir + "/decoded.dcm"), 0);

    // The table built from the fragment lengths is the one dcmtk wrote for the same fragments, and the one
    // the in-memory element computes from its fragments.
    std::unique_ptr<BasicOffsetTable> built(frames.GetBasicOffsetTable());
    // The file stores no offsets, so this table depends on the pass over all twelve frames above.
    ASSERT_NE(built, nullptr);
    ASSERT_FALSE(built->IsEmpty());
    PixelElement withTable(dir + "/table.dcm", true);
    std::unique_ptr<EncapsulatedPixelVR> element(withTable.element->GetVR());
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetFrameCount(), 12);
    // Twelve offsets of 4 bytes each. The frame count is asserted first because the buffer has a
    // fixed size.
    unsigned char computed[48] = {};
    MemoryOutputStream out(computed, sizeof computed);
    EndianHandlingWriter writer(out, TCEndian::LittleEndian);
    element->WriteBasicItemOffsetTableData(writer);
    // The first fragment is the offset table item itself, so its data is the table as stored in
    // the file.
    const unsigned char* stored = static_cast<const unsigned char*>(element->GetFragments()->at(0)->GetData());
    for (int f = 0; f < 12; ++f) {
        unsigned int fromElement = 0, fromFile = 0;
        // Puts the little-endian bytes together from the highest down, whatever the host's byte
        // order: 0A 04 00 00 becomes 0x040A, which is 1034.
        for (int b = 3; b >= 0; --b) {
            fromElement = (fromElement << 8) | computed[4 * f + b];
            fromFile = (fromFile << 8) | stored[4 * f + b];
        }
        EXPECT_EQ(built->GetOffset(f), fromElement) << "frame " << f;
        EXPECT_EQ(built->GetOffset(f), fromFile) << "frame " << f;
    }
    // Tables of nothing but zeros would also agree with each other; a growing offset rules that
    // out.
    EXPECT_GT(built->GetOffset(11), built->GetOffset(10));
}

TEST_F(FrameInterop, RandomAccessThroughTheStoredTableGivesTheSameFramesInAnyOrder) {
    for (const char* file : {"table.dcm", "baseline.dcm"}) {
        SCOPED_TRACE(file);
        const std::vector<Bytes> expected = PydicomFrames(dir + "/" + file);
        ASSERT_EQ(expected.size(), 12u);
        PixelElement pixels(dir + "/" + file, true);
        ImageFrameInputStream frames(*pixels.element, std::string(file) == "table.dcm" ? kLossless : kBaseline, 12, 0);
        // Starts at the last frame and jumps both ways, including a step back from 5 to 4, so a
        // frame cannot depend on its predecessor having been read.
        for (int f : {11, 0, 5, 4, 10, 1}) {
            EXPECT_EQ(ReadAll(frames.GetFrame(f)), expected[static_cast<size_t>(f)]) << "frame " << f;
            EXPECT_TRUE(frames.IsRandomFrameAccessAvailable());
        }
    }
    // Baseline: the frames found, decoded, equal dcmdjpeg's decoding of the file.
    PixelElement pixels(dir + "/baseline.dcm", false);
    ImageFrameInputStream frames(*pixels.element, kBaseline, 12, 0);
    std::string command = interop::Helper() + " rewrap " + dir + "/baseline.dcm " + dir + "/baselineRewrapped.dcm";
    for (int f = 0; f < 12; ++f) {
        std::string name = dir + "/baseline" + std::to_string(f) + ".jpg";
        interop::WriteFile(name, ReadAll(frames.NextFrame()));
        command += " " + name;
    }
    ASSERT_EQ(interop::Status(command), 0);
    ASSERT_EQ(interop::Status("dcmdjpeg " + dir + "/baselineRewrapped.dcm " + dir + "/baselineOurs.dcm"), 0);
    // Baseline is lossy, so the reference is dcmdjpeg's decoding of the untouched file and not the
    // source pixels.
    ASSERT_EQ(interop::Status("dcmdjpeg " + dir + "/baseline.dcm " + dir + "/baselineTheirs.dcm"), 0);
    EXPECT_EQ(interop::Status(interop::Helper() + " samepixels " + dir + "/baselineOurs.dcm " + dir +
                              "/baselineTheirs.dcm"),
              0);
}

} // namespace
