/*
 * Implements the bulk operations of a bit vector a byte at a time. They rely on the unused high
 * bits of the last byte being zero, so whatever changes the length or fills whole bytes ends with
 * clearTail().
 */
#include "platform/rw/RWBitVec.h"

#include "platform/rw/RWBoundsErr.h"

RWBitVec::RWBitVec(size_t length, bool initial) : itsLength(length), itsBytes((length + 7) / 8, 0) {
    if (initial)
        setAll();
}

// Clearing the tail after a shrink keeps dropped bits from coming back: eight set bits cut to 5
// leave 0x1F, and growing to 8 again shows three clear bits.
void RWBitVec::resize(size_t length) {
    itsLength = length;
    itsBytes.resize((length + 7) / 8, 0);
    clearTail();
}

// Returns the index so that callers can use the check inside an expression.
size_t RWBitVec::check(size_t i) const {
    if (i >= itsLength)
        RWBoundsErr::throwIndex(i, itsLength);
    return i;
}

// Keeps the unused bits of the last byte clear, so that byte-wise searches and comparisons hold.
void RWBitVec::clearTail() {
    // For length 10 the mask is (1 << 2) - 1 = 3, which keeps two bits. A multiple of 8 is
    // skipped, since its mask would be 0 and wipe a full byte.
    if (itsLength % 8 && !itsBytes.empty())
        itsBytes.back() &= static_cast<std::uint8_t>((1u << (itsLength % 8)) - 1);
}

void RWBitVec::setAll() {
    for (auto& b : itsBytes)
        b = 0xFF;
    clearTail();
}

void RWBitVec::clearAll() {
    for (auto& b : itsBytes)
        b = 0;
}

// Means that no bit is set, whatever the length.
bool RWBitVec::isEmpty() const {
    for (auto b : itsBytes)
        if (b)
            return false;
    return true;
}

size_t RWBitVec::sum() const {
    size_t n = 0;
    for (auto b : itsBytes)
        n += static_cast<size_t>(__builtin_popcount(b));
    return n;
}

size_t RWBitVec::firstTrue() const {
    // The zero test must come first, because __builtin_ctz is undefined for 0. A first nonzero
    // byte 1 holding 0x04 gives 8 + 2 = 10.
    for (size_t i = 0; i < itsBytes.size(); ++i)
        if (itsBytes[i])
            return i * 8 + static_cast<size_t>(__builtin_ctz(itsBytes[i]));
    return RW_NPOS;
}

size_t RWBitVec::firstFalse() const {
    for (size_t i = 0; i < itsBytes.size(); ++i)
        if (itsBytes[i] != 0xFF) {
            size_t r = i * 8 + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(~itsBytes[i]) & 0xFFu));
            // The clear tail bits look like false entries. With 10 bits all set, the last byte is
            // 0x03 and r becomes 10, which is past the end and so not found.
            return r < itsLength ? r : RW_NPOS;
        }
    return RW_NPOS;
}
