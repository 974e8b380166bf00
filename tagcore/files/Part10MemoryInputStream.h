#pragma once

#include "tagcore/files/Part10InputStream.h"

// A Part 10 file held in memory. The constructors read the meta information.
class TAGCORE_API Part10MemoryInputStream : public Part10InputStream {
public:
    // The caller's buffer, which must outlive the stream.
    Part10MemoryInputStream(unsigned int size, const unsigned char*& data, int versionOptional, int lenient);
    // A buffer made with new[], taken over and freed in Close.
    Part10MemoryInputStream(unsigned char* data, unsigned int size, int versionOptional, int lenient);
    ~Part10MemoryInputStream() override;

    unsigned int GetFileSize() const override;
    int CanSeek() const override;
    void Close() override;

protected:
    unsigned int ReadImpl(unsigned char* buffer, unsigned int count) override;
    void SeekImpl(unsigned int position) override;

private:
    void CheckBuffer(const unsigned char* data, unsigned int size) const;
    void Release();

    unsigned int itsSize;
    unsigned int itsReadOffset;
    int itsOwnsBuffer;
    const unsigned char* itsData;
};
