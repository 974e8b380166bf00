#include "tagcore/encoding/PixelInputStreamVRImpl.h"

#include <cstring>
#include <memory>
#include <string>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/io/EndianHandlingReader.h"

PixelInputStreamVRImpl::PixelInputStreamVRImpl(EndianHandlingReader& reader, unsigned int length,
                                               unsigned short typeCode, MemoryAllocater& allocater)
    : PixelInputStreamVR(reader.GetEndian(), length, typeCode, allocater), itsBytesAvailable(0), itsPadPending(0),
      itsReader(&reader), itsOwnedReader(nullptr), itsPushbackRead(0) {
    Init(length);
}

PixelInputStreamVRImpl::PixelInputStreamVRImpl(EndianHandlingReader* reader, unsigned int length,
                                               unsigned short typeCode, MemoryAllocater& allocater)
    : PixelInputStreamVR(reader->GetEndian(), length, typeCode, allocater), itsBytesAvailable(0), itsPadPending(0),
      itsReader(reader), itsOwnedReader(reader), itsPushbackRead(0) {
    Init(length);
}

void PixelInputStreamVRImpl::Init(unsigned int length) {
    // A writer that left out the pad byte of an odd value, of whatever type (OW as well: implicit VR files
    // carry 8-bit pixels as OW), gets it back here.
    if (length & 1u) {
        itsPadPending = 1;
        ++length;
    }
    SetLength(length);
    itsBytesAvailable = length;
}

PixelInputStreamVRImpl::PixelInputStreamVRImpl(const PixelInputStreamVRImpl& other)
    : PixelInputStreamVR(other), itsBytesAvailable(other.itsBytesAvailable), itsPadPending(other.itsPadPending),
      itsReader(other.itsReader), itsOwnedReader(nullptr), itsPushbackRead(0) {}

PixelInputStreamVRImpl& PixelInputStreamVRImpl::operator=(const PixelInputStreamVRImpl&) {
    throw TCRuntimeException("PixelInputStreamVRImpl::operator=(): assignment not supported");
}

PixelInputStreamVRImpl::~PixelInputStreamVRImpl() { delete itsOwnedReader; }

VR* PixelInputStreamVRImpl::Copy() const { return new PixelInputStreamVRImpl(*this); }
int PixelInputStreamVRImpl::IsEmpty() const { return itsBytesAvailable == 0 ? 1 : 0; }
TCEndian::EndianType PixelInputStreamVRImpl::GetEndian() { return itsReader->GetEndian(); }
int PixelInputStreamVRImpl::HasMoreData() { return IsEmpty() ? 0 : 1; }
int PixelInputStreamVRImpl::CanSeek() const { return itsReader->CanSeek(); }
void PixelInputStreamVRImpl::Close() { itsReader->Close(); }
unsigned int PixelInputStreamVRImpl::GetPushbackLimit() const { return 0xFFFFFFFFu; }
long long PixelInputStreamVRImpl::GetRemainingLength() const { return itsBytesAvailable; }

unsigned int PixelInputStreamVRImpl::GetStreamPosition() const { return itsReader->GetStreamPosition() - Unread(); }

// Delivers up to count bytes: pushed-back bytes first, then bytes that step takes from the reader (null
// buffer: skipped), then the pad byte. With a pad pending the reader is asked for one byte less than the
// rest of count, so that the call which empties the reader's part ends with the pad; a request for a single
// byte still gets it from the reader while the reader has more than the pad to give.
template <class Step>
unsigned int PixelInputStreamVRImpl::Consume(unsigned char* buffer, unsigned int count, Step step) {
    if (count > itsBytesAvailable)
        count = itsBytesAvailable;
    unsigned int delivered = 0;
    unsigned int unread = Unread();
    if (unread > 0 && count > 0) {
        unsigned int n = unread < count ? unread : count;
        if (buffer)
            std::memcpy(buffer, itsPushback.data() + itsPushbackRead, n);
        itsPushbackRead += n;
        if (itsPushbackRead == itsPushback.size()) {
            itsPushback.clear();
            itsPushbackRead = 0;
        }
        delivered += n;
        itsBytesAvailable -= n;
    }
    unsigned int n = count - delivered;
    if (n > 0) {
        unsigned int ask = n;
        if (itsPadPending && !(n == 1 && itsBytesAvailable > 1))
            ask = n - 1;
        while (ask > 0) {
            unsigned int got = step(buffer ? buffer + delivered : nullptr, ask);
            if (got == 0) {
                itsBytesAvailable = 0;
                itsPadPending = 0;
                return delivered;
            }
            delivered += got;
            itsBytesAvailable -= got;
            ask -= got;
        }
    }
    if (itsPadPending && itsBytesAvailable == 1 && delivered < count) {
        if (buffer)
            buffer[delivered] = 0;
        ++delivered;
        itsBytesAvailable = 0;
        itsPadPending = 0;
    }
    return delivered;
}

unsigned int PixelInputStreamVRImpl::Read(unsigned char* buffer, unsigned int count) {
    if (!buffer)
        return 0;
    return Consume(buffer, count, [this](unsigned char* at, unsigned int want) { return itsReader->Read(at, want); });
}

unsigned int PixelInputStreamVRImpl::Skip(unsigned int count) {
    return Consume(nullptr, count, [this](unsigned char*, unsigned int want) { return itsReader->Skip(want); });
}

void PixelInputStreamVRImpl::Seek(unsigned int position) {
    if (!itsReader->CanSeek())
        throw StreamIOException("PixelInputStreamVRImpl does not support Seek(size_t)", TCUnsupportedOperation, 0);
    unsigned int current = itsReader->GetStreamPosition();
    if (position < current)
        throw StreamIOException("PixelInputStreamVRImpl does not support backwards seeking via Seek(size_t)",
                                TCUnsupportedOperation, 0);
    unsigned int distance = position - current;
    if (distance > itsBytesAvailable)
        throw StreamIOException("PixelInputStreamVRImpl::Seek(size_t): attempted seek past EOF", TCInternalError, 0);
    while (distance > 0) {
        unsigned int skipped = Skip(distance);
        if (skipped == 0)
            throw StreamIOException("PixelInputStreamVRImpl::Seek(size_t): attempted seek past EOF", TCInternalError,
                                    0);
        distance -= skipped;
    }
}

void PixelInputStreamVRImpl::Pushback(unsigned char* data, unsigned int count) {
    if (!data || count == 0)
        return;
    if (itsPushbackRead > 0 && itsPushbackRead == itsPushback.size()) {
        itsPushback.clear();
        itsPushbackRead = 0;
    }
    itsPushback.insert(itsPushback.end(), data, data + count);
    itsBytesAvailable += count;
}

void PixelInputStreamVRImpl::Flush() {
    while (itsBytesAvailable > 0)
        if (Skip(itsBytesAvailable) == 0)
            break;
}

VR* PixelInputStreamVRImpl::GetVR() {
    if (itsBytesAvailable != GetLength() || Unread() != 0)
        throw StreamIOException("PixelInputStreamVRImpl::GetVR(): Data partially read from stream already",
                                TCInternalError, 0);
    itsBytesAvailable = 0;
    unsigned int length = GetLength();
    std::unique_ptr<VR> value(new VR(GetGroup(), GetElement(), itsReader->GetEndian(), GetMemoryAllocater()));
    value->SetTypeCode(GetTypeCode());
    if (length == 0) {
        itsPadPending = 0;
        return value.release();
    }
    unsigned int inStream = itsPadPending ? length - 1 : length;
    long long available = itsReader->GetRemainingLength();
    if (available >= 0 && available < static_cast<long long>(inStream)) {
        std::string message = "PixelInputStreamVRImpl::GetVR(): pixel data of " + std::to_string(inStream) +
                              " bytes goes beyond the end of the data (" + std::to_string(available) + " bytes left)";
        throw StreamIOException(message.c_str(), TCEndOfFile, 0);
    }
    // The odd value is read as it is in the stream; its buffer is always allocated to the even size, which
    // leaves room for the pad byte. Nothing is allocated before the bytes are known to be there (a source
    // that cannot tell its size grows the buffer as they arrive).
    value->SetLength(inStream);
    if (!value->ReadData(*itsReader))
        throw StreamIOException("PixelInputStreamVRImpl::GetVR(): EOF before the pixel data", TCEndOfFile, 0);
    if (itsPadPending) {
        value->GetData()[length - 1] = 0;
        value->SetLength(length);
    }
    itsPadPending = 0;
    return value.release();
}
