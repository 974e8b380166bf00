#pragma once

#include "tagcore/element/VR.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/InputStream.h"

// Native pixel data (7FE0,0010) of defined length whose value is still in the input stream: an element
// that knows its tag, type and length and is itself a stream over its value. GetVR reads the value into a
// plain element while nothing of it has been consumed.
class TAGCORE_API PixelInputStreamVR : public VR, public InputStream {
public:
    PixelInputStreamVR(TCEndian::EndianType endian, unsigned int length, unsigned short typeCode,
                       MemoryAllocater& allocater);
    PixelInputStreamVR(const PixelInputStreamVR& other);
    // Not supported: throws.
    PixelInputStreamVR& operator=(const PixelInputStreamVR& other);
    ~PixelInputStreamVR() override;

    // ---- element ----
    PixelInputStreamVR* GetAsPixelInputStreamVR() override;
    int IsStreamBuffered() const override;
    int IsEmpty() const override = 0;
    virtual unsigned int GetBytesAvailable() const = 0;
    virtual const PixelInputStreamVR* GetAsPixelInputStreamVR() const;
    // The whole value as a new in-memory element, owned by the caller.
    virtual VR* GetVR() = 0;
    virtual int HasMoreData() = 0;
    // The bytes are delivered again by the next reads, before any further value bytes.
    virtual void Pushback(unsigned char* data, unsigned int count) = 0;
    // Skips every byte still available.
    virtual void Flush() = 0;

    // ---- stream over the value ----
    using InputStream::Pushback;
    unsigned int Read(unsigned char* buffer, unsigned int count) override = 0;
    unsigned int Skip(unsigned int count) override = 0;
    void Seek(unsigned int position) override = 0;
    int CanSeek() const override = 0;
    unsigned int GetStreamPosition() const override = 0;
    unsigned int GetPushbackLimit() const override = 0;
    void Close() override = 0;
};
