/*
 * Serves a Part 10 file from one block of memory. Each constructor records the buffer, checks it
 * and then runs the inherited Open. Reads copy from itsReadOffset onward and advance it, while a
 * seek only moves that offset. Close, the destructor and a failing constructor all let the buffer
 * go through Release, which frees it only when itsOwnsBuffer is set.
 */
#include "tagcore/files/Part10MemoryInputStream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCRuntimeException.h"

namespace {
std::string BadBuffer(const char* who, const void* address, unsigned int length) {
    char text[64];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return std::string(who) +
           ": Invalid buffer address or length (memory at least partially unreadable by this process): Buffer "
           "address = 0x" +
           text + " Length = " + std::to_string(length);
}
} // namespace

Part10MemoryInputStream::Part10MemoryInputStream(unsigned int size, const unsigned char*& data, int versionOptional,
                                                 int lenient)
    : itsSize(size), itsReadOffset(0), itsOwnsBuffer(0), itsData(data) {
    // This may throw outside the try block because a borrowed buffer leaves nothing to free.
    CheckBuffer(data, size);
    try {
        Open(versionOptional, lenient);
    } catch (...) {
        Release();
        throw;
    }
}

Part10MemoryInputStream::Part10MemoryInputStream(unsigned char* data, unsigned int size, int versionOptional,
                                                 int lenient)
    : itsSize(size), itsReadOffset(0), itsOwnsBuffer(1), itsData(data) {
    try {
        CheckBuffer(data, size);
        Open(versionOptional, lenient);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the adopted
        // buffer has to be freed here.
        Release();
        throw;
    }
}

Part10MemoryInputStream::~Part10MemoryInputStream() { Release(); }

void Part10MemoryInputStream::CheckBuffer(const unsigned char* data, unsigned int size) const {
    // Only a null buffer with a length can be told apart here.
    if (!data && size > 0)
        throw TCRuntimeException(BadBuffer("Part10MemoryInputStream::Part10MemoryInputStream", data, size).c_str());
}

void Part10MemoryInputStream::Release() {
    if (itsOwnsBuffer)
        delete[] itsData;
    // Clearing the pointer and the flag makes a second call harmless: Close followed by the
    // destructor frees the buffer once.
    itsData = nullptr;
    itsOwnsBuffer = 0;
}

unsigned int Part10MemoryInputStream::GetFileSize() const { return itsSize; }

int Part10MemoryInputStream::CanSeek() const { return 1; }

void Part10MemoryInputStream::Close() {
    Release();
    ResetState();
}

unsigned int Part10MemoryInputStream::ReadImpl(unsigned char* buffer, unsigned int count) {
    if (!itsData)
        throw StreamIOException("Part10MemoryInputStream::Read(): Stream is not open", TCInvalidFileHandle, 0);
    if (!buffer && count > 0)
        throw TCRuntimeException(BadBuffer("Part10MemoryInputStream::ReadImpl", buffer, count).c_str());
    // A seek may have put the offset past the end; returning here keeps the subtraction below from
    // wrapping.
    if (itsReadOffset >= itsSize)
        return 0;
    unsigned int available = itsSize - itsReadOffset;
    // With 10 bytes, offset 8 and a count of 5, 2 bytes are copied and the next call returns 0.
    unsigned int take = count < available ? count : available;
    std::memcpy(buffer, itsData + itsReadOffset, take);
    itsReadOffset += take;
    return take;
}

void Part10MemoryInputStream::SeekImpl(unsigned int position) { itsReadOffset = position; }
