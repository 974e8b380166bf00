/*
 * Puts a static interface over one HandleTable shared by the process. Each method forwards to that
 * table, which does the checking, holding and freeing; the registry keeps no state of its own.
 */
#include "tagcore/foundation/HandleRegistry.h"

namespace {

// Never destroyed: objects freed while the process ends still find it.
HandleTable& TheTable() {
    // Built on first use, so objects registered during static initialization find it too; C++
    // makes this initialization thread-safe.
    static HandleTable* table = new HandleTable();
    return *table;
}

} // namespace

void HandleRegistry::Add(const void* object, unsigned kinds) { TheTable().add(object, kinds); }

bool HandleRegistry::AddOwned(const void* handle, unsigned kinds, void* object, Deleter deleter, bool lockEachCall,
                              const void* keeps) {
    return TheTable().addOwned(handle, kinds, object, deleter, lockEachCall, keeps);
}

bool HandleRegistry::AddPart(const void* part, unsigned kinds, const void* whole) {
    return TheTable().addPart(part, kinds, whole);
}

bool HandleRegistry::Adopt(const void* handle, unsigned kinds, const void* whole) {
    return TheTable().adopt(handle, kinds, whole);
}

void HandleRegistry::Remove(const void* object) { TheTable().remove(object); }

// The answer holds nothing: another thread may free the object right afterwards. Code about to use
// the object needs the Hold from Find.
bool HandleRegistry::Has(const void* object, unsigned kinds) { return TheTable().has(object, kinds); }

HandleRegistry::Hold HandleRegistry::Find(const void* handle, unsigned kinds) { return TheTable().hold(handle, kinds); }

bool HandleRegistry::Free(const void* handle, unsigned kinds) { return TheTable().free(handle, kinds); }

unsigned long HandleRegistry::Count() { return TheTable().count(); }

unsigned long HandleRegistry::Count(unsigned kinds) { return TheTable().count(kinds); }
