#pragma once

#include "modulon/framework/ModulonApi.h"

// One presence flag of a container, as the readers of ContainerIO set it.
class MODULON_API ContainerBit {
public:
    ContainerBit(unsigned char& byte, unsigned char mask) : itsByte(&byte), itsMask(mask) {}

    void set() const { *itsByte = static_cast<unsigned char>(*itsByte | itsMask); }

private:
    unsigned char* itsByte;
    unsigned char itsMask;
};

// The presence flags of a container with N attributes: flag i belongs to attribute i of the class's
// table, eight to a byte, flag 0 in the least significant bit of the first byte. All are clear in a new
// container; copies copy them all at once. The flags of sequence attributes are never set: a sequence's
// presence is its own present flag.
template <unsigned N> class ContainerPresence {
public:
    ContainerPresence() : itsBits{} {}

    int test(unsigned i) const { return (itsBits[i >> 3] >> (i & 7)) & 1; }
    // Any non-zero value sets the flag, 0 clears it.
    void set(unsigned i, int present = 1) {
        unsigned char mask = static_cast<unsigned char>(1u << (i & 7));
        if (present)
            itsBits[i >> 3] = static_cast<unsigned char>(itsBits[i >> 3] | mask);
        else
            itsBits[i >> 3] = static_cast<unsigned char>(itsBits[i >> 3] & ~mask);
    }
    ContainerBit bit(unsigned i) { return ContainerBit(itsBits[i >> 3], static_cast<unsigned char>(1u << (i & 7))); }
    // True when no flag is set.
    bool none() const {
        for (unsigned char byte : itsBits)
            if (byte)
                return false;
        return true;
    }

private:
    unsigned char itsBits[N == 0 ? 1 : (N + 7) / 8];
};
