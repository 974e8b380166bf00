#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/PrivateAllocation.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class MDataDictionary;
class MDDEntry;
class MPrivateDataDictionary;
class PrivateDataDictionaryCatalog;
class VR;

// The dictionary view of one object, reader or writer: the standard dictionary, a catalog of
// private dictionaries, and the object's own private creator registrations (which creator holds which
// block of which group). It types elements and places new private elements. Not locked: it is used
// under its owner's lock.
class TAGCORE_API InstanceSpecificDataDictionary {
public:
    // Over the default data dictionary and the default private catalog.
    InstanceSpecificDataDictionary();
    InstanceSpecificDataDictionary(const MDataDictionary& dictionary, const PrivateDataDictionaryCatalog& catalog);
    // Shares the dictionary and the catalog; copies every registration.
    InstanceSpecificDataDictionary(const InstanceSpecificDataDictionary& other);
    InstanceSpecificDataDictionary& operator=(const InstanceSpecificDataDictionary& other);
    ~InstanceSpecificDataDictionary();

    // An odd group above 0008, not FFFF.
    static int IsValidPrivateGroup(unsigned short group);
    // A private data element number: above 0FFF.
    static int IsValidPrivateElementCode(unsigned short element);
    // Groups 1021 and 0123, which never hold private creator elements.
    static int IsQuorinHackGroup(unsigned short group);
    // (private group, 0010 to 00FF), outside the two excluded groups.
    static int IsValidPrivateCreatorAllocation(const MAttributeTag& tag);
    // As for the tag, with a value of 1 to 64 bytes that, trimmed of blanks, is a valid identifier.
    static int IsValidPrivateCreatorAllocation(const VR& element);
    // 1 to 64 characters, each printable ASCII (0x20 to 0x7E).
    static int IsValidPrivateCreatorIdentifier(const RWCString& text);

    // The entry for a tag: a private group through the private dictionary of the creator registered
    // for the tag's block, any other group through the standard dictionary.
    const MDDEntry* Find(const MAttributeTag& tag) const;
    // With an empty creator, the standard dictionary's entry for the keyword; otherwise the entry in
    // the creator's private dictionary.
    const MDDEntry* Find(const RWCString& keyword, const RWCString& creator) const;
    const MPrivateDataDictionary* FindPrivateDictionary(const MAttributeTag& tag) const;
    const MPrivateDataDictionary* FindPrivateDictionary(const RWCString& creator) const;
    // The block group of the creator's private dictionary (-1 when it has none); 0 when the catalog has
    // no dictionary for the creator.
    int GetPrivateBlockGroup(const RWCString& creator) const;

    // Sets the element's type code: LO for a private creator element with a usable value, the
    // dictionary's type otherwise (1), UN for a tag no dictionary knows (0).
    int TypeVR(VR& element) const;

    int RegisterPrivateCreator(const RWCString& creator, const MAttributeTag& creatorElement);
    int RegisterPrivateCreator(const VR& creatorElement);
    // The creator's block in the tag's group, allocating the first free one from the tag's element on
    // (at least 0010); sets the tag's element to the creator element. 0 when none is free.
    int GetPrivateAllocation(const RWCString& creator, MAttributeTag& tag);
    // Moves a private element into the creator's block of its group, allocating a block when needed.
    // 1 only when a new block was registered. Throws TCRuntimeException for an invalid creator or a
    // group with no free block.
    int AssignVRToPrivateBlock(VR& element, const RWCString& creator);
    // A new creator element for the creator's block (allocated when needed) in the group of the
    // creator's private dictionary; null when there is none. The caller owns the element.
    VR* CreatePrivateCreatorAllocationAttribute(const RWCString& creator, TCEndian::EndianType byteOrder);

    // The registration of the block a private data element lies in, or null.
    const PrivateAllocation* FindPrivateAllocation(const VR& element) const;
    // The creator element registered for exactly this creator text and group, or null.
    const MAttributeTag* FindPrivateAllocation(const RWCString& creator, unsigned short group) const;
    int ContainsCreatorAllocation(const RWCString& creator, unsigned short group) const;
    // Keeps a block that holds private elements without a creator element (as read from a source) from
    // being given to a creator by GetPrivateAllocation; a creator that names the block itself still takes it.
    void ReservePrivateBlock(unsigned short group, unsigned short block);
    int IsReservedPrivateBlock(unsigned short group, unsigned short block) const;
    // Forgets every registration and reservation.
    void ClearPrivateCreators();

    const MDataDictionary& GetDataDictionary() const { return *itsDictionary; }
    const PrivateDataDictionaryCatalog& GetCatalog() const { return *itsCatalog; }

protected:
    void SetHashTableSize(unsigned size);
    unsigned GetHashTableSize() const { return itsHashTableSize; }
    static unsigned HashPrivateAllocation(const PrivateAllocation& allocation) { return allocation.hash(); }
    static unsigned HashAttributeTag(const MAttributeTag& tag) { return tag.Hash(); }

private:
    struct AllocationHash {
        size_t operator()(const PrivateAllocation& a) const { return a.hash(); }
    };
    struct AllocationEqual {
        bool operator()(const PrivateAllocation& a, const PrivateAllocation& b) const { return a == b; }
    };
    void CopyRegistrations(const InstanceSpecificDataDictionary& other);
    void Enter(const PrivateAllocation& allocation, const MAttributeTag& creatorElement);

    // (creator, group) to the creator element that reserves the block.
    std::unordered_map<PrivateAllocation, std::unique_ptr<MAttributeTag>, AllocationHash, AllocationEqual>
        itsAllocations;
    const MDataDictionary* itsDictionary;
    const PrivateDataDictionaryCatalog* itsCatalog;
    // Creator element tag value to its registration (the key held by itsAllocations).
    std::unordered_map<unsigned, const PrivateAllocation*> itsCreatorElements;
    // Creator element tag values of the blocks reserved for elements without a creator.
    std::unordered_set<unsigned> itsReservedBlocks;
    unsigned itsHashTableSize;
};

// The process-wide per-object dictionary over the default dictionary and catalog, with no
// registrations: the dictionary of element factories built without an object.
extern TAGCORE_API InstanceSpecificDataDictionary gDefaultInstanceSpecificDataDictionary;
