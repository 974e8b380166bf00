#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class InputStream;
class MemoryBufferedPixelDataFragment;

// The basic offset table of one encapsulated element: for every frame, the distance in bytes from the
// first fragment item to the first item of that frame. An empty table knows the frame count only.
class TAGCORE_API BasicOffsetTable {
public:
    explicit BasicOffsetTable(int frameCount);
    BasicOffsetTable(const BasicOffsetTable& other);
    BasicOffsetTable& operator=(const BasicOffsetTable& other);
    ~BasicOffsetTable();

    bool operator==(const BasicOffsetTable& other) const;

    int IsEmpty() const { return itsOffsets == nullptr; }
    unsigned int GetFrameCount() const { return itsFrameCount; }
    // Lent; null when empty.
    const unsigned int* GetOffsets() const { return itsOffsets; }
    // 0 for frame 0 (also in an empty table); 0xFFFFFFFF for a frame the table cannot answer.
    unsigned int GetOffset(int frame) const;

    // From the fragment lengths (by fragment index) and, per frame, the fragment index of its first fragment.
    void Init(const unsigned int* fragmentLengths, const int* frameStartIndices);
    // From the data of an offset table item.
    void Init(unsigned char* data, unsigned int length);
    // From a stream at the first byte of the offset table item's data; length is the item's length.
    void Init(InputStream& stream, unsigned int length);

    // A new item of 4 x frame count bytes with the offsets little-endian (zeros when empty); the caller owns it.
    MemoryBufferedPixelDataFragment* GetAsPixelDataFragment();

private:
    void InitInternal(InputStream& stream, unsigned int length);

    unsigned int itsFrameCount;
    unsigned int* itsOffsets;
};
