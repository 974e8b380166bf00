/*
 * Declares a reader that keeps only a pointer, a length and a position; copies share the bytes but
 * advance separately.
 */
#pragma once

#include "tagcore/io/InputStream.h"

// Reads a caller's bytes, which stay the caller's and must outlive the stream. Seekable.
class TAGCORE_API MemoryInputStream : public InputStream {
public:
    MemoryInputStream(const unsigned char* data, unsigned int length);
    MemoryInputStream(const MemoryInputStream&) = default;
    MemoryInputStream& operator=(const MemoryInputStream&) = default;
    ~MemoryInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override;
    // Does nothing, so reading can go on afterwards.
    void Close() override;
    long long GetRemainingLength() const override;

private:
    unsigned int itsLength;
    // Stays between 0 and itsLength, both included.
    unsigned int itsPosition;
    // Not owned and never deleted here.
    const unsigned char* itsData;
};
