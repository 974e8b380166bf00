/*
 * Produces random numbers from a block of 624 state words. Seeding fills the block but leaves no
 * words to deliver, so the first draw runs Reload, which renews the whole block in place; each
 * draw then takes one word and scrambles its bits.
 */
#include "tagcore/foundation/MTRandomGenerator.h"

#include <chrono>
#include <ctime>

namespace {
const unsigned kUpperMask = 0x80000000u;
const unsigned kLowerMask = 0x7FFFFFFFu;
const unsigned kMatrixA = 0x9908B0DFu;
const int kShift = 397;

// Joins the top bit of u to the low 31 bits of v; the lowest bit of y is therefore that of v.
unsigned Twist(unsigned u, unsigned v) {
    unsigned y = (u & kUpperMask) | (v & kLowerMask);
    return (y >> 1) ^ ((v & 1u) ? kMatrixA : 0u);
}
} // namespace

MTRandomGenerator::MTRandomGenerator() : itsState{}, itsNext(0), itsLeft(-1) {
    unsigned long long ms = static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count());
    unsigned seed = (static_cast<unsigned>(ms) ^ static_cast<unsigned>(std::clock())) + 4357u;
    SetSeed(seed);
}

MTRandomGenerator::MTRandomGenerator(unsigned seed) : itsState{}, itsNext(0), itsLeft(-1) {
    SetSeed(seed);
}

void MTRandomGenerator::SetSeed(unsigned seed) {
    // Seeds 6 and 7 both start from 7.
    unsigned x = seed | 1u;
    itsState[0] = x;
    for (unsigned i = 1; i < StateSize; ++i) {
        x = 1812433253u * (x ^ (x >> 30)) + i;
        itsState[i] = x;
    }
    itsNext = 0;
    itsLeft = 0;
}

void MTRandomGenerator::Reload() {
    if (itsLeft == -1)
        SetSeed(4357u);
    unsigned* s = itsState;
    int i = 0;
    for (; i < StateSize - kShift; ++i)
        s[i] = s[i + kShift] ^ Twist(s[i], s[i + 1]);
    // The partner index wraps here: i = 227 reads word 0, which the first loop has already
    // renewed.
    for (; i < StateSize - 1; ++i)
        s[i] = s[i + kShift - StateSize] ^ Twist(s[i], s[i + 1]);
    s[StateSize - 1] = s[kShift - 1] ^ Twist(s[StateSize - 1], s[0]);
    itsNext = 0;
    itsLeft = StateSize;
}

unsigned MTRandomGenerator::GetRandomNumber() {
    if (itsLeft <= 0)
        Reload();
    --itsLeft;
    unsigned y = itsState[itsNext++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
