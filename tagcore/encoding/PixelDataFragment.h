#pragma once

#include "tagcore/element/MemoryAllocater.h"
#include "tagcore/foundation/TagcoreApi.h"

class EndianHandlingWriter;
class InputStream;

// The data of one item of encapsulated pixel data (the basic offset table or a fragment of a compressed
// codestream), held in memory or still waiting in an input stream. Knows only its length in bytes.
class TAGCORE_API PixelDataFragment {
public:
    explicit PixelDataFragment(unsigned int length);
    PixelDataFragment(const PixelDataFragment& other) = default;
    PixelDataFragment& operator=(const PixelDataFragment& other) = default;
    virtual ~PixelDataFragment();

    // Non-zero while the bytes are not held in memory.
    virtual int IsStreamBuffered() = 0;
    // Non-zero while GetData can still deliver the bytes.
    virtual int CanGetData() const = 0;
    virtual const unsigned char* GetData() const = 0;
    virtual unsigned char* GetData() = 0;
    // Writes the bytes, and only the bytes (no item header), to the writer's output stream.
    virtual void WriteData(EndianHandlingWriter& writer) = 0;

    unsigned int GetLength() const { return itsLength; }
    // Identity: true only for the same object.
    bool operator==(const PixelDataFragment& other) const { return this == &other; }

    // Reads up to length bytes from source into a block of the allocater and returns it (null for nothing
    // read) with the count in got. When the source can tell how much it still holds, no more than that is
    // allocated; otherwise the block grows as the bytes arrive, so a length that the data merely claims
    // never decides the allocation. A block shorter than length holds got bytes and is the caller's to free.
    static unsigned char* ReadBlock(InputStream& source, unsigned int length, MemoryAllocater& allocater,
                                    unsigned int& got);

    static MemoryAllocater itsDefaultMemoryAllocater;

protected:
    unsigned int itsLength;
};
