/*
 * Resolves tags to dictionary entries for one data set, where the meaning of a private tag depends
 * on which creator has claimed its block. Standard tags go to the data dictionary; private ones
 * are traced to their creator element, then to that creator's dictionary in the catalog. Two maps
 * hold the claims: itsAllocations from creator and group to creator element, and
 * itsCreatorElements from creator element back to the key in the first. Enter fills both and
 * ClearPrivateCreators empties both, so they stay in step. Creators must be registered before
 * their private tags can be found or typed.
 */
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"

#include <string>

#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MPrivateDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCRuntimeException.h"


namespace {

const unsigned short kLO = VR::MakeTypeCode('L', 'O');
const unsigned short kUN = VR::MakeTypeCode('U', 'N');

RWCString Trimmed(const RWCString& text) { return text.strip(RWCString::both, ' '); }

// The value of a creator element as text, or false when it has no value of 1 to 64 bytes.
bool CreatorValue(const VR& element, RWCString& text) {
    unsigned length = element.GetLength();
    if (length == 0 || length > 64 || !element.GetData())
        return false;
    // The value is passed with its length, as it need not end in NUL. A value of blanks alone
    // gives an empty text and still returns true; IsValidPrivateCreatorIdentifier then refuses it.
    text = Trimmed(RWCString(reinterpret_cast<const char*>(element.GetData()), length));
    return true;
}

} // namespace

InstanceSpecificDataDictionary::InstanceSpecificDataDictionary()
    : InstanceSpecificDataDictionary(MDataDictionary::itsDefaultDataDictionary,
                                     PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog) {}

// Only the addresses are kept, so the dictionary and the catalog must outlive this object and its
// copies.
InstanceSpecificDataDictionary::InstanceSpecificDataDictionary(const MDataDictionary& dictionary,
                                                               const PrivateDataDictionaryCatalog& catalog)
    : itsDictionary(&dictionary), itsCatalog(&catalog), itsHashTableSize(128) {}

InstanceSpecificDataDictionary::InstanceSpecificDataDictionary(const InstanceSpecificDataDictionary& other)
    : itsDictionary(other.itsDictionary), itsCatalog(other.itsCatalog), itsHashTableSize(other.itsHashTableSize) {
    CopyRegistrations(other);
}

InstanceSpecificDataDictionary& InstanceSpecificDataDictionary::operator=(const InstanceSpecificDataDictionary& other) {
    if (&other == this)
        return *this;
    // CopyRegistrations only adds, so the old claims must be gone before it runs.
    ClearPrivateCreators();
    itsDictionary = other.itsDictionary;
    itsCatalog = other.itsCatalog;
    itsHashTableSize = other.itsHashTableSize;
    CopyRegistrations(other);
    return *this;
}

InstanceSpecificDataDictionary::~InstanceSpecificDataDictionary() { ClearPrivateCreators(); }

// Registrations are entered one by one because itsCreatorElements points at keys inside
// itsAllocations. Copying that map directly would leave this object pointing into the other's
// keys.
void InstanceSpecificDataDictionary::CopyRegistrations(const InstanceSpecificDataDictionary& other) {
    itsAllocations.reserve(other.itsAllocations.size());
    itsCreatorElements.reserve(other.itsCreatorElements.size());
    for (const auto& pair : other.itsAllocations)
        Enter(pair.first, *pair.second);
    itsReservedBlocks = other.itsReservedBlocks;
}

// Neither the allocation nor the creator element may be registered yet; RegisterPrivateCreator
// checks both before it calls. The stored key address stays good when the map grows, since
// rehashing does not move its nodes.
void InstanceSpecificDataDictionary::Enter(const PrivateAllocation& allocation, const MAttributeTag& creatorElement) {
    auto result = itsAllocations.emplace(allocation, std::make_unique<MAttributeTag>(creatorElement));
    try {
        itsCreatorElements.emplace(creatorElement.GetTag(), &result.first->first);
    } catch (...) {
        // Without its reverse entry the claim would block the creator yet never be found by tag,
        // so it is taken back.
        itsAllocations.erase(result.first);
        throw;
    }
}

int InstanceSpecificDataDictionary::IsValidPrivateGroup(unsigned short group) {
    // Odd groups from 0x0009 up to 0xFFFD qualify.
    return (group & 1u) && group > 8 && group != 0xFFFF;
}

// The first data element is 0x1000, the start of block 0x10, which is the lowest block a creator
// can claim.
int InstanceSpecificDataDictionary::IsValidPrivateElementCode(unsigned short element) { return element > 0x0FFF; }

// Both groups are odd and pass IsValidPrivateGroup, but creator elements in them are refused. No
// block can be registered there, so Find returns null for their tags.
int InstanceSpecificDataDictionary::IsQuorinHackGroup(unsigned short group) { return group == 0x1021 || group == 0x0123; }

int InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(const MAttributeTag& tag) {
    return IsValidPrivateGroup(tag.GetGroup()) && !IsQuorinHackGroup(tag.GetGroup()) && tag.GetElement() >= 0x0010 &&
           tag.GetElement() <= 0x00FF;
}

int InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(const VR& element) {
    if (!IsValidPrivateCreatorAllocation(MAttributeTag(element.GetGroup(), element.GetElement())))
        return 0;
    RWCString creator;
    return CreatorValue(element, creator) && IsValidPrivateCreatorIdentifier(creator);
}

// The length is that of the text as given, so callers trim it first. Blanks inside the text are
// allowed.
int InstanceSpecificDataDictionary::IsValidPrivateCreatorIdentifier(const RWCString& text) {
    size_t length = text.length();
    if (length < 1 || length > 64)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
            return 0;
    }
    return 1;
}

const MDDEntry* InstanceSpecificDataDictionary::Find(const MAttributeTag& tag) const {
    // A private group never falls back to the standard dictionary. Creator elements such as
    // (0029,0010) get null as well, because their element code is below 0x1000.
    if (IsValidPrivateGroup(tag.GetGroup())) {
        const MPrivateDataDictionary* dictionary = FindPrivateDictionary(tag);
        return dictionary ? dictionary->Find(tag) : nullptr;
    }
    return itsDictionary->Find(tag);
}

const MDDEntry* InstanceSpecificDataDictionary::Find(const RWCString& keyword, const RWCString& creator) const {
    if (creator.isNull())
        return itsDictionary->Find(keyword);
    // A lookup by keyword goes straight to the catalog, so the creator need not be registered
    // here.
    const MPrivateDataDictionary* dictionary = itsCatalog->Find(creator);
    return dictionary ? dictionary->Find(keyword) : nullptr;
}

const MPrivateDataDictionary* InstanceSpecificDataDictionary::FindPrivateDictionary(const MAttributeTag& tag) const {
    if (!IsValidPrivateGroup(tag.GetGroup()) || !IsValidPrivateElementCode(tag.GetElement()))
        return nullptr;
    // The high byte of the element names the block, and the creator element has that number:
    // (0029,1105) belongs to the creator at (0029,0011), looked up as 0x00290011.
    unsigned creatorTag = (static_cast<unsigned>(tag.GetGroup()) << 16) | (tag.GetElement() >> 8);
    auto it = itsCreatorElements.find(creatorTag);
    if (it == itsCreatorElements.end())
        return nullptr;
    return itsCatalog->Find(it->second->GetCreatorID());
}

const MPrivateDataDictionary* InstanceSpecificDataDictionary::FindPrivateDictionary(const RWCString& creator) const {
    return itsCatalog->Find(creator);
}

int InstanceSpecificDataDictionary::GetPrivateBlockGroup(const RWCString& creator) const {
    const MPrivateDataDictionary* dictionary = itsCatalog->Find(creator);
    return dictionary ? dictionary->GetPrivateBlockGroup() : 0;
}

int InstanceSpecificDataDictionary::TypeVR(VR& element) const {
    // Tested before the lookup, because Find has no entry for a creator element and it would end
    // up as UN.
    if (IsValidPrivateCreatorAllocation(element)) {
        element.SetTypeCode(kLO);
        return 1;
    }
    const MDDEntry* entry = Find(MAttributeTag(element.GetGroup(), element.GetElement()));
    if (!entry) {
        element.SetTypeCode(kUN);
        return 0;
    }
    entry->SetVRType(element);
    return 1;
}

int InstanceSpecificDataDictionary::RegisterPrivateCreator(const RWCString& creator, const MAttributeTag& creatorElement) {
    RWCString trimmed = Trimmed(creator);
    if (!IsValidPrivateCreatorIdentifier(trimmed) || !IsValidPrivateCreatorAllocation(creatorElement))
        return 0;
    PrivateAllocation allocation(trimmed, creatorElement.GetGroup());
    // A creator holds one block per group. Registering it again at the same element succeeds,
    // while another element in that group gives 0, as does an element held by another creator.
    auto held = itsAllocations.find(allocation);
    if (held != itsAllocations.end())
        return *held->second == creatorElement ? 1 : 0;
    if (itsCreatorElements.count(creatorElement.GetTag()))
        return 0;
    Enter(allocation, creatorElement);
    return 1;
}

int InstanceSpecificDataDictionary::RegisterPrivateCreator(const VR& creatorElement) {
    if (!IsValidPrivateCreatorAllocation(creatorElement))
        return 0;
    RWCString creator;
    // The result can be ignored, as the check above has already read the same value successfully.
    CreatorValue(creatorElement, creator);
    return RegisterPrivateCreator(creator, MAttributeTag(creatorElement.GetGroup(), creatorElement.GetElement()));
}

// On entry the tag gives the group and the element to start from; on success it holds the creator
// element. After a failure its element may have changed: a search that finds nothing leaves it at
// 0xFF.
int InstanceSpecificDataDictionary::GetPrivateAllocation(const RWCString& creator, MAttributeTag& tag) {
    unsigned short group = tag.GetGroup();
    if (!IsValidPrivateGroup(group))
        return 0;
    if (const MAttributeTag* held = FindPrivateAllocation(Trimmed(creator), group)) {
        tag.SetElement(held->GetElement());
        return 1;
    }
    // The search only goes upwards: a start of 0x20 never tries 0x10 to 0x1F, and a start of 0x100
    // or more fails at once.
    unsigned start = tag.GetElement() < 0x10 ? 0x10u : tag.GetElement();
    if (start >= 0x100)
        return 0;
    bool free = false;
    for (unsigned element = start; element <= 0xFF; ++element) {
        tag.SetElement(static_cast<unsigned short>(element));
        // Reserved blocks are passed over only in this search. RegisterPrivateCreator does not
        // look at them when it is given an element.
        if (!itsCreatorElements.count(tag.GetTag()) && !itsReservedBlocks.count(tag.GetTag())) {
            free = true;
            break;
        }
    }
    if (!free)
        return 0;
    return RegisterPrivateCreator(creator, tag);
}

// Returns 1 only when a new block was registered for the creator. It returns 0 when the creator
// already held one, and also for a group that is not private, where the element stays as it was.
int InstanceSpecificDataDictionary::AssignVRToPrivateBlock(VR& element, const RWCString& creator) {
    unsigned short group = element.GetGroup();
    if (!IsValidPrivateGroup(group))
        return 0;
    RWCString trimmed = Trimmed(creator);
    if (!IsValidPrivateCreatorIdentifier(trimmed)) {
        RWCString message = RWCString("The private creator ID \"") + trimmed + "\" is invalid";
        throw TCRuntimeException(message.data());
    }
    unsigned short low = element.GetElement() & 0xFFu;
    // Decided before the element number is changed, since the test depends on that number.
    bool isCreatorElement = IsValidPrivateCreatorAllocation(element) != 0;
    auto place = [&](unsigned short block) {
        // A data element keeps its low byte and changes block: with the creator at 0x0012, 0x1105
        // becomes 0x1205. A creator element becomes 0x0012 itself.
        element.SetElement(isCreatorElement ? block : static_cast<unsigned short>((block << 8) | low));
    };
    if (const MAttributeTag* held = FindPrivateAllocation(trimmed, group)) {
        place(held->GetElement());
        return 0;
    }
    MAttributeTag tag(group, 0x0010);
    if (GetPrivateAllocation(creator, tag)) {
        place(tag.GetElement());
        return 1;
    }
    // The group appears in decimal, so 0x0029 reads as 41.
    RWCString message = RWCString("Unable to allocate private block in group (") + RWCString(std::to_string(group)) +
                        ") for private creator ID \"" + creator + "\": no more available blocks in that group";
    throw TCRuntimeException(message.data());
}

VR* InstanceSpecificDataDictionary::CreatePrivateCreatorAllocationAttribute(const RWCString& creator,
                                                                           TCEndian::EndianType byteOrder) {
    // For a creator missing from the catalog the group stays 0, which GetPrivateAllocation
    // refuses, so the result is null.
    int group = 0;
    if (const MPrivateDataDictionary* dictionary = itsCatalog->Find(creator)) {
        group = dictionary->GetPrivateBlockGroup();
        if (group == -1)
            return nullptr;
    }
    MAttributeTag tag(static_cast<unsigned short>(group), 0x0010);
    // This registers the block if the creator has none in the group; otherwise the new element
    // describes the block already held.
    if (!GetPrivateAllocation(creator, tag))
        return nullptr;
    const char* text = creator.data();
    VR* element = new VR(tag.GetGroup(), tag.GetElement(), text, static_cast<unsigned>(creator.length()), byteOrder);
    TypeVR(*element);
    return element;
}

// The result points at a key of itsAllocations and is good until the registrations are cleared. An
// element below 0x1000 gives a block under 0x10, which is never registered, so the result is null.
const PrivateAllocation* InstanceSpecificDataDictionary::FindPrivateAllocation(const VR& element) const {
    unsigned creatorTag = (static_cast<unsigned>(element.GetGroup()) << 16) | (element.GetElement() >> 8);
    auto it = itsCreatorElements.find(creatorTag);
    return it == itsCreatorElements.end() ? nullptr : it->second;
}

// Registrations are kept under trimmed text and the creator is compared as given, so it should be
// trimmed beforehand.
const MAttributeTag* InstanceSpecificDataDictionary::FindPrivateAllocation(const RWCString& creator,
                                                                         unsigned short group) const {
    auto it = itsAllocations.find(PrivateAllocation(creator, group));
    return it == itsAllocations.end() ? nullptr : it->second.get();
}

int InstanceSpecificDataDictionary::ContainsCreatorAllocation(const RWCString& creator, unsigned short group) const {
    return FindPrivateAllocation(creator, group) != nullptr;
}

// A block outside 0x10 to 0xFF, or a group that cannot hold creators, is ignored without notice.
void InstanceSpecificDataDictionary::ReservePrivateBlock(unsigned short group, unsigned short block) {
    if (IsValidPrivateCreatorAllocation(MAttributeTag(group, block)))
        itsReservedBlocks.insert(MAttributeTag(group, block).GetTag());
}

int InstanceSpecificDataDictionary::IsReservedPrivateBlock(unsigned short group, unsigned short block) const {
    return itsReservedBlocks.count(MAttributeTag(group, block).GetTag()) ? 1 : 0;
}

void InstanceSpecificDataDictionary::ClearPrivateCreators() {
    // The reverse map goes first, as its pointers lead into the keys of itsAllocations.
    itsCreatorElements.clear();
    itsAllocations.clear();
    itsReservedBlocks.clear();
}

void InstanceSpecificDataDictionary::SetHashTableSize(unsigned size) {
    itsHashTableSize = size;
    // Rehashing moves no keys, so the pointers in itsCreatorElements survive it.
    itsAllocations.rehash(size);
    itsCreatorElements.rehash(size);
}

// The text forms of a tag that need a dictionary.
RWCString MAttributeTag::AsString(const InstanceSpecificDataDictionary& dictionary) const {
    const MDDEntry* entry = dictionary.Find(*this);
    return entry ? RWCString(entry->Name()) : AsNumericString();
}

RWCString MAttributeTag::AsString() const {
    // This temporary dictionary has no registered creators, so a tag in a private group comes out
    // in its numeric form.
    InstanceSpecificDataDictionary dictionary;
    return AsString(dictionary);
}
