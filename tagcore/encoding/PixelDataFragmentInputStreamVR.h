#pragma once

#include "tagcore/element/VR.h"

class EncapsulatedPixelVR;
class EndianHandlingReader;
class PixelDataFragmentInputStream;

// Encapsulated Pixel Data (7FE0,0010) still in the stream of a transfer-syntax reader, which stands at the
// first item. Hands the items out one at a time (the first is the basic offset table), or reads them all
// into an EncapsulatedPixelVR. The reader and its stream must outlive the element and nobody else may read
// them meanwhile.
class TAGCORE_API PixelDataFragmentInputStreamVR : public VR {
public:
    // For the undefined length the reader must be little-endian and the type becomes OB.
    PixelDataFragmentInputStreamVR(EndianHandlingReader& reader, unsigned int length, unsigned short typeCode,
                                   MemoryAllocater& allocater);
    // Both copies read from the same stream.
    PixelDataFragmentInputStreamVR(const PixelDataFragmentInputStreamVR& other);
    PixelDataFragmentInputStreamVR& operator=(const PixelDataFragmentInputStreamVR& other);
    ~PixelDataFragmentInputStreamVR() override;

    // Non-zero once the sequence delimitation item has been read.
    int IsEmpty() const override { return itsEndReached; }
    PixelDataFragmentInputStreamVR* GetAsPixelDataFragmentInputStreamVR() override { return this; }
    int IsStreamBuffered() const override { return 1; }
    virtual const PixelDataFragmentInputStreamVR* GetAsPixelDataFragmentInputStreamVR() const { return this; }

    // The next item as a new stream the caller owns, or null after the last. Each item must be read or
    // flushed completely before the next is asked for.
    PixelDataFragmentInputStream* NextFragment();
    // Reads every remaining item into memory; the caller owns the result.
    EncapsulatedPixelVR* GetVR();
    // Reads past every remaining item and the delimiter.
    void SkipToEOF();

    int HasMoreData() const { return !IsEmpty(); }
    int IsEncapsulated() const { return itsLength == UndefinedLength; }
    unsigned int Skip(unsigned int count);
    void Seek(unsigned int position);
    int CanSeek() const;
    unsigned int GetStreamPosition() const;

private:
    EndianHandlingReader* itsReader;
    int itsEndReached;
};
