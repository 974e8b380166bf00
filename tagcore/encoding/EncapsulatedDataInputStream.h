#pragma once

#include "tagcore/io/InputStream.h"

class PixelDataFragmentInputStream;
class PixelDataFragmentInputStreamVR;

// The fragments of a lazily read encapsulated element as one continuous stream of compressed bytes,
// without item headers, remembering the length of every fragment that went past. The element must already
// have given out its offset table item.
class TAGCORE_API EncapsulatedDataInputStream : public InputStream {
public:
    // limit: the most bytes delivered in total; 0xFFFFFFFF for no limit. The element is borrowed.
    EncapsulatedDataInputStream(PixelDataFragmentInputStreamVR& element, unsigned int limit);
    EncapsulatedDataInputStream(const EncapsulatedDataInputStream&) = delete;
    EncapsulatedDataInputStream& operator=(const EncapsulatedDataInputStream&) = delete;
    ~EncapsulatedDataInputStream() override;

    // 0 once the sequence delimitation item has been reached (or the limit).
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    // Skips the rest of the current fragment (within the limit); 0 without a current fragment.
    unsigned int SkipToEndOfCurrentFragment();

    // -1 before the first fragment.
    int GetCurrentFragmentIndex() const { return itsCurrentFragmentIndex; }
    // Entries 0 to the current fragment index are valid; the table stays the stream's.
    const unsigned int* GetFragmentLengthTable() const { return itsFragmentLengths; }

    void Seek(unsigned int position) override;
    void Pushback(const unsigned char* data, unsigned int count) override;
    int CanSeek() const override { return 0; }
    int Length() const override { return -1; }
    unsigned int GetStreamPosition() const override { return itsPosition; }
    unsigned int GetPushbackLimit() const override { return 0; }
    unsigned int GetPreferredInputBlockSize() const override { return 0xFFFFFFFFu; }
    void SetPreferredInputBlockSize(unsigned int) override {}
    void Close() override {}

private:
    unsigned int Transfer(unsigned char* buffer, unsigned int count);
    void EnsureFragmentLengthTableCapacity();
    void SetCurrentFragmentLength(unsigned int length);

    PixelDataFragmentInputStreamVR* itsElement;
    PixelDataFragmentInputStream* itsCurrentItem;
    unsigned int itsPosition;
    int itsCurrentFragmentIndex;
    unsigned int* itsFragmentLengths;
    int itsTableCapacity;
    unsigned int itsLimit;
};
