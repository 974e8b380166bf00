// The stored tissue edges: the private attribute QUORINMammoEdges (creator "QUORIN0") of a fuzzed data set,
// or a fuzzed edge file, read into the tissue-region record, written back and read again (what was taken
// must come back unchanged), then handed to the body-part detector over a ramp image with as many rows as
// the edges name, which reuses stored edges of the image's height (else detects anew and stores its own),
// and the tissue-only inversion of a display image through the image's edges.
//
// Input: mode byte, image byte, then the edge file or the bare data set.
//   mode byte: bit 7 an edge file (else a data set in the syntax of the low bits modulo 3: implicit little
//              endian, explicit little endian, explicit big endian), bit 6 the skin-line detector (else the
//              own region analysis) for a data set
//   image byte: bits 0-4 the columns (1 + 4 x the value), bit 5 MONOCHROME1, bits 6-7 the rows when no
//               edges were read (1, 9, 33, 100)
// The edge files live in memory files (memfd), named by their /proc/self/fd paths.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzRender.h"
#include "rastro/lut/QNTissueInversion.h"
#include "rastro/regions/ImageRegionsDetector.h"
#include "rastro/regions/QNTissueRegionData.h"
#include "tagcore/dictionary/TransferSyntaxType.h"

namespace {

// A file in memory with a path that opens it.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : itsDescriptor(memfd_create(name, 0)) {
        if (itsDescriptor < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        itsPath = "/proc/self/fd/" + std::to_string(itsDescriptor);
    }
    const char* path() const { return itsPath.c_str(); }
    void write(const uint8_t* data, size_t size) {
        if (ftruncate(itsDescriptor, 0) != 0 || pwrite(itsDescriptor, data, size, 0) != static_cast<ssize_t>(size)) {
            std::perror("memory file");
            std::abort();
        }
    }
    std::vector<uint8_t> read() const {
        std::vector<uint8_t> bytes(static_cast<size_t>(lseek(itsDescriptor, 0, SEEK_END)));
        if (pread(itsDescriptor, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            bytes.clear();
        return bytes;
    }

private:
    int itsDescriptor;
    std::string itsPath;
};

MemoryFile* gInput;
MemoryFile* gOutput;

void InitializeEdges() {
    fuzz::InitRenderer();
    static MemoryFile input("edges-in");
    static MemoryFile output("edges-out");
    gInput = &input;
    gOutput = &output;
}

std::vector<uint16_t> Values(const QNTissueRegionData& region) {
    int size = 0;
    std::unique_ptr<uint16_t[]> data(region.getData(size));
    return data ? std::vector<uint16_t>(data.get(), data.get() + size) : std::vector<uint16_t>();
}

[[noreturn]] void Lost(const char* what) {
    std::fprintf(stderr, "==EDGES== %s: the edges read back differ from those taken\n", what);
    std::abort();
}

// The edges written into a new data set of the byte order and into an edge file come back unchanged.
void RoundTrip(const QNTissueRegionData& region, TCEndian::EndianType endian) {
    const std::vector<uint16_t> taken = Values(region);
    DICOMDataObject copy(endian);
    if (region.saveEdgeData(&copy)) {
        QNTissueRegionData again;
        if (!again.readEdgeData(&copy) || Values(again) != taken)
            Lost("attribute");
    }
    if (region.saveEdgeFile(gOutput->path())) {
        QNTissueRegionData again;
        if (!again.readEdgeFile(gOutput->path()) || Values(again) != taken)
            Lost("edge file");
    }
    QNTissueRegionData copied(region);
    QNTissueRegionData assigned;
    assigned = copied;
    if (Values(assigned) != taken)
        Lost("copy");
}

void RunEdges(const uint8_t* data, size_t size) {
    if (size < 2)
        return;
    const uint8_t mode = data[0];
    const uint8_t shape = data[1];
    const bool file = mode & 0x80;
    const TransferSyntaxType* type = fuzz::UncompressedSyntax(mode & 0x7F);
    if (!type)
        return;
    DICOMDataObject dataSet(type->GetEndian());
    QNTissueRegionData region;
    bool read = false;
    if (file) {
        gInput->write(data + 2, size - 2);
        read = region.readEdgeFile(gInput->path());
    } else {
        fuzz::ReadDataSet(data + 2, size - 2, *type, dataSet);
        read = region.readEdgeData(&dataSet);
    }
    if (read)
        RoundTrip(region, type->GetEndian());

    static const int kRows[] = {1, 9, 33, 100};
    const int rows = read && region.getRowCount() > 0 ? std::min(region.getRowCount(), 1024) : kRows[shape >> 6];
    const int columns = 1 + 4 * (shape & 31);
    std::unique_ptr<QNImage> image = fuzz::RampImage(static_cast<uint8_t>(0x05 | (shape & 0x20 ? 0x10 : 0)), columns, rows);
    if (!image)
        return;
    try {
        ImageRegionsDetector detector;
        detector.isEdgeDetectionRequired(&dataSet);
        if (file)
            detector.detectBodyPartRegionAndPersistToFile(image.get(), RWCString(gInput->path()), &dataSet);
        else if (mode & 0x40)
            detector.detectBodyPartEdgesUsingZephyrix(image.get(), &dataSet);
        else
            detector.detectBodyPartEdgesAndPersistInDICOMObject(image.get(), &dataSet);
        std::unique_ptr<QNImage> display(QNProcessor::create(columns, rows, MONOCHROME2_8, false));
        if (display) {
            QNTissueInversion::invertInside(*display, *image, QNTissueInversion::kStartBeforeEnd);
            QNTissueInversion::invertInside(*display, *image, QNTissueInversion::kInsideImage);
        }
    } catch (const ExceptionBase&) {
        // A detection that failed: logged, handed to Java as a RendererException.
    }
}

} // namespace

QN_FUZZ_ENTRY(edges, InitializeEdges, RunEdges)
