#pragma once

#include "platform/os/HandleTable.h"
#include "tagcore/foundation/TagcoreApi.h"

// The process's table of handles (HandleTable) for the objects the Java libraries hand out: the toolkit's
// objects, associations and storage classes, pending pixel streams, decoded-pixel records and renderers, each
// under its kind, so that a handle coming back is checked before it is used (a freed, foreign or random
// address, or an object of another kind, is refused without being read), and held while a call uses it (an
// object freed by another thread meanwhile goes when that call is done). Shared by every library of the
// process that links the toolkit: a data object made by the bridge is checked and held by the renderer too.
class TAGCORE_API HandleRegistry {
public:
    // Kinds are bits: a check names the kinds it takes.
    enum Kind : unsigned {
        DataObject = 1u << 0,     // a data set Java frees
        CommandObject = 1u << 1,  // a command set Java frees
        SequenceItem = 1u << 2,   // a data set inside a sequence, freed with it
        Sequence = 1u << 3,       // a sequence element inside a data set, freed with it
        Element = 1u << 4,        // an element: Java's own, or lent by the data set that holds it
        Association = 1u << 5,    // an association (PDU_Service)
        Storage = 1u << 6,        // a storage service class
        PendingStream = 1u << 7,  // the open file of a pending pixel stream
        PendingReader = 1u << 8,  // its element reader
        PendingElement = 1u << 9, // its first element at or after the pixel data
        Record = 1u << 10,        // a decoded-pixel record
        Renderer = 1u << 11,      // a renderer
    };

    using Hold = HandleTable::Hold;
    using Deleter = HandleTable::Deleter;

    // An object owned elsewhere that unregisters itself when it is destroyed (added to the kinds it has).
    static void Add(const void* object, unsigned kinds);
    // The registry owns the object from now on (see HandleTable::addOwned); false, nothing registered, when
    // keeps is given and names no live handed-out object.
    static bool AddOwned(const void* handle, unsigned kinds, void* object, Deleter deleter, bool lockEachCall = false,
                         const void* keeps = nullptr);
    template <class T>
    static bool AddOwned(T* object, unsigned kinds, bool lockEachCall = false, const void* keeps = nullptr) {
        return AddOwned(object, kinds, object, [](void* owned) { delete static_cast<T*>(owned); }, lockEachCall,
                        keeps);
    }
    // A part of the handed-out object whole (see HandleTable::addPart); false, nothing changed, when whole names
    // no live handed-out object.
    static bool AddPart(const void* part, unsigned kinds, const void* whole);
    // The object owned by the registry (deleted through its virtual destructor), or a part of whole when one
    // is given (false when whole names no live handed-out object).
    template <class T>
    static bool HandOut(T* object, unsigned kinds, const void* whole) {
        if (whole)
            return AddPart(object, kinds, whole);
        return AddOwned(object, kinds);
    }
    // An object the registry owns becomes a part of whole, which took it over (see HandleTable::adopt).
    static bool Adopt(const void* handle, unsigned kinds, const void* whole);
    // Unregisters the object, which its owner is destroying (nothing when it is not registered).
    static void Remove(const void* object);

    // True when the object is registered under one of the kinds and not freed.
    static bool Has(const void* object, unsigned kinds);
    // The object held for a call; empty when refused.
    static Hold Find(const void* handle, unsigned kinds);
    // Frees an object the registry owns (see HandleTable::free); false when the handle names none of the kinds.
    static bool Free(const void* handle, unsigned kinds);

    // The number of registered objects, of every kind or of the kinds.
    static unsigned long Count();
    static unsigned long Count(unsigned kinds);
};
