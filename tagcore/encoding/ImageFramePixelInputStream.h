#pragma once

#include "tagcore/io/InputStream.h"

class BufferingInputStream;

// The bytes of one compressed frame, replayed from what a recording stream took while the frame was
// located. Hands out exactly the frame's length; deleting it discards what was not read, so that the
// recording then holds nothing of this frame.
class TAGCORE_API ImageFramePixelInputStream : public InputStream {
public:
    ImageFramePixelInputStream(BufferingInputStream& recording, long long length);
    // Both copies take bytes from the same recording.
    ImageFramePixelInputStream(const ImageFramePixelInputStream& other) = default;
    ImageFramePixelInputStream& operator=(const ImageFramePixelInputStream&) = delete;
    ~ImageFramePixelInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override { return 0; }
    unsigned int GetStreamPosition() const override;
    void Close() override {}
    long long GetRemainingLength() const override { return itsRemainingBytes; }

    // Discards every byte of the frame not read yet.
    void Flush();
    long long GetRemainingBytes() const { return itsRemainingBytes; }
    long long GetInitialLength() const { return itsInitialLength; }

private:
    BufferingInputStream* itsSource;
    long long itsRemainingBytes;
    long long itsInitialLength;
};
