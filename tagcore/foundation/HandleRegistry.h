#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// The toolkit objects whose addresses were handed out to another program (a Java bridge) as handles, each with
// its kind, so that a handle that comes back is checked before it is used: a freed, foreign or random address,
// or an object of another kind, is refused without being read. An object leaves when its owner frees it (the
// objects that can be freed inside the toolkit, such as the items of a sequence, take themselves out when they
// are destroyed). A check is one hash lookup. Thread-safe.
class TAGCORE_API HandleRegistry {
public:
    // Kinds are bits: a check names the kinds it takes.
    enum Kind : unsigned {
        DataObject = 1u << 0,    // a data set the other program made and frees
        CommandObject = 1u << 1, // a command set the other program made and frees
        SequenceItem = 1u << 2,  // a data set inside a sequence, freed with it
        Sequence = 1u << 3,      // a sequence element inside a data set, freed with it
    };

    // Registers the object under the kinds (added to those it has).
    static void Add(const void* object, unsigned kinds);
    // Unregisters the object (nothing when it is not registered).
    static void Remove(const void* object);
    // True when the object is registered under one of the kinds.
    static bool Has(const void* object, unsigned kinds);
    // The number of registered objects.
    static unsigned long Count();
};
