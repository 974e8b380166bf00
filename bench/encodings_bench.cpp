// Reading and writing data sets in the three uncompressed syntaxes: a 40 MB image of 16-bit pixels and an
// element-heavy object of about 10 000 elements (a structured-report-like content tree). The in-memory
// benchmarks time our reader (into a DICOMDataObject) and writer; the comparison at the end times the same
// conversion of the same file by dcmtk's dcmconv in the same run (start-up measured on a tiny file and
// subtracted) and prints the ratio.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"

namespace {

// Collects the encoded bytes in memory. The vector is public so that Write can move it out without
// a copy.
class VectorOutputStream : public OutputStream {
public:
    void Write(const unsigned char* data, unsigned int count) override { bytes.insert(bytes.end(), data, data + count); }
    void Flush() override {}
    std::vector<unsigned char> bytes;
};

// The letter completes dcmconv's -t and +t options and serves as the file extension; the UID
// selects our own reader and writer.
struct Syntax {
    const char* letter;
    const char* uid;
};
// Implicit little endian, explicit little endian and explicit big endian. The position is used as
// a number in the benchmark arguments, in gEncoded and in the comparison's pairs, so reordering
// the entries changes what all of them measure.
const Syntax kSyntaxes[] = {{"i", "1.2.840.10008.1.2"}, {"e", "1.2.840.10008.1.2.1"}, {"b", "1.2.840.10008.1.2.2"}};

// The lookup result is dereferenced at once, so the UID must be one the manager knows.
const TransferSyntaxType& TypeOf(const char* uid) {
    return *TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(uid);
}

VR* Text(unsigned short group, unsigned short element, const char* code, const char* text) {
    VR* e = new VR(group, element, TCEndian::LittleEndian);
    // UIDs are padded with 0, other text with a blank.
    e->SetData(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(std::strlen(text)),
               std::strcmp(code, "UI") == 0 ? '\0' : ' ');
    e->SetTypeCode(VR::MakeTypeCode(code[0], code[1]));
    return e;
}

// The two bytes are copied in the host's order and the element is declared little endian, which
// agrees on a little-endian host.
VR* UShort(unsigned short group, unsigned short element, unsigned short value) {
    VR* e = new VR(group, element, 2, 1, TCEndian::LittleEndian);
    std::memcpy(e->GetData(), &value, 2);
    e->SetTypeCode(VR::MakeTypeCode('U', 'S'));
    return e;
}

// Tags ascend, as DICOM asks of a data set, and both large objects continue with higher groups. On
// its own this header is also the tiny file that measures dcmconv's start-up.
void AddHeader(DICOMDataObject& object) {
    object.Push(Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.1.2"));
    object.Push(Text(0x0008, 0x0018, "UI", "1.2.826.0.1.3680043.2.1125.1.1234567890"));
    object.Push(Text(0x0008, 0x0060, "CS", "MG"));
    object.Push(Text(0x0010, 0x0010, "PN", "BENCH^MARK"));
    object.Push(Text(0x0010, 0x0020, "LO", "12345"));
}

// A mammogram-sized image: 4096 x 5120 pixels of 16 bits (40 MB).
std::unique_ptr<DICOMDataObject> LargeImage() {
    auto object = std::make_unique<DICOMDataObject>(TCEndian::LittleEndian);
    AddHeader(*object);
    const unsigned rows = 5120, columns = 4096;
    object->Push(UShort(0x0028, 0x0002, 1));
    object->Push(Text(0x0028, 0x0004, "CS", "MONOCHROME2"));
    object->Push(UShort(0x0028, 0x0010, rows));
    object->Push(UShort(0x0028, 0x0011, columns));
    object->Push(UShort(0x0028, 0x0100, 16));
    object->Push(UShort(0x0028, 0x0101, 12));
    object->Push(UShort(0x0028, 0x0102, 11));
    object->Push(UShort(0x0028, 0x0103, 0));
    // 5120 * 4096 * 2 = 41943040 bytes, well within 32 bits. The element allocates this buffer
    // itself and the pixels are computed straight into it.
    unsigned length = rows * columns * 2;
    VR* pixels = new VR(0x7FE0, 0x0010, length, 1, TCEndian::LittleEndian);
    unsigned short* values = reinterpret_cast<unsigned short*>(pixels->GetData());
    // The product wraps at 32 bits and the shift keeps its top 12 bits, so values stay within 0 to
    // 4095, matching the 12 stored bits declared above. Pixel 1 gives 2531 and pixel 2 gives 966,
    // a scattered but repeatable pattern.
    for (unsigned i = 0; i < rows * columns; ++i)
        values[i] = static_cast<unsigned short>((i * 2654435761u) >> 20);
    pixels->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    object->Push(pixels);
    return object;
}

// About 10 000 elements: a content sequence of 1 000 items of 9 elements and a nested code sequence each.
std::unique_ptr<DICOMDataObject> ElementHeavy() {
    auto object = std::make_unique<DICOMDataObject>(TCEndian::LittleEndian);
    AddHeader(*object);
    SequenceVR* content = new SequenceVR(0x0040, 0xA730);
    content->SetTypeCode(VR::MakeTypeCode('S', 'Q'));
    char text[64];
    // Each item gets eight plain elements, the code sequence and the three elements of its single
    // code item, 12 in all. With the content sequence and the five header elements the object
    // holds 12 006.
    for (int i = 0; i < 1000; ++i) {
        DICOMDataObject* item = new DICOMDataObject(TCEndian::LittleEndian);
        item->Push(Text(0x0040, 0xA010, "CS", "CONTAINS"));
        item->Push(Text(0x0040, 0xA040, "CS", "NUM"));
        // The text varies in length, from 0.0 over 10.3 to 999.5, so both odd and even values
        // occur and some need padding. The buffer is reused for the UID below and for the next
        // item, which relies on each element holding its own characters.
        std::snprintf(text, sizeof text, "%d.%d", i, i % 7);
        item->Push(Text(0x0040, 0xA30A, "DS", text));
        item->Push(Text(0x0040, 0xA160, "UT", "Finding text of a structured report content item"));
        item->Push(UShort(0x0028, 0x0010, static_cast<unsigned short>(i)));
        std::snprintf(text, sizeof text, "1.2.826.0.1.3680043.2.1125.%d", i);
        item->Push(Text(0x0008, 0x1155, "UI", text));
        item->Push(Text(0x0040, 0xA121, "DA", "20240102"));
        item->Push(Text(0x0040, 0xA122, "TM", "101010"));
        SequenceVR* codes = new SequenceVR(0x0040, 0xA043);
        codes->SetTypeCode(VR::MakeTypeCode('S', 'Q'));
        DICOMDataObject* code = new DICOMDataObject(TCEndian::LittleEndian);
        code->Push(Text(0x0008, 0x0100, "SH", "121071"));
        code->Push(Text(0x0008, 0x0102, "SH", "DCM"));
        code->Push(Text(0x0008, 0x0104, "LO", "Finding"));
        codes->AddSequenceItem(code);
        item->Push(codes);
        content->AddSequenceItem(item);
    }
    object->Push(content);
    return object;
}

// Encodes the bare data set, with no file header added here, which is why dcmconv is later run
// with its data set options.
std::vector<unsigned char> Write(DICOMDataObject& object, const char* uid) {
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(TypeOf(uid).CreateOutputTransferSyntax(out));
    writer->SaveDICOMObject(object);
    // A member of a local isn't moved implicitly on return; without std::move the whole 40 MB
    // would be copied within the timed write.
    return std::move(out.bytes);
}

// Builds the whole object in memory, pulling elements until NextVR returns null. The object is
// created with the byte order of the syntax it is read from, so a later Write may have to swap its
// values.
std::unique_ptr<DICOMDataObject> Read(const std::vector<unsigned char>& bytes, const char* uid) {
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    std::unique_ptr<InputTransferSyntax> reader(TypeOf(uid).CreateInputTransferSyntax(in));
    auto object = std::make_unique<DICOMDataObject>(TypeOf(uid).GetEndian());
    while (VR* element = reader->NextVR())
        object->PushReading(element);
    return object;
}

// The encoded forms, made once: [object][syntax].
std::vector<unsigned char> gEncoded[2][3];
// In the order of gEncoded's first index; used for labels and file names.
const char* const kObjects[] = {"image40MB", "elements10k"};

// Called by each benchmark before its timed loop and again by the comparison, since a benchmark
// filter may have left any of them out. The first call does the work and later ones return at
// once.
void Prepare() {
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a dictionary that fails to load is reported once and not tried
    // again.
    done = true;
    // Has to come before any encoding or reading: implicit little endian carries no type codes in
    // its stream, so a reader must look them up by tag.
    if (!MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")))
        std::fprintf(stderr, "data dictionary not loaded\n");
    // The objects live only until the end of this function; the benchmarks work from the six
    // encoded forms.
    std::unique_ptr<DICOMDataObject> objects[2] = {LargeImage(), ElementHeavy()};
    for (int o = 0; o < 2; ++o)
        for (int s = 0; s < 3; ++s)
            gEncoded[o][s] = Write(*objects[o], kSyntaxes[s].uid);
}

void BM_Read(benchmark::State& state) {
    Prepare();
    int o = static_cast<int>(state.range(0)), s = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // The object is destroyed at the end of each iteration, so the time covers freeing all its
        // elements as well as parsing them.
        std::unique_ptr<DICOMDataObject> object = Read(gEncoded[o][s], kSyntaxes[s].uid);
        benchmark::DoNotOptimize(object->Entries());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gEncoded[o][s].size()));
    state.SetLabel(std::string(kObjects[o]) + " " + kSyntaxes[s].uid);
}

// Read in the first syntax, written in the second (the same or the other byte order).
void BM_Write(benchmark::State& state) {
    Prepare();
    int o = static_cast<int>(state.range(0)), from = static_cast<int>(state.range(1)), to = static_cast<int>(state.range(2));
    // Parsed once, outside the timing. Its values are in the source byte order, so the pair of
    // syntaxes decides whether the loop below includes swapping.
    std::unique_ptr<DICOMDataObject> object = Read(gEncoded[o][from], kSyntaxes[from].uid);
    for (auto _ : state) {
        // Starts from an empty vector each time, so the growth of the output is part of the
        // measured time.
        std::vector<unsigned char> bytes = Write(*object, kSyntaxes[to].uid);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gEncoded[o][to].size()));
    state.SetLabel(std::string(kObjects[o]) + " " + kSyntaxes[from].uid + " -> " + kSyntaxes[to].uid);
}

// Both objects in all three syntaxes, six runs.
BENCHMARK(BM_Read)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
// Arguments are object, source syntax, target syntax: {0, 1, 2} writes the image read as explicit
// little endian in big endian, while {0, 1, 1} keeps the byte order.
BENCHMARK(BM_Write)
    ->Args({0, 1, 1})
    ->Args({0, 1, 2})
    ->Args({0, 2, 1})
    ->Args({0, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 2})
    ->Args({1, 0, 0})
    ->Unit(benchmark::kMillisecond);

// ---- against dcmtk ---------------------------------------------------------------------------------

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy so that sorting leaves the caller's list alone. The list must not be empty; of five
// times it returns the third smallest, which a single slow run can't shift much.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The stream is closed on return, so the file is complete before dcmconv or our reader opens it.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Wall time of the whole command, including the shell and the start of the process. The first run
// that fails ends the series with -1 in place of a time.
double TimeCommand(const std::string& command, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        times.push_back(Seconds(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return -1;
        }
    }
    return Median(times);
}

// A file read and written through stdio, as a file stream would: the reader takes the pixel value straight
// into its element, the writer hands its blocks straight to the file.
class FileInput : public InputStream {
public:
    explicit FileInput(const std::string& path) : itsFile(std::fopen(path.c_str(), "rb")) {
        // The length is found by seeking to the end, so the path must name an existing, seekable
        // file; the second seek returns to the start for reading.
        std::fseek(itsFile, 0, SEEK_END);
        itsSize = static_cast<long long>(std::ftell(itsFile));
        std::fseek(itsFile, 0, SEEK_SET);
    }
    ~FileInput() override { std::fclose(itsFile); }
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        size_t n = std::fread(buffer, 1, count, itsFile);
        // Advances by what was really read, so the remaining length stays right after a short read
        // at the end of the file.
        itsPosition += n;
        return static_cast<unsigned int>(n);
    }
    void Close() override {}
    unsigned int GetStreamPosition() const override { return static_cast<unsigned int>(itsPosition); }
    long long GetRemainingLength() const override { return itsSize - itsPosition; }

private:
    std::FILE* itsFile;
    long long itsSize = 0;
    long long itsPosition = 0;
};

class FileOutput : public OutputStream {
public:
    explicit FileOutput(const std::string& path) : itsFile(std::fopen(path.c_str(), "wb")) {}
    // Closing hands stdio's last buffered bytes to the system; TimeOurs depends on this happening
    // before it stops the clock.
    ~FileOutput() override { std::fclose(itsFile); }
    void Write(const unsigned char* data, unsigned int count) override { std::fwrite(data, 1, count, itsFile); }
    void Flush() override { std::fflush(itsFile); }

private:
    std::FILE* itsFile;
};

// The same work dcmconv does on a data set file: read the file, parse it into an object, write it in the
// target syntax into a file.
// With streamed set, the elements go from the reader straight to the writer (sequences and pixel data are
// copied without being held in memory), as when a data set is sent on; otherwise the whole object is built
// first, as when a file is loaded and saved.
double TimeOurs(const std::string& in, const std::string& out, const Syntax& from, const Syntax& to, int runs,
                bool streamed) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends before the clock is read, so closing both files is timed, as it
            // is for dcmconv's process. Destruction runs in reverse, so the writer goes before the
            // output it writes to and the reader before its input.
            FileInput input(in);
            std::unique_ptr<InputTransferSyntax> reader(TypeOf(from.uid).CreateInputTransferSyntax(input));
            FileOutput output(out);
            std::unique_ptr<OutputTransferSyntax> writer(TypeOf(to.uid).CreateOutputTransferSyntax(output));
            if (streamed) {
                // Each element is passed on before the next is fetched, because a sequence or
                // pixel value may still have to be read from the input while it is being written.
                while (VR* element = reader->NextVR())
                    writer->SaveVR(element);
            } else {
                DICOMDataObject object(TypeOf(from.uid).GetEndian());
                while (VR* element = reader->NextVR())
                    object.PushReading(element);
                writer->SaveDICOMObject(object);
            }
        }
        times.push_back(Seconds(start));
    }
    return Median(times);
}

// For each object and conversion, times dcmconv and both of our ways on the same input file and
// prints one row. Without dcmconv on the path it says so and returns, and the program still ends
// normally.
void CompareWithDcmtk() {
    if (std::system("command -v dcmconv >/dev/null 2>&1") != 0) {
        std::printf("dcmconv not found: no comparison\n");
        return;
    }
    Prepare();
    std::string dir = "/tmp/qn-encodings-bench";
    std::system(("mkdir -p " + dir).c_str());
    // dcmconv's own start-up (dictionary load) on a tiny data set, subtracted from its times.
    std::string tiny = dir + "/tiny.e";
    {
        DICOMDataObject object;
        AddHeader(object);
        WriteFile(tiny, Write(object, kSyntaxes[1].uid));
    }
    const int runs = 5;
    // The options -f and -F make dcmconv read and write bare data sets like ours, and the letters
    // after -t and +t name the syntaxes. The conversions below use the same options, so
    // subtracting this time leaves mainly the work on the data.
    double startup = TimeCommand("dcmconv -f -te -F -e -g +te " + tiny + " " + dir + "/tiny.out", runs);
    std::printf("\n%-12s %-8s %13s %13s %13s %13s %8s %8s\n", "object", "convert", "object (ms)", "streamed (ms)",
                "dcmconv (ms)", "-startup", "ratio", "ratio");
    // Indices into kSyntaxes: explicit little endian to itself, to and from big endian, and
    // implicit to itself.
    struct Pair {
        int from, to;
    } pairs[] = {{1, 1}, {1, 2}, {2, 1}, {0, 0}};
    for (int o = 0; o < 2; ++o) {
        for (const Pair& p : pairs) {
            const Syntax& from = kSyntaxes[p.from];
            const Syntax& to = kSyntaxes[p.to];
            std::string in = dir + "/" + kObjects[o] + "." + from.letter;
            // Written before any timing, so the three contenders read the same finished file.
            WriteFile(in, gEncoded[o][p.from]);
            std::string theirs = dir + "/" + kObjects[o] + ".dcmconv." + to.letter;
            double dcmtk = TimeCommand(std::string("dcmconv -f -t") + from.letter + " -F -e -g +t" + to.letter + " " + in +
                                           " " + theirs,
                                       runs);
            double ours = TimeOurs(in, dir + "/" + kObjects[o] + ".ours." + to.letter, from, to, runs, false);
            double streamed = TimeOurs(in, dir + "/" + kObjects[o] + ".streamed." + to.letter, from, to, runs, true);
            // Only dcmconv is corrected: our runs happen inside this process, with the dictionary
            // already loaded. For example, 150 ms with a start-up of 30 ms leaves 120 ms, and
            // against 40 ms of ours the ratio is 3.00. If nothing is left after the subtraction,
            // the ratio columns show 0.00.
            double net = dcmtk - startup;
            std::printf("%-12s %-8s %13.1f %13.1f %13.1f %13.1f %8.2f %8.2f\n", kObjects[o],
                        (std::string(from.letter) + "->" + to.letter).c_str(), ours * 1e3, streamed * 1e3, dcmtk * 1e3,
                        net * 1e3, net > 0 ? net / ours : 0.0, net > 0 ? net / streamed : 0.0);
        }
    }
    std::printf("ratio = (dcmconv time - its start-up of %.1f ms) / our time (object, streamed); above 1 means we "
                "are faster\n",
                startup * 1e3);
}

} // namespace

// The comparison comes after the benchmarks, whichever of them were selected; it is skipped, with
// exit code 1, when RunBenchmarks returns false.
int main(int argc, char** argv) {
    if (!RunBenchmarks(argc, argv))
        return 1;
    CompareWithDcmtk();
    return 0;
}
