#pragma once

#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class OutputStream;
class IOBuffer;

// Writes bytes and numbers in a chosen byte order over a borrowed OutputStream, reversing bytes only when
// that order is not the host's. Does not buffer.
class TAGCORE_API EndianHandlingWriter {
public:
    EndianHandlingWriter(OutputStream& target, TCEndian::EndianType endian);
    EndianHandlingWriter(const EndianHandlingWriter& other) = default;
    EndianHandlingWriter(const EndianHandlingWriter& other, TCEndian::EndianType endian);
    EndianHandlingWriter& operator=(const EndianHandlingWriter&) = default;
    virtual ~EndianHandlingWriter() = default;

    TCEndian::EndianType GetEndian() const { return itsEndian; }
    OutputStream* GetTarget() const { return itsTarget; }

    void Write(unsigned char value);
    void Write(char value);
    void Write(const unsigned char* data, unsigned int count);
    void Write(const char* data, unsigned int count);
    void Write(IOBuffer* buffer);
    void Write(unsigned short value);
    void Write(short value);
    void Write(unsigned int value);
    void Write(int value);
    void Write(float value);
    void Write(double value);
    void Write(const unsigned short* values, unsigned int count);
    void Write(const short* values, unsigned int count);
    void Write(const unsigned int* values, unsigned int count);
    void Write(const int* values, unsigned int count);
    void Write(const float* values, unsigned int count);
    void Write(const double* values, unsigned int count);
    // Raw 8-byte numbers (signed or unsigned 64-bit integers, bit patterns of doubles).
    void Write64(const void* values, unsigned int count);

    void Flush();
    virtual unsigned int GetMaximumOutputBlockSize() const;

    // Writes count numbers of the given width (2, 4 or 8) to the target with their bytes reversed, in
    // blocks of up to 1 MiB: the same bytes as one number at a time, and the file or socket underneath
    // gets a few large writes instead of many small ones.
    static void WriteReversed(OutputStream& target, const unsigned char* values, unsigned long long count,
                              unsigned int width);

private:
    bool NeedsReversal() const { return itsEndian != TCEndian::itsNativeEndian; }
    void WriteSingle(const void* value, unsigned int width);
    void WriteArray(const void* values, unsigned int count, unsigned int width);

    OutputStream* itsTarget;
    TCEndian::EndianType itsEndian;
};
