#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// The 32-bit Mersenne Twister (MT19937). A seed s and s | 1 give the same sequence.
// Copies carry the whole state and continue the same sequence. Not locked: callers serialise.
class TAGCORE_API MTRandomGenerator {
public:
    // Seeded from the clock.
    MTRandomGenerator();
    explicit MTRandomGenerator(unsigned seed);

    void SetSeed(unsigned seed);
    unsigned GetRandomNumber();

private:
    enum { StateSize = 624 };
    void Reload();

    unsigned itsState[StateSize + 1];
    // Index of the next state word to deliver.
    int itsNext;
    // Words left before the next reload; -1 in a generator that was never seeded.
    int itsLeft;
};
