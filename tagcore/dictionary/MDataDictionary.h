#pragma once

#include <iosfwd>
#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/foundation/boolean_t.h"

class VR;

// A data dictionary: entries hashed by tag and by keyword, loaded from a text file of entry lines.
// The process-wide itsDefaultDataDictionary types every element unless an object is given another.
// Dictionaries take no lock: they are loaded at set-up and only read afterwards.
class TAGCORE_API MDataDictionary {
public:
    using TagHashFunction = unsigned int (*)(const MAttributeTag&);

    static constexpr unsigned DefaultBuckets = 2753;

    explicit MDataDictionary(unsigned buckets = DefaultBuckets);
    // Load the stream or the named file; throw InvalidEntryDescriptionException when it cannot be read.
    MDataDictionary(std::istream& in, unsigned buckets);
    MDataDictionary(const char* fileName, unsigned buckets);
    MDataDictionary(const MDataDictionary&) = delete;
    MDataDictionary& operator=(const MDataDictionary&) = delete;
    virtual ~MDataDictionary();

    // The entry for the tag; the curve and overlay groups 50xx and 60xx are looked up under 5000 and 6000.
    virtual const MDDEntry* Find(const MAttributeTag& tag) const;
    // The entry whose keyword equals the text exactly (case matters).
    const MDDEntry* Find(const RWCString& keyword) const;

    // Empties the dictionary, then reads entry lines until the end of the stream. False when the stream
    // ends in the bad state, or the file name is empty or cannot be opened. A malformed line throws
    // InvalidEntryDescriptionException with its line number; the entries before it stay.
    boolean_t Load(std::istream& in);
    boolean_t Load(const RWCString& fileName);
    void Unload();

    // Takes the entry unless one with its tag or keyword is present (then it stays the caller's).
    void Add(MDDEntry* entry);
    void Add(const MDDEntry& entry);

    // Gives the element the code of its dictionary type: LO for a private creator element with a usable
    // value, UN (and false) for a tag the dictionary does not know.
    boolean_t TypeVR(VR& element) const;
    int RunTimeClass(VR& element) const;
    // The code of the tag's type (UN when unknown); the description ("Unknown" when there is no entry) is
    // copied into the buffer, cut to size - 1 characters. Nothing is written when size is not positive.
    unsigned short RunTimeClass(unsigned short group, unsigned short element, char* buffer, int size) const;

    unsigned int Entries() const { return itsEntryCount; }
    // Every entry, ordered by tag.
    std::vector<const MDDEntry*> GetEntries() const;

    static boolean_t SetDefaultDataDictionary(const RWCString& fileName);
    static boolean_t SetDefaultDataDictionary(std::istream& in);
    static MDataDictionary& GetDefaultDataDictionary();

    static MDataDictionary itsDefaultDataDictionary;

protected:
    MDataDictionary(TagHashFunction hash, unsigned buckets);
    MDataDictionary(std::istream& in, TagHashFunction hash, unsigned buckets);
    MDataDictionary(const char* fileName, TagHashFunction hash, unsigned buckets);

    const RWCString& GetPrivateCreatorID() const { return itsPrivateCreatorID; }
    int GetPrivateBlockGroup() const { return itsPrivateBlockGroup; }

    // The lookup by exact tag, without the repeating-group rule.
    const MDDEntry* FindExact(const MAttributeTag& tag) const;

    static unsigned int HashEntry(const MAttributeTag& tag);
    static unsigned int HashName(const RWCString& name);

    // A private creator element (odd private group other than 1021 and 0123, element 0010 to 00FF) whose
    // value of 1 to 64 bytes, blanks removed at both ends, is printable ASCII.
    static int IsUsablePrivateCreatorElement(const VR& element);

private:
    boolean_t LoadLines(std::istream& in, bool textMode);
    void Insert(MDDEntry* entry);
    bool HasTagOrName(const MDDEntry& entry) const;
    void InitBuckets(unsigned buckets);
    void LoadOrThrow(std::istream* in, const char* fileName, const char* failText);

    TagHashFunction itsTagHash;
    std::vector<std::vector<MDDEntry*>> itsByTag;
    std::vector<std::vector<std::pair<RWCString, MDDEntry*>>> itsByName;
    unsigned int itsEntryCount = 0;
    RWCString itsPrivateCreatorID;
    int itsPrivateBlockGroup = -1;
};
