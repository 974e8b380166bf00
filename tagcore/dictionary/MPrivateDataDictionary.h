#pragma once

#include <iosfwd>

#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/foundation/TagcoreApi.h"

// The dictionary of one private creator, loaded from a file that starts with a private creator
// header. Its entries are keyed by the group written in the file and the element's offset within
// the creator's block (0x00 to 0xFF).
class TAGCORE_API MPrivateDataDictionary : public MDataDictionary {
public:
    MPrivateDataDictionary();
    // Throw InvalidEntryDescriptionException when the source cannot be read or holds a bad line.
    explicit MPrivateDataDictionary(std::istream& in);
    explicit MPrivateDataDictionary(const char* fileName);
    ~MPrivateDataDictionary() override;

    // The entry for (the tag's group, the low byte of its element).
    const MDDEntry* Find(const MAttributeTag& tag) const override;
    // The entry for (the private block group, the low byte of element).
    virtual const MDDEntry* Find(unsigned short element) const;
    using MDataDictionary::Find;

    const RWCString& GetPrivateCreatorID() const { return MDataDictionary::GetPrivateCreatorID(); }
    // The group of the dictionary's entries; -1 when it has none.
    int GetPrivateBlockGroup() const { return MDataDictionary::GetPrivateBlockGroup(); }

    static unsigned int PrivateHashEntry(const MAttributeTag& tag) { return tag.GetElement() & 0xFFu; }

    static constexpr unsigned PrivateBuckets = 256;
};
