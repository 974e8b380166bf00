#pragma once

#include "tagcore/io/InputStream.h"

class ByteBuffer;
class EndianHandlingReader;

// A bounded stream over the data of one item of encapsulated pixel data, read straight from the stream of
// the element's reader. Bytes pushed back come out again before any further item bytes.
class TAGCORE_API PixelDataFragmentInputStream : public InputStream {
public:
    // Borrows the reader, which must be little-endian and stand at the first byte of the item data.
    PixelDataFragmentInputStream(EndianHandlingReader& reader, unsigned int length);
    // Owns the reader.
    PixelDataFragmentInputStream(EndianHandlingReader* reader, unsigned int length);
    ~PixelDataFragmentInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    // Forward only, within the item.
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override;
    unsigned int GetPushbackLimit() const override { return 0xFFFFFFFFu; }
    void Close() override;
    long long GetRemainingLength() const override;
    using InputStream::Pushback;

    virtual int IsEmpty() const { return itsBytesAvailable == 0; }
    virtual void Pushback(unsigned char* data, unsigned int count);
    // Skips every byte still available, so that the reader stands at the next item header.
    virtual void Flush();

    int HasMoreData() const { return !IsEmpty(); }
    unsigned int GetBytesAvailable() const { return itsBytesAvailable; }
    unsigned int GetLength() const { return itsLength; }

private:
    PixelDataFragmentInputStream(const PixelDataFragmentInputStream&);
    PixelDataFragmentInputStream& operator=(const PixelDataFragmentInputStream&);

    void CheckReader() const;
    unsigned int PushedBack() const;
    unsigned int SkipFromReader(unsigned int count);

    EndianHandlingReader* itsReader;
    EndianHandlingReader* itsOwnedReader;
    unsigned int itsLength;
    unsigned int itsBytesAvailable;
    ByteBuffer* itsPushbackBuffer;
};
