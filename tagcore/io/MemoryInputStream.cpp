/*
 * Copies bytes out of a memory block. The position never exceeds the length, so their difference
 * cannot wrap below zero.
 */
#include "tagcore/io/MemoryInputStream.h"

#include <cstring>

// Null data gives an empty stream whatever length is passed.
MemoryInputStream::MemoryInputStream(const unsigned char* data, unsigned int length)
    : itsLength(data ? length : 0), itsPosition(0), itsData(data) {}

MemoryInputStream::~MemoryInputStream() = default;

// With length 10 and position 8, a request for 5 returns 2 and the next returns 0.
unsigned int MemoryInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int left = itsLength - itsPosition;
    unsigned int n = count < left ? count : left;
    if (n == 0)
        return 0;
    std::memcpy(buffer, itsData + itsPosition, n);
    itsPosition += n;
    return n;
}

// A position past the end stops at the end.
void MemoryInputStream::Seek(unsigned int position) { itsPosition = position < itsLength ? position : itsLength; }

int MemoryInputStream::CanSeek() const { return 1; }

unsigned int MemoryInputStream::GetStreamPosition() const { return itsPosition; }

void MemoryInputStream::Close() {}

long long MemoryInputStream::GetRemainingLength() const { return static_cast<long long>(itsLength - itsPosition); }
