#pragma once

#include "tagcore/io/InputStream.h"
#include "tagcore/io/LFStream.h"

// A locking file stream read as an InputStream. The caller locks it with the LFStream operations; the
// destructor unlocks and closes. Seekable; positions are those of the file.
class TAGCORE_API LFInputStream : public InputStream, public LFStream {
public:
    LFInputStream();
    explicit LFInputStream(const LFStream::BufferSize& size);
    LFInputStream(const char* path, int mode, int share);
    LFInputStream(const char* path, int mode, int share, unsigned int bufferSize);
    LFInputStream(const char* path, std::ios_base::openmode mode, int share = ShareDenyNone);
    ~LFInputStream() override;
    LFInputStream(const LFInputStream&) = delete;
    LFInputStream& operator=(const LFInputStream&) = delete;

    // Reads until the count is reached or the file ends; throws when nothing could be read because the
    // file failed before its end.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    // Moves forward; the distance moved, or 0 when the move fails.
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    int Length() const override;
    unsigned int GetStreamPosition() const override;
    unsigned int GetPreferredInputBlockSize() const override;
    void SetPreferredInputBlockSize(unsigned int size) override;
    void Close() override;
    long long GetRemainingLength() const override;
};
