// The codestream locators against real JPEG and JPEG 2000 frames (python3-pydicom's test files), with
// dcmtk's dcmdjpeg and OpenJPEG's opj_dump / opj_decompress as independent judges.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/encoding/JP2FileInputStream.h"
#include "tagcore/encoding/JPEGFileInputStream.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

using interop::Bytes;

// One line of the helper's extract listing. kind decides which of the two tests takes the frame,
// file is the path its stored bytes are read from, and source with index names the place it came
// from, so frames of one source stay apart in output names.
struct Frame {
    std::string kind, file, source;
    int index;
};

std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    std::istringstream lines(interop::Run(interop::Helper() + " extract " + interop::TestDir()));
    Frame f;
    // Fields are split at white space, so a path with a blank in it would shift the fields after
    // it. Reading stops at the first line that doesn't give three words and a number; an empty
    // listing gives an empty vector, which the tests' minimum frame counts turn into a failure.
    while (lines >> f.kind >> f.file >> f.source >> f.index)
        frames.push_back(f);
    return frames;
}

// The bytes after a codestream's end marker in a stored frame are padding to an even length.
void ExpectOnlyPadding(const Bytes& frame, long long end) {
    // Room for a start and an end marker of two bytes each; it also keeps the index end - 2 below
    // inside the frame.
    ASSERT_GE(end, 4);
    ASSERT_LE(end, static_cast<long long>(frame.size()));
    // FF D9 ends a JPEG codestream (EOI) and a JPEG 2000 one (EOC) alike, so both tests can use
    // this check.
    EXPECT_EQ(frame[end - 2], 0xFF);
    EXPECT_EQ(frame[end - 1], 0xD9);
    // A 1000-byte frame may end its codestream at 999 or 1000; an end at 998 would leave two bytes
    // over and fails.
    EXPECT_LE(frame.size() - static_cast<size_t>(end), 1u);
}

// Each codestream found is written to its own file, and the helper then decodes these per source
// and gives its verdict against the original, so a wrong boundary shows up even where the marker
// bytes look right.
TEST(CodestreamInterop, JpegLocatorFindsEveryFrameAndTheFoundCodestreamsDecodeAsTheOriginals) {
    std::map<std::string, std::vector<std::string>> located; // source file -> located codestreams in frame order
    int frames = 0;
    for (const Frame& f : Frames()) {
        if (f.kind != "jpeg")
            continue;
        SCOPED_TRACE(f.file);
        ++frames;
        Bytes data = interop::ReadFile(f.file);
        Bytes padded = {0x00, 0x00, 0x00}; // bytes before the SOI are passed over
        padded.insert(padded.end(), data.begin(), data.end());
        MemoryInputStream source(padded.data(), static_cast<unsigned int>(padded.size()));
        JPEGFileInputStream jpeg(source);
        ASSERT_EQ(jpeg.seekToStartOfCodestream(), 3);
        // The length counts from the SOI, not from the start of the stream. That is why it is
        // checked against the unpadded data, while the stream position must be three bytes further
        // on.
        long long length = jpeg.seekToEndOfCodestream();
        ExpectOnlyPadding(data, length);
        EXPECT_EQ(source.GetStreamPosition(), 3 + length) << "nothing read past the EOI";
        std::string out = f.file + ".located.jpg";
        interop::WriteFile(out, Bytes(data.begin(), data.begin() + length));
        located[f.source].push_back(out);
    }
    // Without a minimum, an extraction that yields nothing would let the loop pass without
    // checking a frame.
    EXPECT_GE(frames, 15);

    std::string manifest = interop::TestDir() + "/manifest.txt";
    {
        // The inner scope closes the manifest, so its contents are on disk before the helper is
        // started on it.
        std::ofstream out(manifest);
        for (const auto& [source, codestreams] : located) {
            out << source;
            for (const std::string& c : codestreams)
                out << ' ' << c;
            out << '\n';
        }
    }
    int decoded = 0;
    std::istringstream verdicts(interop::Run(interop::Helper() + " decodecheck " + manifest + " " + interop::TestDir()));
    std::string source, verdict;
    // One pair of source and verdict per round. A verdict that is neither "same" nor "different"
    // doesn't fail here but isn't counted either, so the minimum below limits how many of those
    // are tolerated.
    while (verdicts >> source >> verdict) {
        EXPECT_NE(verdict, "different") << source;
        decoded += verdict == "same";
    }
    EXPECT_GE(decoded, 14);
}

TEST(CodestreamInterop, Jpeg2000WalkerAgreesWithOpenJpegOnTheMainHeaderAndTheEnd) {
    int frames = 0, compared = 0, decoded = 0;
    for (const Frame& f : Frames()) {
        if (f.kind != "j2k")
            continue;
        SCOPED_TRACE(f.file);
        ++frames;
        Bytes data = interop::ReadFile(f.file);
        const Bytes signature = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
        // The size test comes first because std::equal reads eight bytes from data without knowing
        // where it ends.
        if (data.size() > 8 && std::equal(signature.begin(), signature.end(), data.begin())) {
            // A JP2 file rather than a bare codestream: the contiguous codestream box holds the frame.
            MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
            JP2FileInputStream jp2(source, static_cast<long long>(data.size()));
            long long length = 0;
            // The call returns the codestream's offset in the file and fills length. The offset
            // can't be 0, since the signature just matched stands there.
            long long start = jp2.seekToStartOfCodestream(length);
            ASSERT_GT(start, 0);
            ASSERT_LE(start + length, static_cast<long long>(data.size()));
            // From here on data is the bare codestream, so both kinds of frame are handled alike
            // and offsets count from its first byte.
            data = Bytes(data.begin() + start, data.begin() + start + length);
        }
        long long end;
        {
            MemoryInputStream source(data.data(), static_cast<unsigned int>(data.size()));
            JP2FileInputStream jp2(source, static_cast<long long>(data.size()));
            // The walk runs on a fresh stream that starts at 0, so the end offset and the stream
            // position must be the same number.
            end = jp2.seekToEndOfCodestream(0, 0);
            EXPECT_EQ(source.GetStreamPosition(), end) << "nothing read past the EOC";
        }
        ExpectOnlyPadding(data, end);
        std::string located = interop::TestDir() + "/" + interop::BaseName(f.source) + "_" +
                              std::to_string(f.index) + "_located.j2k";
        interop::WriteFile(located, Bytes(data.begin(), data.begin() + end));

        // The markers of the main header, as our dump and as opj_dump list them: (position, marker, length).
        std::string ours;
        {
            // The stream is cut at end, so the dump doesn't see a padding byte and has to return
            // exactly end.
            MemoryInputStream source(data.data(), static_cast<unsigned int>(end));
            JP2FileInputStream jp2(source, end);
            // The dump prints to standard output; the capture must be closed by GetCapturedStdout
            // before another one can start.
            testing::internal::CaptureStdout();
            EXPECT_EQ(jp2.dumpJP2CodestreamBox(0, end), end);
            ours = testing::internal::GetCapturedStdout();
        }
        std::vector<std::string> ourMain, theirMain;
        std::regex ourLine(R"(At offset (\d+) \(0x[0-9a-f]+\) : (\w+) marker \([^)]*\) with (\d+) bytes of data)");
        long long firstSOT = -1;
        for (std::sregex_iterator i(ours.begin(), ours.end(), ourLine), e; i != e; ++i) {
            std::string name = (*i)[2];
            long long at = std::stoll((*i)[1]);
            // The first SOT opens the first tile-part, so the main header ends where it stands. If
            // none is listed, firstSOT stays -1 and the comparison with opj_dump's header end
            // fails.
            if (name == "SOT") {
                firstSOT = at;
                break;
            }
            int code = 0;
            // Our dump prints names where opj_dump prints codes, so the name is looked up
            // backwards. An unknown name leaves code at 0 and shows as a mismatch.
            for (int c = 0xFF00; c <= 0xFFFF; ++c)
                if (JP2FileInputStream::getMarkerName(c) == name.c_str()) {
                    code = c;
                    break;
                }
            // Our dump counts the data alone, opj_dump the whole segment: 2 bytes of marker, plus
            // 2 of length field if it has parameters. A marker with parameters at offset 2 with 39
            // bytes of data becomes "@2+43".
            long long length = std::stoll((*i)[3]) + (JP2FileInputStream::isMarkerHasParameters(code) ? 4 : 2);
            char line[64];
            std::snprintf(line, sizeof line, "0x%04x@%lld+%lld", code, at, length);
            ourMain.push_back(line);
        }
        std::string theirs = interop::Run("opj_dump -i '" + located + "'");
        // A header opj_dump can't read gives nothing to compare with, so the frame is skipped; the
        // minimum for compared keeps such skips from emptying the test.
        if (theirs.find("Main header end position=") == std::string::npos) {
            std::printf("opj_dump cannot read the header of %s\n", f.file.c_str());
            continue;
        }
        std::regex theirLine(R"(type=(0x[0-9a-f]+), pos=(\d+), len=(\d+))");
        for (std::sregex_iterator i(theirs.begin(), theirs.end(), theirLine), e; i != e; ++i)
            theirMain.push_back(std::string((*i)[1]) + "@" + std::string((*i)[2]) + "+" + std::string((*i)[3]));
        EXPECT_EQ(ourMain, theirMain);
        std::smatch headerEnd;
        ASSERT_TRUE(std::regex_search(theirs, headerEnd, std::regex(R"(Main header end position=(\d+))")));
        EXPECT_EQ(firstSOT, std::stoll(headerEnd[1]));
        ++compared;

        // Decoding exactly the walked bytes gives the image that decoding the stored frame gives.
        if (interop::Status("opj_decompress -i '" + f.file + "' -o '" + f.file + ".reference.raw'") != 0)
            continue;
        // Drops the four characters of ".j2k", so "x_0_located.j2k" is decoded to
        // "x_0_located.raw".
        std::string decodedRaw = located.substr(0, located.size() - 4) + ".raw";
        ASSERT_EQ(interop::Status("opj_decompress -i '" + located + "' -o '" + decodedRaw + "'"), 0);
        EXPECT_EQ(interop::ReadFile(f.file + ".reference.raw"), interop::ReadFile(decodedRaw));
        ++decoded;
    }
    EXPECT_GE(frames, 6);
    EXPECT_GE(compared, 6);
    EXPECT_GE(decoded, 6);
}

} // namespace
