#pragma once

#include <atomic>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class InstanceSpecificDataDictionary;

// An attribute tag (group, element). Ordered as one 32-bit value with the group in the high half;
// hashed by a mix of group and element bits that is computed once and cached.
class TAGCORE_API MAttributeTag {
public:
    // Initial capacity of the tag lists the toolkit builds.
    static constexpr int DefaultListSize = 16;

    MAttributeTag() : itsHash(0), itsGroup(0), itsElement(0) {}
    MAttributeTag(unsigned short group, unsigned short element)
        : itsHash(0), itsGroup(group), itsElement(element) {}
    MAttributeTag(const MAttributeTag& other)
        : itsHash(other.itsHash.load(std::memory_order_relaxed)), itsGroup(other.itsGroup),
          itsElement(other.itsElement) {}
    MAttributeTag& operator=(const MAttributeTag& other);
    virtual ~MAttributeTag();

    unsigned short Group() const { return itsGroup; }
    unsigned short GetGroup() const { return itsGroup; }
    unsigned short Element() const { return itsElement; }
    unsigned short GetElement() const { return itsElement; }
    unsigned int GetTag() const { return (static_cast<unsigned int>(itsGroup) << 16) | itsElement; }

    void Group(unsigned short group) { SetGroup(group); }
    void SetGroup(unsigned short group) {
        itsGroup = group;
        itsHash.store(0, std::memory_order_relaxed);
    }
    void Element(unsigned short element) { SetElement(element); }
    void SetElement(unsigned short element) {
        itsElement = element;
        itsHash.store(0, std::memory_order_relaxed);
    }
    void SetTag(unsigned short group, unsigned short element) {
        itsGroup = group;
        itsElement = element;
        itsHash.store(0, std::memory_order_relaxed);
    }

    int operator==(const MAttributeTag& other) const {
        return itsGroup == other.itsGroup && itsElement == other.itsElement;
    }
    int operator!=(const MAttributeTag& other) const { return !(*this == other); }
    int operator<(const MAttributeTag& other) const { return GetTag() < other.GetTag(); }
    int operator>(const MAttributeTag& other) const { return GetTag() > other.GetTag(); }
    int operator<=(const MAttributeTag& other) const { return GetTag() <= other.GetTag(); }
    int operator>=(const MAttributeTag& other) const { return GetTag() >= other.GetTag(); }

    // Never 0 once computed; the cache is cleared whenever group or element changes.
    unsigned int Hash() const;
    static unsigned int hash(const MAttributeTag& tag) { return tag.Hash(); }

    // "gggg, eeee" in lower-case hexadecimal, always 10 characters.
    RWCString AsNumericString() const;
    // The keyword the dictionary gives the tag, or the numeric form when it knows none.
    RWCString AsString(const InstanceSpecificDataDictionary& dictionary) const;
    // As above over the default dictionaries (private tags always come out numeric).
    RWCString AsString() const;

private:
    // Relaxed atomic so that threads sharing a read-only tag may fill the cache concurrently.
    mutable std::atomic<unsigned int> itsHash;
    unsigned short itsGroup;
    unsigned short itsElement;
};
