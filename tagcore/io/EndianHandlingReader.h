#pragma once

#include "tagcore/foundation/TCEndian.h"
#include "tagcore/io/InputStream.h"

// Reads bytes and numbers in a chosen byte order, reversing bytes only when that order is not the host's.
// Built over a pointer it owns the stream; built over a reference it borrows it. Does not buffer.
class TAGCORE_API EndianHandlingReader : public InputStream {
public:
    EndianHandlingReader(InputStream& source, TCEndian::EndianType endian);
    EndianHandlingReader(InputStream* source, TCEndian::EndianType endian);
    EndianHandlingReader(const EndianHandlingReader& other);
    EndianHandlingReader(const EndianHandlingReader& other, TCEndian::EndianType endian);
    EndianHandlingReader& operator=(const EndianHandlingReader&) = delete;
    ~EndianHandlingReader() override;

    TCEndian::EndianType GetEndian() const { return itsEndian; }
    InputStream* GetSource() const { return itsSource; }

    // Single values return the bytes read; a value whose bytes must be reversed returns 0 when it came short.
    unsigned int Read(unsigned char& value);
    unsigned int Read(char& value);
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Read(char* buffer, unsigned int count);
    unsigned int Read(unsigned short& value);
    unsigned int Read(short& value);
    unsigned int Read(unsigned int& value);
    unsigned int Read(int& value);
    unsigned int Read(float& value);
    unsigned int Read(double& value);
    // Arrays of count numbers. The result is the number of bytes read; 0 when a reversed read came short
    // (the whole numbers before the gap are stored).
    unsigned int Read(unsigned short* values, unsigned int count);
    unsigned int Read(short* values, unsigned int count);
    unsigned int Read(unsigned int* values, unsigned int count);
    unsigned int Read(int* values, unsigned int count);
    unsigned int Read(float* values, unsigned int count);
    unsigned int Read(double* values, unsigned int count);

    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    unsigned int GetStreamPosition() const override;
    void Close() override;
    long long GetRemainingLength() const override;

private:
    bool NeedsReversal() const { return itsEndian != TCEndian::itsNativeEndian; }
    unsigned int ReadSingle(void* value, unsigned int width);
    unsigned int ReadArray(void* values, unsigned int count, unsigned int width);

    InputStream* itsSource;
    InputStream* itsOwnedSource;
    TCEndian::EndianType itsEndian;
};
