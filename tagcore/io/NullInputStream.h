/*
 * Declares an input stream without any state, so its answers never change, whatever was called
 * before.
 */
#pragma once

#include "tagcore/io/InputStream.h"

// A source that is always at its end.
class TAGCORE_API NullInputStream : public InputStream {
public:
    NullInputStream() = default;
    ~NullInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    // Throws instead of returning 0, as Seek does.
    unsigned int GetStreamPosition() const override;
    unsigned int GetPreferredInputBlockSize() const override;
    // Has no effect on the size reported.
    void SetPreferredInputBlockSize(unsigned int size) override;
    void Close() override;
    long long GetRemainingLength() const override;
};
