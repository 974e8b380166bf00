/*
 * Declares a sink whose only state is a position, which both writing and seeking change.
 */
#pragma once

#include "tagcore/io/OutputStream.h"

// Counts the bytes written without storing them: measures encoded lengths.
class TAGCORE_API NullOutputStream : public OutputStream {
public:
    NullOutputStream() = default;
    NullOutputStream(const NullOutputStream&) = default;
    NullOutputStream& operator=(const NullOutputStream&) = default;
    ~NullOutputStream() override;

    void Write(IOBuffer* buffer) override;
    void Write(const unsigned char* data, unsigned int count) override;
    void Flush() override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override;

private:
    // Equals the bytes written until Seek is used; after Seek(10), a write of 5 bytes gives 15.
    unsigned int itsPosition = 0;
};
