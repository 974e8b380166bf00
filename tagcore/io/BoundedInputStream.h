#pragma once

#include "tagcore/io/InputStream.h"

// Delivers at most a given number of bytes from a borrowed source: the content of a sequence or item
// of defined length.
class TAGCORE_API BoundedInputStream : public InputStream {
public:
    BoundedInputStream(InputStream& source, unsigned int limit);
    BoundedInputStream(const BoundedInputStream&) = default;
    BoundedInputStream& operator=(const BoundedInputStream&) = default;
    ~BoundedInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    void Close() override;
    long long GetRemainingLength() const override;
    // What the bound still allows, whether or not the source holds it.
    unsigned int GetBoundRemaining() const { return itsRemaining; }

private:
    InputStream* itsSource;
    unsigned int itsRemaining;
};
