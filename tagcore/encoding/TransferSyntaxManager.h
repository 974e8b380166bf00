#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// The registry that turns a transfer syntax UID into its TransferSyntaxType. It owns the types and a heap
// copy of each UID. Changes hold one process-wide lock; lookups take none, so a registry must not change
// while other threads look up in it (the default registry is filled once, on first use, and then only read).
class TAGCORE_API TransferSyntaxManager {
public:
    TransferSyntaxManager();
    TransferSyntaxManager(const TransferSyntaxManager& other);
    TransferSyntaxManager& operator=(const TransferSyntaxManager& other);
    ~TransferSyntaxManager();

    // Takes the type over in every case; a type whose UID is registered already is deleted.
    void RegisterTransferSyntaxType(TransferSyntaxType* type);
    // Removes and deletes the UID's type; an unknown UID changes nothing.
    void UnegisterTransferSyntaxType(const RWCString& uid);
    // The registered type (still owned by the registry), or null. The UID must match exactly.
    const TransferSyntaxType* GetTransferSyntaxType(const RWCString& uid) const;
    // The uncompressed syntaxes and the nine compressed ones.
    void AddWellKnownSyntaxes();
    void Clear();
    size_t Entries() const { return itsRegistry.entries(); }

    // The process-wide registry, made and filled on the first call.
    static TransferSyntaxManager& GetDefaultInstance();
    // The basic encoding that the default UID dictionary records for the UID; TSUnknown without an entry.
    static TransferSyntaxType::BasicTransferSyntaxType GetBasicTransferSyntaxType(const RWCString& uid);

private:
    void Copy(const TransferSyntaxManager& other);
    static void DeleteEntry(RWCString* key, TransferSyntaxType*& value, void*);

    RWTPtrHashDictionary<RWCString, TransferSyntaxType> itsRegistry;

    static TransferSyntaxManager* itsDefaultInstance;
    static Mutex itsMutex;
};
