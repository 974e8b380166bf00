#pragma once

#include "tagcore/encoding/PixelDataFragment.h"

// An item's data held in memory.
class TAGCORE_API MemoryBufferedPixelDataFragment : public PixelDataFragment {
public:
    // length bytes from the allocater, owned, not initialised.
    MemoryBufferedPixelDataFragment(unsigned int length, MemoryAllocater& allocater);
    // Takes over the caller's bytes, which must come from PixelDataFragment::itsDefaultMemoryAllocater.
    MemoryBufferedPixelDataFragment(void* data, unsigned int length);
    // Takes over the caller's bytes, which must come from the given allocater.
    MemoryBufferedPixelDataFragment(void* data, unsigned int length, MemoryAllocater& allocater);
    // Refers to the caller's bytes without owning them; the caller keeps them alive.
    MemoryBufferedPixelDataFragment(const void*& data, unsigned int length);
    // An owned copy of the other's bytes, from the other's allocater.
    MemoryBufferedPixelDataFragment(const MemoryBufferedPixelDataFragment& other);
    // The target ends up with the source's length and allocater and its own copy of the bytes.
    MemoryBufferedPixelDataFragment& operator=(const MemoryBufferedPixelDataFragment& other);
    ~MemoryBufferedPixelDataFragment() override;

    int IsStreamBuffered() override { return 0; }
    int CanGetData() const override { return 1; }
    const unsigned char* GetData() const override { return itsData; }
    unsigned char* GetData() override { return itsData; }
    void WriteData(EndianHandlingWriter& writer) override;

    bool operator==(const MemoryBufferedPixelDataFragment& other) const { return this == &other; }

private:
    void Release();

    unsigned char* itsData;
    int itsOwnsData;
    MemoryAllocater* itsAllocater;
};
