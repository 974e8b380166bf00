/*
 * Reads one item's bytes into a memory block sized by what really arrives. The block starts at
 * what the source says it still holds, or at a bounded first size when it cannot tell, and doubles
 * only while it keeps filling up. Null comes back both for a zero length and for a source with
 * nothing left, so a caller has to compare got with length.
 */
#include "tagcore/encoding/PixelDataFragment.h"

#include <cstring>

#include "tagcore/io/InputStream.h"


namespace {
// The first block taken when the source cannot tell its size.
constexpr unsigned int kGrowthStart = 1u << 20;

// A single Read may deliver less than asked, so only a count of 0 is taken as the end.
unsigned int ReadFully(InputStream& source, unsigned char* into, unsigned int count) {
    unsigned int got = 0;
    while (got < count) {
        unsigned int n = source.Read(into + got, count - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}
} // namespace

PixelDataFragment::PixelDataFragment(unsigned int length) : itsLength(length) {}

PixelDataFragment::~PixelDataFragment() = default;

unsigned char* PixelDataFragment::ReadBlock(InputStream& source, unsigned int length, MemoryAllocater& allocater,
                                            unsigned int& got) {
    got = 0;
    if (length == 0)
        return nullptr;
    long long available = source.GetRemainingLength();
    unsigned int capacity = length;
    if (available >= 0 && available < static_cast<long long>(length))
        capacity = static_cast<unsigned int>(available);
    else if (available < 0 && length > kGrowthStart)
        capacity = kGrowthStart;
    if (capacity == 0)
        return nullptr;

    unsigned char* block = static_cast<unsigned char*>(allocater.Allocate(capacity));
    try {
        for (;;) {
            got += ReadFully(source, block + got, capacity - got);
            // An unfilled block means the source has ended. With an unknown size and a length of 5
            // MiB, the capacities run 1, 2, 4, 5 MiB.
            if (got < capacity || capacity == length || available >= 0)
                break;
            // Computed in 64 bits, because doubling 2 GiB would wrap to 0 in 32.
            unsigned long long next = static_cast<unsigned long long>(capacity) * 2;
            if (next > length)
                next = length;
            // If this throws, block still names the old memory, which the handler frees.
            unsigned char* bigger = static_cast<unsigned char*>(allocater.Allocate(static_cast<unsigned int>(next)));
            std::memcpy(bigger, block, got);
            allocater.Free(block);
            block = bigger;
            capacity = static_cast<unsigned int>(next);
        }
    } catch (...) {
        allocater.Free(block);
        throw;
    }
    if (got == 0) {
        allocater.Free(block);
        return nullptr;
    }
    return block;
}
