#pragma once

#include <iosfwd>
#include <unordered_map>

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/foundation/boolean_t.h"

// The UID dictionary: known UIDs by UID text and by mnemonic (both exact, case-sensitive).
// Owns its entries. Loaded at set-up and only read afterwards; not locked.
class TAGCORE_API MUIDDictionary {
public:
    MUIDDictionary();
    // Loads the stream; a malformed line throws as Load does.
    explicit MUIDDictionary(std::istream& in);
    ~MUIDDictionary();
    MUIDDictionary(const MUIDDictionary&) = delete;
    MUIDDictionary& operator=(const MUIDDictionary&) = delete;

    // Empties the dictionary, then reads one entry a line. False when the stream ends in the bad
    // state; a malformed line or a duplicate throws InvalidEntryDescriptionException, keeping the
    // entries read before it.
    boolean_t Load(std::istream& in);
    // False for an empty name or a file that cannot be read.
    boolean_t Load(const RWCString& fileName);
    void Unload();

    // Takes the entry (null is ignored); a duplicate mnemonic or UID deletes it and throws.
    void Add(MUIDDictionaryEntry* entry);
    void Add(const MUIDDictionaryEntry& entry);

    const MUIDDictionaryEntry* FindMnemonic(const RWCString& mnemonic) const;
    const MUIDDictionaryEntry* FindUID(const RWCString& uid) const;
    unsigned Entries() const { return static_cast<unsigned>(itsByUID.size()); }

    static boolean_t SetDefaultUIDDictionary(const RWCString& fileName);
    static boolean_t SetDefaultUIDDictionary(std::istream& in);
    static MUIDDictionary& GetDefaultUIDDictionary();

    static unsigned HashMnemonic(const RWCString& text) { return text.hash(); }
    static unsigned HashUID(const RWCString& text) { return text.hash(); }

    // The process-wide UID dictionary, empty until the set-up loads it.
    static MUIDDictionary itsDefaultUIDDictionary;

private:
    struct Hash {
        size_t operator()(const RWCString& s) const { return s.hash(); }
    };
    boolean_t LoadLines(std::istream& in, bool dropCarriageReturn);

    std::unordered_map<RWCString, MUIDDictionaryEntry*, Hash> itsByMnemonic;
    std::unordered_map<RWCString, MUIDDictionaryEntry*, Hash> itsByUID;
};
