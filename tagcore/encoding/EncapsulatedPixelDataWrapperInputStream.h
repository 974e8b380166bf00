#pragma once

#include "tagcore/io/InputStream.h"

// Presents a bare compressed codestream held in another stream as the complete encoded Pixel Data element
// of a single-frame image: the element header, an offset table of one frame, one fragment (padded to even)
// and the sequence delimiter, all little-endian explicit VR.
class TAGCORE_API EncapsulatedPixelDataWrapperInputStream : public InputStream {
public:
    // The wrapped stream stands at the first codestream byte; length is the codestream's byte count.
    // The last argument is not used. Borrows the stream.
    EncapsulatedPixelDataWrapperInputStream(InputStream& wrapped, unsigned int length, unsigned char unused = 0);
    // Owns the stream (closed and deleted with the wrapper).
    EncapsulatedPixelDataWrapperInputStream(InputStream* wrapped, unsigned int length, unsigned char unused = 0);
    EncapsulatedPixelDataWrapperInputStream(const EncapsulatedPixelDataWrapperInputStream&) = delete;
    EncapsulatedPixelDataWrapperInputStream& operator=(const EncapsulatedPixelDataWrapperInputStream&) = delete;
    ~EncapsulatedPixelDataWrapperInputStream() override;

    // At most one Read of the wrapped stream per call; 0 once everything has been delivered.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    // Anywhere within the encoded element.
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override { return itsPosition; }
    void Close() override {}

    static constexpr unsigned int HeaderLength = 32;

private:
    void Init(unsigned int length);

    unsigned char itsHeader[HeaderLength];
    unsigned int itsHeaderRemaining;
    unsigned char itsTrailer[9];
    unsigned int itsTrailerRemaining;
    unsigned int itsTrailerLength;
    InputStream* itsWrapped;
    InputStream* itsOwnedStream;
    unsigned int itsDataRemaining;
    unsigned int itsDataLength;
    unsigned int itsPosition;
    unsigned int itsStartPosition;
};
