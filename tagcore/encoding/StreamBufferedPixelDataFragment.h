#pragma once

#include "tagcore/encoding/PixelDataFragment.h"

class InputStream;

// An item's data that has not been read yet: the source stands at the first byte of the item's data and
// nothing else may read it in between. The bytes are loaded on the first GetData, or go straight from the
// source to a writer in blocks without ever being held (after which they are gone).
class TAGCORE_API StreamBufferedPixelDataFragment : public PixelDataFragment {
public:
    // Borrows the source.
    StreamBufferedPixelDataFragment(InputStream& source, unsigned int length, MemoryAllocater& allocater);
    // Owns the source and deletes it with the fragment.
    StreamBufferedPixelDataFragment(InputStream* source, unsigned int length, MemoryAllocater& allocater);
    // An in-memory copy of the other's bytes (loaded into the other first); no stream, consumed flag set.
    StreamBufferedPixelDataFragment(const StreamBufferedPixelDataFragment& other);
    // Same precondition; the target keeps its own stream.
    StreamBufferedPixelDataFragment& operator=(const StreamBufferedPixelDataFragment& other);
    ~StreamBufferedPixelDataFragment() override;

    int IsStreamBuffered() override { return itsData == nullptr; }
    // 0 only when the bytes went past once and are gone.
    int CanGetData() const override;
    // Both load the bytes when they are still in the stream.
    const unsigned char* GetData() const override;
    unsigned char* GetData() override;
    void WriteData(EndianHandlingWriter& writer) override;

    bool operator==(const StreamBufferedPixelDataFragment& other) const { return this == &other; }

private:
    void CopyFrom(const StreamBufferedPixelDataFragment& other, const char* message);

    unsigned char* itsData;
    int itsConsumed;
    InputStream* itsSource;
    int itsOwnsSource;
    MemoryAllocater* itsAllocater;
};
