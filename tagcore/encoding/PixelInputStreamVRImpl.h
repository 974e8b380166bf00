#pragma once

#include <vector>

#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/foundation/TagcoreApi.h"

class EndianHandlingReader;

// Native pixel data read from an element reader's stream, which stands at the first value byte. An odd
// length (OB or OW) is delivered with a zero pad byte at the end, so the element's length is always even.
class TAGCORE_API PixelInputStreamVRImpl : public PixelInputStreamVR {
public:
    // Borrows the reader.
    PixelInputStreamVRImpl(EndianHandlingReader& reader, unsigned int length, unsigned short typeCode,
                           MemoryAllocater& allocater);
    // Takes the reader over.
    PixelInputStreamVRImpl(EndianHandlingReader* reader, unsigned int length, unsigned short typeCode,
                           MemoryAllocater& allocater);
    // Reads from the same reader, never owning it, without the pushed-back bytes.
    PixelInputStreamVRImpl(const PixelInputStreamVRImpl& other);
    // Not supported: throws.
    PixelInputStreamVRImpl& operator=(const PixelInputStreamVRImpl& other);
    ~PixelInputStreamVRImpl() override;

    VR* Copy() const override;
    int IsEmpty() const override;
    TCEndian::EndianType GetEndian() override;
    unsigned int GetBytesAvailable() const override { return itsBytesAvailable; }
    VR* GetVR() override;
    int HasMoreData() override;
    void Pushback(unsigned char* data, unsigned int count) override;
    void Flush() override;

    using PixelInputStreamVR::Pushback;
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override;
    unsigned int GetPushbackLimit() const override;
    void Close() override;
    long long GetRemainingLength() const override;

private:
    void Init(unsigned int length);
    unsigned int Unread() const { return static_cast<unsigned int>(itsPushback.size() - itsPushbackRead); }
    template <class Step> unsigned int Consume(unsigned char* buffer, unsigned int count, Step step);

    unsigned int itsBytesAvailable;
    int itsPadPending;
    EndianHandlingReader* itsReader;
    EndianHandlingReader* itsOwnedReader;
    std::vector<unsigned char> itsPushback;
    size_t itsPushbackRead;
};
