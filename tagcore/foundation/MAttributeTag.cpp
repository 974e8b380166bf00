/*
 * Copies tags together with their cached hash, computes that hash on first use and formats tags as
 * text. A cached 0 means not yet computed.
 */
#include "tagcore/foundation/MAttributeTag.h"

#include <cstdio>

MAttributeTag& MAttributeTag::operator=(const MAttributeTag& other) {
    if (this != &other) {
        itsGroup = other.itsGroup;
        itsElement = other.itsElement;
        itsHash.store(other.itsHash.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

MAttributeTag::~MAttributeTag() = default;

unsigned int MAttributeTag::Hash() const {
    unsigned int h = itsHash.load(std::memory_order_relaxed);
    if (h != 0)
        return h;
    const unsigned int e = itsElement;
    const unsigned int g = itsGroup;
    const unsigned int a = (e >> 4) & 0xF;
    const unsigned int b = e & 0xF;
    h = ((a << 5) ^ (b << 4)) << 2;
    h = h ^ (a | (b << 4)) ^ g ^ (e >> 12) ^ ((e >> 3) & 0x1E0);
    // Tag (0000, 0000) mixes to 0, which would read as an empty cache.
    if (h == 0)
        h = 1;
    itsHash.store(h, std::memory_order_relaxed);
    return h;
}

RWCString MAttributeTag::AsNumericString() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04x, %04x", static_cast<unsigned>(itsGroup), static_cast<unsigned>(itsElement));
    return RWCString(text);
}
