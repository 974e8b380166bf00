/*
 * A key for hashed lookup: equality compares group and creator, and the hash is derived from those
 * same two values, so equal keys hash alike.
 */
#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

// One private creator registration key: a creator holding a block in a group.
class TAGCORE_API PrivateAllocation {
public:
    PrivateAllocation(const RWCString& creator, unsigned short group);

    int operator==(const PrivateAllocation& other) const {
        return itsGroup == other.itsGroup && itsCreator == other.itsCreator;
    }
    int operator!=(const PrivateAllocation& other) const { return !(*this == other); }

    unsigned hash() const { return itsHash; }
    static unsigned HashObject(const PrivateAllocation& allocation) { return allocation.itsHash; }

    RWCString GetCreatorID() const { return itsCreator; }
    unsigned short GetGroup() const { return itsGroup; }

private:
    // Set at construction; no setter changes the creator or group, so it stays valid.
    unsigned itsHash;
    RWCString itsCreator;
    unsigned short itsGroup;
};
