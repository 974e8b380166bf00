/*
 * Computes the hash once, from both the creator and group.
 */
#include "tagcore/dictionary/PrivateAllocation.h"

PrivateAllocation::PrivateAllocation(const RWCString& creator, unsigned short group)
    : itsHash(group + 7u * creator.hash()), itsCreator(creator), itsGroup(group) {}
