/*
 * Feeds the Part 10 reader from another InputStream, to which reads, seeks and length queries are
 * forwarded. The source is borrowed, not deleted, but closing this stream or destroying it while
 * open closes the source too, so the source must outlive it.
 */
#include "tagcore/files/Part10InputStreamInputStream.h"

#include "tagcore/foundation/StreamIOException.h"

Part10InputStreamInputStream::Part10InputStreamInputStream() : itsSource(nullptr) {}

Part10InputStreamInputStream::~Part10InputStreamInputStream() {
    try {
        Close();
    } catch (...) {
    }
}

// The source should stand at its first byte, because positions here start at 0 and are passed
// unchanged to its Seek. On a StreamIOException the source is closed and the first error is
// rethrown, even if closing fails as well.
void Part10InputStreamInputStream::Open(InputStream& source, int versionOptional, int lenient) {
    itsSource = &source;
    try {
        Part10InputStream::Open(versionOptional, lenient);
    } catch (const StreamIOException&) {
        try {
            Close();
        } catch (...) {
        }
        throw;
    }
}

unsigned int Part10InputStreamInputStream::GetFileSize() const {
    if (!itsSource)
        return 0;
    int length = itsSource->Length();
    // Translates the source's -1 for an unknown length into the 0 that the base class expects.
    return length == -1 ? 0u : static_cast<unsigned int>(length);
}

int Part10InputStreamInputStream::Length() const { return itsSource ? itsSource->Length() : 0; }

int Part10InputStreamInputStream::CanSeek() const { return itsSource ? itsSource->CanSeek() : 0; }

void Part10InputStreamInputStream::Close() {
    if (!itsSource)
        return;
    InputStream* source = itsSource;
    // Cleared before the source is closed, so a second Close does nothing even if the first one
    // threw.
    itsSource = nullptr;
    ResetState();
    source->Close();
}

long long Part10InputStreamInputStream::GetRemainingLength() const {
    if (!itsSource)
        return 0;
    long long remaining = itsSource->GetRemainingLength();
    if (remaining < 0)
        return -1;
    // Bytes held for rereading have already left the source, so they are added: a limit of 244
    // means 12 more.
    return remaining + (GetPushbackLimit() < PushbackCapacity ? PushbackCapacity - GetPushbackLimit() : 0);
}

unsigned int Part10InputStreamInputStream::ReadImpl(unsigned char* buffer, unsigned int count) {
    return itsSource ? itsSource->Read(buffer, count) : 0;
}

void Part10InputStreamInputStream::SeekImpl(unsigned int position) {
    if (!itsSource)
        throw StreamIOException("Part10FileInputStream::Seek: file is not open", TCInvalidFileHandle, 0);
    if (!itsSource->CanSeek())
        throw StreamIOException("Part10FileInputStream::Seek: seek not supported", TCInternalError, 0);
    itsSource->Seek(position);
}
