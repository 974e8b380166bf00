/*
 * Caps the bytes that can be taken from another stream: each read is cut to what is left of the
 * limit, and what arrived is deducted from it.
 */
#include "tagcore/encoding/BoundedInputStream.h"

BoundedInputStream::BoundedInputStream(InputStream& source, unsigned int limit)
    : itsSource(&source), itsRemaining(limit) {}

BoundedInputStream::~BoundedInputStream() = default;

unsigned int BoundedInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int want = count < itsRemaining ? count : itsRemaining;
    if (!itsSource || want == 0)
        return 0;
    unsigned int got = itsSource->Read(buffer, want);
    // The clamp keeps the unsigned count from wrapping if the source reports more than it was
    // asked for.
    itsRemaining -= got < itsRemaining ? got : itsRemaining;
    return got;
}

void BoundedInputStream::Close() {
    if (itsSource)
        itsSource->Close();
}

long long BoundedInputStream::GetRemainingLength() const {
    long long limit = itsRemaining;
    if (!itsSource)
        return 0;
    // A negative length counts as unknown: with 100 left, an inner -1 gives 100 and an inner 40
    // gives 40.
    long long inner = itsSource->GetRemainingLength();
    return inner >= 0 && inner < limit ? inner : limit;
}
