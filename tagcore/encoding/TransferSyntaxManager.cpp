/*
 * Keeps the table from UID to transfer syntax type, and owns both the key strings and the types in
 * it. Every addition goes through RegisterTransferSyntaxType, whether it comes from a copy, from
 * the well-known set or from a caller, so the rule for duplicates is kept in one place. Removal
 * always frees key and value together. The default instance is built lazily and filled under the
 * same lock that guards changes.
 */
#include "tagcore/encoding/TransferSyntaxManager.h"

#include <vector>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/encoding/BigEndianExplicitTransferSyntaxType.h"
#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"
#include "tagcore/encoding/LittleEndianImplicitTransferSyntaxType.h"
#include "tagcore/foundation/MutexWhileInScope.h"

// The compressed syntaxes come with the encapsulated pixel data classes; each is registered once its
// class is part of the library.
#include "tagcore/encoding/JPEG2KLosslessTransferSyntaxType.h"
#include "tagcore/encoding/JPEG2KTransferSyntaxType.h"
#include "tagcore/encoding/JPEG50TransferSyntaxType.h"
#include "tagcore/encoding/JPEG51TransferSyntaxType.h"
#include "tagcore/encoding/JPEG57TransferSyntaxType.h"
#include "tagcore/encoding/JPEG70TransferSyntaxType.h"
#include "tagcore/encoding/JPEGLSTransferSyntaxType.h"
#include "tagcore/encoding/JPEGNLSTransferSyntaxType.h"
#include "tagcore/encoding/RLETransferSyntaxType.h"

// A constant null is set before any constructor of a static object runs, so an instance made
// during start-up is not overwritten later.
TransferSyntaxManager* TransferSyntaxManager::itsDefaultInstance = nullptr;

namespace {
constexpr size_t kBuckets = 64;
}

TransferSyntaxManager::TransferSyntaxManager() : itsRegistry(&RWCString::hash, kBuckets) {}

TransferSyntaxManager::TransferSyntaxManager(const TransferSyntaxManager& other) : itsRegistry(&RWCString::hash, kBuckets) {
    Copy(other);
}

TransferSyntaxManager& TransferSyntaxManager::operator=(const TransferSyntaxManager& other) {
    // Copy empties this registry before it reads the other one, so assigning a registry to itself
    // would lose every type.
    if (this != &other)
        Copy(other);
    return *this;
}

// Frees one entry but leaves its dead key in the table, so each pass over the table with it must
// be followed by clear() before any lookup.
void TransferSyntaxManager::DeleteEntry(RWCString* key, TransferSyntaxType*& value, void*) {
    delete key;
    delete value;
    value = nullptr;
}

TransferSyntaxManager::~TransferSyntaxManager() {
    itsRegistry.applyToKeyAndValue(&DeleteEntry, nullptr);
    itsRegistry.clear();
}

void TransferSyntaxManager::Copy(const TransferSyntaxManager& other) {
    // RegisterTransferSyntaxType takes this lock again below, so Mutex must let the thread that
    // holds it lock it once more.
    MutexWhileInScope hold(itsMutex);
    if (!itsRegistry.isEmpty()) {
        itsRegistry.applyToKeyAndValue(&DeleteEntry, nullptr);
        itsRegistry.clear();
    }
    std::vector<TransferSyntaxType*> copies;
    // The walk is not a const method, hence the cast; the callback only reads the other registry
    // and collects a new copy of each type.
    const_cast<TransferSyntaxManager&>(other).itsRegistry.applyToKeyAndValue(
        [](RWCString*, TransferSyntaxType*& value, void* data) {
            static_cast<std::vector<TransferSyntaxType*>*>(data)->push_back(value->Copy());
        },
        &copies);
    for (TransferSyntaxType* copy : copies)
        RegisterTransferSyntaxType(copy);
}

void TransferSyntaxManager::RegisterTransferSyntaxType(TransferSyntaxType* type) {
    if (!type)
        return;
    MutexWhileInScope hold(itsMutex);
    const RWCString& uid = type->GetUID();
    // The first type registered for a UID wins. Pointers already handed out by
    // GetTransferSyntaxType therefore stay valid when the same UID is registered again.
    if (itsRegistry.contains(&uid)) {
        delete type;
        return;
    }
    itsRegistry.insertKeyAndValue(new RWCString(uid), type);
}

void TransferSyntaxManager::UnegisterTransferSyntaxType(const RWCString& uid) {
    MutexWhileInScope hold(itsMutex);
    TransferSyntaxType* value = nullptr;
    // Returns the stored key, not the caller's string, so both heap objects can be freed here.
    RWCString* key = itsRegistry.removeKeyAndValue(&uid, value);
    if (!key)
        return;
    delete key;
    delete value;
}

// The pointer is good only until the type is unregistered or the registry is cleared, assigned to
// or destroyed.
const TransferSyntaxType* TransferSyntaxManager::GetTransferSyntaxType(const RWCString& uid) const {
    return itsRegistry.findValue(&uid);
}

// May be called on a registry that already holds some of these UIDs: the earlier types stay and
// the new ones are dropped.
void TransferSyntaxManager::AddWellKnownSyntaxes() {
    RegisterTransferSyntaxType(new LittleEndianImplicitTransferSyntaxType);
    RegisterTransferSyntaxType(new LittleEndianExplicitTransferSyntaxType);
    RegisterTransferSyntaxType(new BigEndianExplicitTransferSyntaxType);
    RegisterTransferSyntaxType(new JPEG2KLosslessTransferSyntaxType);
    RegisterTransferSyntaxType(new JPEG2KTransferSyntaxType);
    RegisterTransferSyntaxType(new JPEG50TransferSyntaxType);
    RegisterTransferSyntaxType(new JPEG51TransferSyntaxType);
    RegisterTransferSyntaxType(new JPEG57TransferSyntaxType);
    RegisterTransferSyntaxType(new JPEG70TransferSyntaxType);
    RegisterTransferSyntaxType(new JPEGLSTransferSyntaxType);
    RegisterTransferSyntaxType(new JPEGNLSTransferSyntaxType);
    RegisterTransferSyntaxType(new RLETransferSyntaxType);
}

void TransferSyntaxManager::Clear() {
    MutexWhileInScope hold(itsMutex);
    itsRegistry.applyToKeyAndValue(&DeleteEntry, nullptr);
    itsRegistry.clear();
}

TransferSyntaxManager& TransferSyntaxManager::GetDefaultInstance() {
    // Covers the test and the filling, so two threads making the first call cannot build two
    // registries or see a half-filled one.
    MutexWhileInScope hold(itsMutex);
    if (!itsDefaultInstance) {
        // Never deleted: readers and writers made from its types may live until the process ends.
        itsDefaultInstance = new TransferSyntaxManager;
        itsDefaultInstance->AddWellKnownSyntaxes();
    }
    return *itsDefaultInstance;
}

// Asks the UID dictionary and not the registry, so it can answer for a UID that has no registered
// type.
TransferSyntaxType::BasicTransferSyntaxType TransferSyntaxManager::GetBasicTransferSyntaxType(const RWCString& uid) {
    const MUIDDictionaryEntry* entry = MUIDDictionary::itsDefaultUIDDictionary.FindUID(uid);
    return entry ? entry->GetBasicTransferSyntaxType() : TransferSyntaxType::TSUnknown;
}
