/*
 * Replays one frame out of a recording stream by counting down the bytes still owed to it. Read,
 * Skip and Flush draw on the same recording and clip each request to the remaining count, so they
 * don't ask for bytes of the next frame.
 */
#include "tagcore/encoding/ImageFramePixelInputStream.h"

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/BufferingInputStream.h"

// A zero or negative length gives an empty stream: reads return 0 and Flush does nothing.
ImageFramePixelInputStream::ImageFramePixelInputStream(BufferingInputStream& recording, long long length)
    : itsSource(&recording), itsRemainingBytes(length > 0 ? length : 0), itsInitialLength(length > 0 ? length : 0) {}

// An exception leaving a destructor would end the program, so a stream failure while discarding is
// dropped here.
ImageFramePixelInputStream::~ImageFramePixelInputStream() {
    try {
        Flush();
    } catch (const StreamIOException&) {
    }
}

// Loops because the recording may deliver less than asked. With 10 bytes of the frame left, a
// request for 64 is cut to 10 and returns 10.
unsigned int ImageFramePixelInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    while (done < count && itsRemainingBytes > 0) {
        unsigned int want = count - done;
        if (static_cast<long long>(want) > itsRemainingBytes)
            want = static_cast<unsigned int>(itsRemainingBytes);
        unsigned int got = itsSource->ReadBufferedData(buffer + done, want);
        // Without this exit a recording that has run dry would keep the loop spinning.
        if (got == 0)
            break;
        done += got;
        itsRemainingBytes -= got;
    }
    return done;
}

unsigned int ImageFramePixelInputStream::Skip(unsigned int count) {
    unsigned int done = 0;
    while (done < count && itsRemainingBytes > 0) {
        unsigned int want = count - done;
        if (static_cast<long long>(want) > itsRemainingBytes)
            want = static_cast<unsigned int>(itsRemainingBytes);
        unsigned int got = itsSource->SkipBufferedData(want);
        if (got == 0)
            break;
        done += got;
        itsRemainingBytes -= got;
    }
    return done;
}

void ImageFramePixelInputStream::Flush() {
    while (itsRemainingBytes > 0) {
        // A single skip takes a 32-bit count, so a 5,000,000,000-byte remainder goes as
        // 4,294,967,295 and then 705,032,705.
        unsigned int want = itsRemainingBytes > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<unsigned int>(itsRemainingBytes);
        unsigned int got = itsSource->SkipBufferedData(want);
        if (got == 0)
            break;
        itsRemainingBytes -= got;
    }
}

void ImageFramePixelInputStream::Seek(unsigned int) {
    throw StreamIOException("ImageFramePixelInputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

unsigned int ImageFramePixelInputStream::GetStreamPosition() const {
    long long position = itsInitialLength - itsRemainingBytes;
    if (position > 0xFFFFFFFFll)
        throw StreamIOException("ImageFramePixelInputStream::GetStreamPosition(): stream position > max possible size_t",
                                TCInternalError, 0);
    return static_cast<unsigned int>(position);
}
