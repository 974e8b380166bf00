#pragma once

#include "tagcore/io/OutputStream.h"

// Writes into a caller's buffer of fixed capacity; a write that does not fit throws and stores nothing.
class TAGCORE_API MemoryOutputStream : public OutputStream {
public:
    MemoryOutputStream(unsigned char* buffer, unsigned int capacity);
    MemoryOutputStream(const MemoryOutputStream&) = default;
    MemoryOutputStream& operator=(const MemoryOutputStream&) = default;
    ~MemoryOutputStream() override;

    using OutputStream::Write;
    void Write(const unsigned char* data, unsigned int count) override;
    void Flush() override;

private:
    unsigned int itsRemaining;
    unsigned char* itsWritePointer;
};
