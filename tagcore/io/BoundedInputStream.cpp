#include "tagcore/io/BoundedInputStream.h"

BoundedInputStream::BoundedInputStream(InputStream& source, unsigned int limit)
    : itsSource(&source), itsRemaining(limit) {}

BoundedInputStream::~BoundedInputStream() = default;

unsigned int BoundedInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int want = count < itsRemaining ? count : itsRemaining;
    if (!itsSource || want == 0)
        return 0;
    unsigned int got = itsSource->Read(buffer, want);
    itsRemaining -= got < itsRemaining ? got : itsRemaining;
    return got;
}

void BoundedInputStream::Close() {
    if (itsSource)
        itsSource->Close();
}

long long BoundedInputStream::GetRemainingLength() const {
    long long limit = itsRemaining;
    if (!itsSource || limit == 0)
        return 0;
    long long inner = itsSource->GetRemainingLength();
    // Over a source that cannot tell what it holds (a network message) the bound is only what the data
    // claims, not bytes that are there: unknown, so that no reader allocates by it.
    if (inner < 0)
        return -1;
    return inner < limit ? inner : limit;
}
