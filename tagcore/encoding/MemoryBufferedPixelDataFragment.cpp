/*
 * Keeps one fragment's bytes in a single block and writes them out unchanged. Each constructor
 * fixes two facts that stay paired with the block: whether it is owned and which allocater frees
 * it. Release relies on both, and the destructor and the assignment free through it. Copies own
 * their bytes even when the source only borrowed them.
 */
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"

#include <cstring>

#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/OutputStream.h"

MemoryBufferedPixelDataFragment::MemoryBufferedPixelDataFragment(unsigned int length, MemoryAllocater& allocater)
    : PixelDataFragment(length), itsData(nullptr), itsOwnsData(1), itsAllocater(&allocater) {
    // A zero length allocates nothing and leaves the data pointer null.
    if (length)
        itsData = static_cast<unsigned char*>(allocater.Allocate(length));
}

MemoryBufferedPixelDataFragment::MemoryBufferedPixelDataFragment(void* data, unsigned int length)
    : PixelDataFragment(length), itsData(static_cast<unsigned char*>(data)), itsOwnsData(1),
      itsAllocater(&PixelDataFragment::itsDefaultMemoryAllocater) {}

MemoryBufferedPixelDataFragment::MemoryBufferedPixelDataFragment(void* data, unsigned int length,
                                                                 MemoryAllocater& allocater)
    : PixelDataFragment(length), itsData(static_cast<unsigned char*>(data)), itsOwnsData(1),
      itsAllocater(&allocater) {}

// Chosen for a variable of type const void*; a void* argument selects a constructor that takes
// ownership instead.
MemoryBufferedPixelDataFragment::MemoryBufferedPixelDataFragment(const void*& data, unsigned int length)
    : PixelDataFragment(length), itsData(static_cast<unsigned char*>(const_cast<void*>(data))), itsOwnsData(0),
      itsAllocater(&PixelDataFragment::itsDefaultMemoryAllocater) {}

MemoryBufferedPixelDataFragment::MemoryBufferedPixelDataFragment(const MemoryBufferedPixelDataFragment& other)
    : PixelDataFragment(other.itsLength), itsData(nullptr), itsOwnsData(1), itsAllocater(other.itsAllocater) {
    if (itsLength) {
        itsData = static_cast<unsigned char*>(itsAllocater->Allocate(itsLength));
        std::memcpy(itsData, other.itsData, itsLength);
    }
}

MemoryBufferedPixelDataFragment& MemoryBufferedPixelDataFragment::operator=(const MemoryBufferedPixelDataFragment& other) {
    if (this == &other)
        return *this;
    // The present block is reused when it is owned, of equal length and from the same allocater. A
    // borrowed one is replaced, since copying into it would overwrite the caller's bytes.
    if (itsLength != other.itsLength || !itsOwnsData || itsAllocater != other.itsAllocater || !itsData) {
        // A buffer of the new length from the source's allocater; allocate before letting the old one go.
        unsigned char* fresh =
            other.itsLength ? static_cast<unsigned char*>(other.itsAllocater->Allocate(other.itsLength)) : nullptr;
        Release();
        itsData = fresh;
        itsOwnsData = 1;
    }
    itsLength = other.itsLength;
    // Changed only after Release, which must free the old block with the old allocater.
    itsAllocater = other.itsAllocater;
    if (itsLength)
        std::memcpy(itsData, other.itsData, itsLength);
    return *this;
}

MemoryBufferedPixelDataFragment::~MemoryBufferedPixelDataFragment() { Release(); }

void MemoryBufferedPixelDataFragment::Release() {
    if (itsOwnsData && itsData)
        itsAllocater->Free(itsData);
    itsData = nullptr;
}

void MemoryBufferedPixelDataFragment::WriteData(EndianHandlingWriter& writer) {
    // The bytes go straight to the target stream without byte-order conversion;
    // SavePixelDataFragment writes the item header before them.
    if (itsLength)
        writer.GetTarget()->Write(itsData, itsLength);
}
