/*
 * Builds, reads, compares and writes the table of frame offsets for encapsulated pixel data. The
 * frame count is set at construction or by assignment, and the offsets stay null until an Init
 * fills them. One Init computes them from fragment lengths; the other two parse stored
 * little-endian entries through InitInternal. GetAsPixelDataFragment turns the table back into
 * such bytes.
 */
#include "tagcore/encoding/BasicOffsetTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/MemoryInputStream.h"

BasicOffsetTable::BasicOffsetTable(int frameCount)
    : itsFrameCount(static_cast<unsigned int>(frameCount)), itsOffsets(nullptr) {}

// A deep copy, since each table deletes its own array; an empty table stays empty.
BasicOffsetTable::BasicOffsetTable(const BasicOffsetTable& other)
    : itsFrameCount(other.itsFrameCount), itsOffsets(nullptr) {
    if (other.itsOffsets) {
        itsOffsets = new unsigned int[itsFrameCount];
        std::memcpy(itsOffsets, other.itsOffsets, sizeof(unsigned int) * itsFrameCount);
    }
}

BasicOffsetTable& BasicOffsetTable::operator=(const BasicOffsetTable& other) {
    if (this == &other)
        return *this;
    // The new array is filled before the old one is deleted, so a failed allocation leaves this
    // table as it was.
    unsigned int* fresh = nullptr;
    if (other.itsOffsets) {
        fresh = new unsigned int[other.itsFrameCount];
        std::memcpy(fresh, other.itsOffsets, sizeof(unsigned int) * other.itsFrameCount);
    }
    delete[] itsOffsets;
    itsOffsets = fresh;
    itsFrameCount = other.itsFrameCount;
    return *this;
}

BasicOffsetTable::~BasicOffsetTable() { delete[] itsOffsets; }

bool BasicOffsetTable::operator==(const BasicOffsetTable& other) const {
    if (this == &other)
        return true;
    if (itsFrameCount != other.itsFrameCount)
        return false;
    // An empty table equals only another empty one with the same frame count, not one filled with
    // zeros.
    if (!itsOffsets)
        return other.itsOffsets == nullptr;
    if (!other.itsOffsets)
        return false;
    return std::memcmp(itsOffsets, other.itsOffsets, sizeof(unsigned int) * itsFrameCount) == 0;
}

unsigned int BasicOffsetTable::GetOffset(int frame) const {
    // Answered before the table is looked at, because the first frame is where the distances are
    // measured from.
    if (frame == 0)
        return 0;
    if (!itsOffsets || frame < 0 || static_cast<unsigned int>(frame) >= itsFrameCount)
        return 0xFFFFFFFFu;
    return itsOffsets[frame];
}

void BasicOffsetTable::Init(const unsigned int* fragmentLengths, const int* frameStartIndices) {
    // Checked before the old offsets go, so this exception leaves the table unchanged. With no
    // frames the index array is not read.
    if (itsFrameCount && frameStartIndices[0] != 0)
        throw StreamIOException(
            "BasicOffsetTable::Init(const size_t*, const int*): invalid indices table - first entry not 0",
            TCInternalError, 0);
    delete[] itsOffsets;
    itsOffsets = nullptr;
    if (itsFrameCount == 0)
        return;
    std::unique_ptr<unsigned int[]> offsets(new unsigned int[itsFrameCount]);
    offsets[0] = 0;
    unsigned long long sum = 0;
    int cursor = 0;
    for (unsigned int j = 1; j < itsFrameCount; ++j) {
        // The cursor runs on from frame to frame, so each length is added once; the start indices
        // must not decrease. The 8 bytes are the item header before each fragment. Lengths 100,
        // 50, 70, 30 with starts 0, 2, 3 give offsets 0, 166 (108 + 58) and 244 (166 + 78).
        while (cursor < frameStartIndices[j]) {
            sum += 8ull + fragmentLengths[cursor];
            ++cursor;
        }
        offsets[j] = static_cast<unsigned int>(sum);
    }
    itsOffsets = offsets.release();
}

void BasicOffsetTable::Init(unsigned char* data, unsigned int length) {
    // Wrapping the bytes in a stream lets both forms share the same checks and parsing.
    MemoryInputStream stream(data, length);
    InitInternal(stream, length);
}

void BasicOffsetTable::Init(InputStream& stream, unsigned int length) { InitInternal(stream, length); }

void BasicOffsetTable::InitInternal(InputStream& stream, unsigned int length) {
    // A length of 0 is valid and means that no offsets were stored. The division drops a
    // remainder, so for 3 frames a length of 12 to 15 passes and 12 bytes are read.
    if (length != 0 && length / 4 != itsFrameCount)
        throw StreamIOException("BasicOffsetTable::Init: invalid table - number of entries != number of frames",
                                TCInvalidEncoding, 0);
    // From here on a failed read leaves the table empty, not with its former offsets.
    delete[] itsOffsets;
    itsOffsets = nullptr;
    if (length != 0) {
        long long available = stream.GetRemainingLength();
        // A negative remaining length means unknown and skips this check. A source known to be too
        // short is refused before memory is set aside for the entries.
        if (available >= 0 && available < 4ll * itsFrameCount)
            throw StreamIOException("BasicOffsetTable::Init: unexpected failure while reading offset table",
                                    TCInternalError, 0);
        // From a source that cannot tell its size, the entries are collected as they arrive: the frame
        // count and the table's length are only what the data claims.
        std::vector<unsigned int> entries;
        // At most 65536 entries (262144 bytes) are reserved up front for an unknown size; beyond
        // that the vector grows only as data arrives.
        entries.reserve(available >= 0 ? itsFrameCount : std::min(itsFrameCount, 65536u));
        EndianHandlingReader reader(stream, TCEndian::LittleEndian);
        for (unsigned int i = 0; i < itsFrameCount; ++i) {
            unsigned int offset = 0;
            if (reader.Read(offset) != 4)
                throw StreamIOException("BasicOffsetTable::Init: unexpected failure while reading offset table",
                                        TCInternalError, 0);
            entries.push_back(offset);
        }
        // Allocated after the last entry has been read, so a stream that ends early leaves nothing
        // to free here.
        itsOffsets = new unsigned int[itsFrameCount];
        std::copy(entries.begin(), entries.end(), itsOffsets);
    } else if (itsFrameCount == 1) {
        // A single frame can only start at 0, so the table is complete without stored data. With
        // more frames it stays empty.
        itsOffsets = new unsigned int[1];
        itsOffsets[0] = 0;
    }
}

MemoryBufferedPixelDataFragment* BasicOffsetTable::GetAsPixelDataFragment() {
    unsigned long long bytes = 4ull * itsFrameCount;
    // The fragment's length is 32-bit: 1073741823 frames still fit, one more would need 4294967296
    // bytes.
    if (bytes > 0xFFFFFFFFull)
        throw BadAllocException(0xFFFFFFFFu);
    auto* fragment = new MemoryBufferedPixelDataFragment(static_cast<unsigned int>(bytes),
                                                         PixelDataFragment::itsDefaultMemoryAllocater);
    unsigned char* out = fragment->GetData();
    for (unsigned int i = 0; i < itsFrameCount; ++i) {
        unsigned int v = itsOffsets ? itsOffsets[i] : 0;
        // Shifting writes the lowest byte first on any host: 166 becomes A6 00 00 00.
        out[4 * i] = static_cast<unsigned char>(v);
        out[4 * i + 1] = static_cast<unsigned char>(v >> 8);
        out[4 * i + 2] = static_cast<unsigned char>(v >> 16);
        out[4 * i + 3] = static_cast<unsigned char>(v >> 24);
    }
    return fragment;
}
