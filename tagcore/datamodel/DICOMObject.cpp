/*
 * Holds the elements of one DICOM object in a DICOMNode and keeps a data dictionary, a
 * byte-order-aware value reader and a string scratchpad beside it. Additions funnel through
 * PushElement, which takes ownership of the element, settles private-block bookkeeping in the
 * dictionary and then inserts into the node. Lookups by creator first turn a name or byte into a
 * full tag through the dictionary's block allocations, then search the node. itsLastPushed links
 * the two kinds of Push: an item goes into the sequence element pushed just before it. Methods
 * take the object's lock again from inside one another, so that lock must be re-entrant.
 */
#include "tagcore/datamodel/DICOMObject.h"

#include <functional>
#include <memory>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/element/VR.h"
#include "tagcore/element/VRAccessBE.h"
#include "tagcore/element/VRAccessLE.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"
#include "tagcore/foundation/HandleRegistry.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCRuntimeException.h"

namespace {

// The DICOM "unknown" value representation. TypeForPrivatePush treats it as carrying no type
// information, so it gives way to a more specific type.
const unsigned short kUN = VR::MakeTypeCode('U', 'N');
const size_t kScratchpadBuckets = 64;
// Initial capacity of a new item list, not a limit; the vector grows when more items are appended.
const size_t kItemRoom = 64;

unsigned HashKey(const RWCString& key) { return key.hash(); }

// Any value other than LittleEndian yields the big-endian reader. SetEndian normalises its
// argument by the same rule. The caller owns the result.
VRAccess* NewValueReader(TCEndian::EndianType endian) {
    if (endian == TCEndian::LittleEndian)
        return new VRAccessLE();
    return new VRAccessBE();
}

} // namespace

// The raw pointers start out null and are filled only once every allocation has succeeded. A
// constructor that throws does not run the destructor, so until then the reader and dictionary
// belong to local unique_ptrs.
DICOMObject::DICOMObject(TCEndian::EndianType endian)
    : itsLastPushed(nullptr), itsValueReader(nullptr), itsIterator(nullptr), itsDictionary(nullptr),
      itsOwnsDictionary(1), itsScratchpad(&HashKey, kScratchpadBuckets), itsLock(2000), itsNode(nullptr) {
    std::unique_ptr<VRAccess> reader(NewValueReader(endian));
    std::unique_ptr<InstanceSpecificDataDictionary> dictionary(new InstanceSpecificDataDictionary(
        MDataDictionary::itsDefaultDataDictionary, PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog));
    // The last step that can throw; the two releases after it cannot, so nothing is left without
    // an owner.
    itsNode = new DICOMNode();
    itsValueReader = reader.release();
    itsDictionary = dictionary.release();
}

// Copies every visible element, including those the other object's node inherits, so the new node
// stands alone without a parent. The scratchpad and the iterator are not copied.
DICOMObject::DICOMObject(const DICOMObject& other)
    : itsLastPushed(nullptr), itsValueReader(nullptr), itsIterator(nullptr), itsDictionary(nullptr),
      itsOwnsDictionary(1), itsScratchpad(&HashKey, kScratchpadBuckets), itsLock(2000), itsNode(nullptr) {
    // The copy walks the other node with that node's own cursor, so the other object has to stay
    // locked until the loop is done.
    CriticalSectionWhileInScope holdOther(other.itsLock);
    std::unique_ptr<VRAccess> reader(NewValueReader(other.GetEndian()));
    std::unique_ptr<InstanceSpecificDataDictionary> dictionary(new InstanceSpecificDataDictionary(*other.itsDictionary));
    std::unique_ptr<DICOMNode> node(new DICOMNode());
    itsValueReader = reader.release();
    itsDictionary = dictionary.release();
    itsNode = node.release();
    // From here the members are raw pointers and the destructor will not run on a throw, so the
    // handler has to free them itself.
    try {
        // Group lengths are never stored (Push drops them) and group 0000 is not copied.
        for (VR* element = other.itsNode->First(); element; element = other.itsNode->Next()) {
            if (element->GetGroup() == 0x0000)
                continue;
            // Elements arrive in ascending tag order, so a private creator such as (0029,0010) is
            // placed before the elements of its block, (0029,1000) to (0029,10FF). The dictionary
            // was copied beforehand because Push consults it.
            DICOMObject::Push(element->Copy());
        }
    } catch (...) {
        delete itsNode;
        delete itsDictionary;
        delete itsValueReader;
        throw;
    }
}

DICOMObject::~DICOMObject() {
    // The flag is set by HandOut, so an object that was not handed out skips the registry
    // altogether. Removal comes before any member is torn down.
    if (itsHandedOut.load(std::memory_order_relaxed))
        HandleRegistry::Remove(this);
    {
        // The inner block releases the lock before the members are destroyed, itsLock among them.
        CriticalSectionWhileInScope hold(itsLock);
        // Reset works on the node and the dictionary, so it has to run before either is deleted.
        DICOMObject::Reset();
        delete itsValueReader;
        itsValueReader = nullptr;
        // A borrowed dictionary is left to its owner.
        if (itsOwnsDictionary)
            delete itsDictionary;
        itsDictionary = nullptr;
        delete itsNode;
        itsNode = nullptr;
    }
}

bool DICOMObject::HandOut(unsigned kinds, const void* whole) {
    // Set before registering, so the destructor takes the object out of the registry whatever
    // HandOut returns.
    itsHandedOut.store(true, std::memory_order_relaxed);
    return HandleRegistry::HandOut(this, kinds, whole);
}

// A null element counts as success: there is nothing to lend. Takes no lock itself; the caller
// holds it.
bool DICOMObject::LendLocked(VR* element, unsigned kinds) { return !element || element->HandOut(kinds, this); }

// Fills lent with the sequence's non-null items. A null element, one that is not a sequence and a
// sequence without an item list all give true with an empty list. If one item cannot be handed out
// the result is false and lent is empty, so a caller does not see a partial list.
bool DICOMObject::LendItemsLocked(VR* sequence, unsigned kinds, std::vector<DICOMDataObject*>& lent) {
    lent.clear();
    SequenceVR* items = sequence ? sequence->GetAsSequenceVR() : nullptr;
    if (!items || !items->GetSequenceArray())
        return true;
    const RWTPtrOrderedVector<DICOMDataObject>& array = *items->GetSequenceArray();
    for (std::size_t i = 0; i < array.entries(); ++i) {
        DICOMDataObject* item = array[i];
        if (!item)
            continue;
        if (!item->HandOut(kinds, this)) {
            lent.clear();
            return false;
        }
        lent.push_back(item);
    }
    return true;
}

void DICOMObject::Lock() const { itsLock.Enter(); }

void DICOMObject::Unlock() const { itsLock.Leave(); }

// ---- Placing elements ----------------------------------------------------------------------------------

int DICOMObject::Push(VR* element) { return PushElement(element, false); }

// Differs from Push only when a stream-buffered value cannot be read: the exception reaches the
// caller instead of becoming a 0.
int DICOMObject::PushReading(VR* element) { return PushElement(element, true); }

VR* DICOMObject::ResolveStreamBuffered(VR& element) {
    // The stream-buffered elements read their value with GetVR(); the element readers that make them
    // register how (see the element reader classes). Until one is registered such an element cannot be held.
    if (itsStreamBufferedResolver)
        return itsStreamBufferedResolver(element);
    throw TCRuntimeException("DICOMObject::Push(VR*): no reader for a stream-buffered element");
}

DICOMObject::StreamBufferedResolver DICOMObject::itsStreamBufferedResolver = nullptr;

// One resolver serves all objects. Setting null brings back the exception that
// ResolveStreamBuffered throws when none is registered.
void DICOMObject::SetStreamBufferedResolver(StreamBufferedResolver resolver) { itsStreamBufferedResolver = resolver; }

// Owns the element from the call on, whatever the result: it is stored, replaced by its resolved
// form, or deleted. A result of 1 does not prove that it was stored, because group lengths are
// dropped with 1.
int DICOMObject::PushElement(VR* element, bool passReadFailure) {
    if (!element)
        return 0;
    CriticalSectionWhileInScope hold(itsLock);
    if (element->IsStreamBuffered()) {
        std::unique_ptr<VR> buffered(element);
        VR* resolved = nullptr;
        try {
            resolved = ResolveStreamBuffered(*buffered);
        } catch (...) {
            buffered.reset();
            if (passReadFailure)
                throw;
            return 0;
        }
        // A null result means the value could not be read. PushReading reports it with the tag in
        // the message; for plain Push the recursive call below gets null and returns 0.
        if (!resolved && passReadFailure) {
            RWCString message("DICOMObject::PushReading(VR*): unable to read the value of element (");
            message += MAttributeTag(buffered->GetGroup(), buffered->GetElement()).AsNumericString();
            message += ")";
            throw StreamIOException(message.data(), TCEndOfFile, 0);
        }
        buffered.reset();
        return PushElement(resolved, passReadFailure);
    }
    // Undefined length describes a delimited encoding in a stream, not a size, so it is replaced
    // before the element is stored.
    if (element->GetLength() == VR::UndefinedLength)
        element->SetLength(0);
    // Element 0000 of a group is its group length. It is worked out from the held elements on
    // demand by GetGroupLength, so a stored one would go stale with the next change.
    if (element->GetElement() == 0x0000) {
        delete element;
        return 1;
    }
    // Creators are registered before they are inserted. If registration is refused and an element
    // already sits at that tag, the held one wins and the new one is deleted; if the tag is free,
    // the creator is stored all the same.
    if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element)) {
        if (!itsDictionary->RegisterPrivateCreator(*element) && itsNode->Find(element->GetTag())) {
            delete element;
            return 0;
        }
    } else {
        ReserveBlockOfOrphan(*element);
    }
    // Insert deletes an own element with the same tag, which would leave itsLastPushed dangling.
    // It therefore has to be cleared before the insertion.
    if (itsLastPushed && itsLastPushed->GetTag() == element->GetTag())
        itsLastPushed = nullptr;
    if (!itsNode->Insert(element))
        return 0;
    // A following Push of an item appends to this element if it is a sequence.
    itsLastPushed = element;
    return 1;
}

// Keeps the dictionary from giving away a block that is already used by a private element whose
// creator is not known. For (0029,1001) the block is 0x1001 >> 8 = 0x10, whose creator would sit
// at (0029,0010); that block is reserved in group 0029.
void DICOMObject::ReserveBlockOfOrphan(const VR& element) {
    const unsigned short group = element.GetGroup();
    const unsigned short number = element.GetElement();
    if (!InstanceSpecificDataDictionary::IsValidPrivateGroup(group) ||
        !InstanceSpecificDataDictionary::IsValidPrivateElementCode(number) ||
        InstanceSpecificDataDictionary::IsQuorinHackGroup(group))
        return;
    const unsigned short block = static_cast<unsigned short>(number >> 8);
    // Nothing to reserve when the dictionary already knows the block's allocation or the creator
    // element itself is present.
    if (itsDictionary->FindPrivateAllocation(element) || itsNode->Find(group, block))
        return;
    itsDictionary->ReservePrivateBlock(group, block);
}

// Settles the type after the dictionary has typed an element; earlierType is what it had before.
// With DS before and UN now, DS is put back and the result is 1. With DS before and LO now, the
// two conflict and the result is 0. An earlier type of 0 or UN accepts whatever the dictionary
// says.
int DICOMObject::TypeForPrivatePush(VR& element, unsigned short earlierType) {
    unsigned short typed = element.GetTypeCode();
    if (earlierType == 0 || earlierType == kUN || typed == earlierType)
        return 1;
    if (typed == kUN) {
        element.SetTypeCode(earlierType);
        return 1;
    }
    return 0;
}

// Gives the tag of the creator element that owns the block in this group, making an allocation
// when there is none. The element number of that tag, 0x0010 for instance, becomes the high byte
// of the block's element numbers.
int DICOMObject::FindOrAllocateBlock(const RWCString& creator, unsigned short group, MAttributeTag& block) {
    if (const MAttributeTag* held = itsDictionary->FindPrivateAllocation(creator, group)) {
        block = *held;
        return 1;
    }
    // Goes in as the first creator position of the group and is read back after the call as the
    // place that was granted.
    MAttributeTag tag(group, 0x0010);
    if (!itsDictionary->GetPrivateAllocation(creator, tag))
        return 0;
    MVRFactory<VR> factory(*this, VR::itsDefaultMemoryAllocater, VR::itsDefaultMemoryAllocater, 1);
    std::unique_ptr<VR> creatorElement(factory.GetVR(tag.GetGroup(), tag.GetElement(), creator, ' '));
    // A new allocation also needs its creator element in the object, since HasPrivateBlock asks
    // for both. It is placed through the ordinary Push and so passes the creator check there.
    DICOMObject::Push(creatorElement.release());
    block = tag;
    return 1;
}

// The element supplies its group and the low byte of its number; the high byte is replaced by the
// block the creator holds in this object.
int DICOMObject::Push(const RWCString& creator, VR* element) {
    if (!element)
        return 0;
    // Each early return below deletes the element.
    std::unique_ptr<VR> owned(element);
    if (creator.isNull())
        return 0;
    CriticalSectionWhileInScope hold(itsLock);
    // The dictionary ties a creator to one group, with -1 for none. An element from another group
    // is refused before a block is allocated for it.
    int group = itsDictionary->GetPrivateBlockGroup(creator);
    if (group == -1 || element->GetGroup() != group)
        return 0;
    MAttributeTag block;
    if (!FindOrAllocateBlock(creator, element->GetGroup(), block))
        return 0;
    // With the creator at (0029,0011), an element numbered 0x1001 becomes (0x11 << 8) | 0x01 =
    // 0x1101. This has to precede TypeVR, which is given the element with its final tag.
    element->SetElement(static_cast<unsigned short>((block.GetElement() << 8) | (element->GetElement() & 0xFF)));
    // Read before TypeVR, which can overwrite the type.
    unsigned short earlier = element->GetTypeCode();
    itsDictionary->TypeVR(*element);
    if (!TypeForPrivatePush(*element, earlier))
        return 0;
    return DICOMObject::Push(owned.release());
}

// The dictionary entry for keyword and creator decides both type and tag; whatever tag the element
// came with is overwritten.
int DICOMObject::Push(const RWCString& creator, const RWCString& keyword, VR* element) {
    if (!element || creator.isNull() || keyword.isNull())
        return 0;
    std::unique_ptr<VR> owned(element);
    CriticalSectionWhileInScope hold(itsLock);
    const MDDEntry* entry = itsDictionary->Find(keyword, creator);
    if (!entry)
        return 0;
    unsigned short earlier = element->GetTypeCode();
    entry->SetVRType(*element);
    // The type is settled before a block is sought, so an element with a conflicting type does not
    // leave a new creator element behind.
    if (!TypeForPrivatePush(*element, earlier))
        return 0;
    MAttributeTag block;
    if (!FindOrAllocateBlock(creator, entry->GetGroup(), block))
        return 0;
    element->SetGroup(block.GetGroup());
    element->SetElement(static_cast<unsigned short>((block.GetElement() << 8) | (entry->GetElement() & 0xFF)));
    return DICOMObject::Push(owned.release());
}

// Takes the item and appends it to the element pushed last. The result is 0, and the item is
// deleted, when that element is not a sequence or has since been removed.
int DICOMObject::Push(DICOMDataObject* item) {
    std::unique_ptr<DICOMDataObject> owned(item);
    if (!item)
        return 0;
    CriticalSectionWhileInScope hold(itsLock);
    SequenceVR* sequence = itsLastPushed ? itsLastPushed->GetAsSequenceVR() : nullptr;
    if (!sequence)
        return 0;
    RWTPtrOrderedVector<DICOMDataObject>*& items = sequence->GetSequenceArray();
    if (!items) {
        items = new RWTPtrOrderedVector<DICOMDataObject>(kItemRoom);
        sequence->SetLength(0);
    }
    items->append(owned.release());
    return 1;
}

// ---- Finding and taking out ----------------------------------------------------------------------------

VR* DICOMObject::GetVR(unsigned short group, unsigned short element) const {
    // The lock covers only the search. The returned element still belongs to the object, so a
    // caller sharing the object between threads holds Lock while using it.
    CriticalSectionWhileInScope hold(itsLock);
    return itsNode->Find(group, element);
}

VR* DICOMObject::GetVR(const MAttributeTag& tag) const { return GetVR(tag.GetGroup(), tag.GetElement()); }

VR* DICOMObject::GetVR(const RWCString& creator, const RWCString& keyword) const {
    // Held across both steps, so the block found in the dictionary and the element found in the
    // node belong to the same state.
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateKeyword(creator, keyword, tag) ? GetVR(tag.GetGroup(), tag.GetElement()) : nullptr;
}

VR* DICOMObject::GetVR(const RWCString& creator, unsigned short elementByte, unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateByte(creator, elementByte, group, tag) ? GetVR(tag.GetGroup(), tag.GetElement()) : nullptr;
}

// Single elements leave the object through here, and the caller owns the result. itsLastPushed is
// cleared first so that a later item is not appended to an element that has been given away.
VR* DICOMObject::TakeOut(unsigned tag) {
    CriticalSectionWhileInScope hold(itsLock);
    if (itsLastPushed && itsLastPushed->GetTag() == tag)
        itsLastPushed = nullptr;
    return itsNode->Remove(tag);
}

VR* DICOMObject::RemoveVR(const RWCString& creator, const RWCString& keyword) {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateKeyword(creator, keyword, tag) ? RemoveVR(tag.GetGroup(), tag.GetElement()) : nullptr;
}

VR* DICOMObject::RemoveVR(const RWCString& creator, unsigned short elementByte, unsigned short group) {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateByte(creator, elementByte, group, tag) ? RemoveVR(tag.GetGroup(), tag.GetElement())
                                                                : nullptr;
}

VR* DICOMObject::RemoveVR(unsigned short group, unsigned short element) {
    // Group in the high half, element in the low half: (0008,1150) becomes 0x00081150.
    return TakeOut((static_cast<unsigned>(group) << 16) | element);
}

VR* DICOMObject::RemoveVR(const MAttributeTag& tag) { return RemoveVR(tag.GetGroup(), tag.GetElement()); }

void DICOMObject::RemoveVRList(const RWTValOrderedVector<MAttributeTag>& tags) {
    CriticalSectionWhileInScope hold(itsLock);
    // A tag that is not present yields null, which delete ignores.
    for (size_t i = 0; i < tags.entries(); ++i)
        delete TakeOut(tags[i].GetTag());
}

int DICOMObject::RemoveGroup(unsigned short group) {
    CriticalSectionWhileInScope hold(itsLock);
    // The node is about to delete the whole group, so the remembered element must not outlive it.
    if (itsLastPushed && itsLastPushed->GetGroup() == group)
        itsLastPushed = nullptr;
    return itsNode->RemoveGroup(group);
}

// Takes the visible element with the lowest tag, not the one pushed last; the caller owns it. Null
// when the object is empty.
VR* DICOMObject::Pop() {
    CriticalSectionWhileInScope hold(itsLock);
    VR* lowest = itsNode->Lowest();
    return lowest ? TakeOut(lowest->GetTag()) : nullptr;
}

unsigned DICOMObject::Entries() const {
    CriticalSectionWhileInScope hold(itsLock);
    return itsNode->Entries();
}

int DICOMObject::IsEmpty() const { return Entries() == 0; }

void DICOMObject::ListGroupsInRange(RWTValOrderedVector<RWInteger>& groups, unsigned short low, unsigned short high,
                                    bool evenOnly) const {
    CriticalSectionWhileInScope hold(itsLock);
    itsNode->ListGroupsInRange(groups, low, high, evenOnly);
}

// An allocation in the dictionary is not enough, because removing a creator element does not
// unregister it. The element has to be present as well.
int DICOMObject::HasPrivateBlock(const RWCString& creator, unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    const MAttributeTag* block = itsDictionary->FindPrivateAllocation(creator, group);
    return block && itsNode->Find(block->GetTag()) ? 1 : 0;
}

// Empties the object for reuse and returns 1. References obtained from GetIterator end here, and
// the node leaves its parent if it is detachable.
int DICOMObject::Reset() {
    CriticalSectionWhileInScope hold(itsLock);
    itsNode->Clear();
    itsLastPushed = nullptr;
    delete itsIterator;
    itsIterator = nullptr;
    // A borrowed dictionary keeps its creators, since others may be using it.
    if (itsOwnsDictionary && itsDictionary)
        itsDictionary->ClearPrivateCreators();
    ClearScratchpad();
    return 1;
}

// ---- Presence tests ------------------------------------------------------------------------------------

int DICOMObject::HasAttribute(const MAttributeTag& tag) const { return HasAttribute(tag.GetGroup(), tag.GetElement()); }

int DICOMObject::HasAttribute(const RWCString& creator, const RWCString& keyword) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateKeyword(creator, keyword, tag) ? HasAttribute(tag.GetGroup(), tag.GetElement()) : 0;
}

int DICOMObject::HasAttribute(const RWCString& creator, unsigned short elementByte, unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateByte(creator, elementByte, group, tag) ? HasAttribute(tag.GetGroup(), tag.GetElement()) : 0;
}

// True for an element with an empty value too; HasNonNullAttribute tells the two apart.
int DICOMObject::HasAttribute(unsigned short group, unsigned short element) const {
    return GetVR(group, element) ? 1 : 0;
}

int DICOMObject::HasNonNullAttribute(const MAttributeTag& tag) const {
    return HasNonNullAttribute(tag.GetGroup(), tag.GetElement());
}

int DICOMObject::HasNonNullAttribute(const RWCString& creator, const RWCString& keyword) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateKeyword(creator, keyword, tag) ? HasNonNullAttribute(tag.GetGroup(), tag.GetElement()) : 0;
}

int DICOMObject::HasNonNullAttribute(const RWCString& creator, unsigned short elementByte,
                                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    return ResolvePrivateByte(creator, elementByte, group, tag) ? HasNonNullAttribute(tag.GetGroup(), tag.GetElement())
                                                                : 0;
}

int DICOMObject::HasNonNullAttribute(unsigned short group, unsigned short element) const {
    CriticalSectionWhileInScope hold(itsLock);
    VR* found = itsNode->Find(group, element);
    return found && !found->IsEmpty() ? 1 : 0;
}

// ---- Names to tags -------------------------------------------------------------------------------------

int DICOMObject::ResolveKeyword(const RWCString& keyword, MAttributeTag& tag) const {
    // An empty creator asks for a public entry, which is why ResolvePrivateKeyword turns empty
    // creators away.
    const MDDEntry* entry = itsDictionary->Find(keyword, RWCString());
    if (!entry)
        return 0;
    tag = MAttributeTag(entry->GetGroup(), entry->GetElement());
    return 1;
}

// Combines two sources: the entry gives the group and the low byte, the allocation gives the block
// this object uses. With the creator at (0029,0012) and an entry ending in 0x08 the tag is
// (0029,1208). No lock is taken here; the callers hold it. The tag is left alone on 0.
int DICOMObject::ResolvePrivateKeyword(const RWCString& creator, const RWCString& keyword, MAttributeTag& tag) const {
    if (creator.isNull())
        return 0;
    const MDDEntry* entry = itsDictionary->Find(keyword, creator);
    if (!entry)
        return 0;
    const MAttributeTag* block = itsDictionary->FindPrivateAllocation(creator, entry->GetGroup());
    if (!block)
        return 0;
    tag = MAttributeTag(block->GetGroup(),
                        static_cast<unsigned short>((block->GetElement() << 8) | (entry->GetElement() & 0xFF)));
    return 1;
}

int DICOMObject::ResolvePrivateByte(const RWCString& creator, unsigned short elementByte, unsigned short group,
                                    MAttributeTag& tag) const {
    const MAttributeTag* block = itsDictionary->FindPrivateAllocation(creator, group);
    if (!block)
        return 0;
    // Only the low byte counts, so 0x08 and 0x1008 name the same element.
    tag = MAttributeTag(group, static_cast<unsigned short>((block->GetElement() << 8) | (elementByte & 0xFF)));
    return 1;
}

// Points the object's single reader at the element. The next call redirects it, so the caller
// keeps the lock from here until the value has been read. Null when the element is absent.
VRAccess* DICOMObject::BindValueReader(unsigned short group, unsigned short element) const {
    VR* found = itsNode->Find(group, element);
    if (!found || !itsValueReader)
        return nullptr;
    *itsValueReader = found;
    return itsValueReader;
}

// Returns 0 both for a failed read and for a stored zero; the overload with a value parameter
// distinguishes them.
unsigned short DICOMObject::GetUINT16(unsigned short group, unsigned short element) const {
    unsigned short value = 0;
    return DICOMObject::GetUINT16(group, element, value) ? value : 0;
}

// ---- Sequences -----------------------------------------------------------------------------------------

int DICOMObject::AddSequenceItem(unsigned short group, unsigned short element, RWTPtrSlist<VR>& elements) {
    CriticalSectionWhileInScope hold(itsLock);
    VR* existing = itsNode->Find(group, element);
    // Another kind of element holds the tag. The list has not been touched yet and stays with the
    // caller.
    if (existing && !existing->GetAsSequenceVR())
        return 0;
    // Owns a newly made sequence until it is pushed; stays empty when an existing one is extended.
    std::unique_ptr<SequenceVR> made;
    SequenceVR* sequence = existing ? existing->GetAsSequenceVR() : nullptr;
    if (!sequence) {
        made.reset(new SequenceVR(group, element, TCEndian::itsNativeEndian, VR::itsDefaultMemoryAllocater));
        sequence = made.get();
    }
    std::unique_ptr<DICOMDataObject> item(new DICOMDataObject(GetEndian()));
    // The list's elements all belong to the item from here on; those after a null entry are not placed
    // and are deleted.
    bool placing = true;
    while (!elements.isEmpty()) {
        VR* next = elements.removeFirst();
        if (!next)
            placing = false;
        else if (placing)
            item->Push(next);
        else
            delete next;
    }
    RWTPtrOrderedVector<DICOMDataObject>*& items = sequence->GetSequenceArray();
    if (!items)
        items = new RWTPtrOrderedVector<DICOMDataObject>(kItemRoom);
    items->append(item.release());
    // Only a new sequence is pushed. An existing one is already in the node, and inserting it
    // again would make Insert delete the very element being placed.
    if (made)
        DICOMObject::Push(made.release());
    return 1;
}

// Adds an item holding the referenced SOP class UID (0008,1150) and instance UID (0008,1155),
// unless the sequence already has an item with the same pair. Does nothing when the tag holds an
// element that is not a sequence.
void DICOMObject::AddReferenceSequence(unsigned short group, unsigned short element, const RWCString& sopClassUID,
                                       const RWCString& sopInstanceUID) {
    CriticalSectionWhileInScope hold(itsLock);
    VR* existing = itsNode->Find(group, element);
    if (existing && !existing->GetAsSequenceVR())
        return;
    std::unique_ptr<SequenceVR> made;
    SequenceVR* sequence = existing ? existing->GetAsSequenceVR() : nullptr;
    if (!sequence) {
        made.reset(new SequenceVR(group, element, TCEndian::itsNativeEndian, VR::itsDefaultMemoryAllocater));
        sequence = made.get();
    }
    RWTPtrOrderedVector<DICOMDataObject>*& items = sequence->GetSequenceArray();
    if (!items)
        items = new RWTPtrOrderedVector<DICOMDataObject>(kItemRoom);
    for (size_t i = 0; i < items->entries(); ++i) {
        const DICOMDataObject* item = (*items)(i);
        if (!item)
            continue;
        VR* classElement = item->GetVR(0x0008, 0x1150);
        VR* instanceElement = item->GetVR(0x0008, 0x1155);
        // Both UIDs have to match; an item lacking either one is not a duplicate.
        if (classElement && instanceElement && UID(*classElement) == sopClassUID &&
            UID(*instanceElement) == sopInstanceUID)
            return;
    }
    MVRFactory<VR> factory(GetEndian(), VR::itsDefaultMemoryAllocater, VR::itsDefaultMemoryAllocater, 1);
    std::unique_ptr<DICOMDataObject> item(new DICOMDataObject(GetEndian()));
    item->Push(factory.GetVR(0x0008, 0x1150, UID(sopClassUID)));
    item->Push(factory.GetVR(0x0008, 0x1155, UID(sopInstanceUID)));
    items->append(item.release());
    if (made)
        DICOMObject::Push(made.release());
}

// ---- Byte order, dictionary, iteration -----------------------------------------------------------------

TCEndian::EndianType DICOMObject::GetEndian() const {
    CriticalSectionWhileInScope hold(itsLock);
    return itsValueReader->GetEndian();
}

// Changes only how values are read from now on; the held elements are not converted.
void DICOMObject::SetEndian(TCEndian::EndianType endian) {
    CriticalSectionWhileInScope hold(itsLock);
    TCEndian::EndianType wanted = endian == TCEndian::LittleEndian ? TCEndian::LittleEndian : TCEndian::BigEndian;
    if (itsValueReader->GetEndian() == wanted)
        return;
    // Made before the old reader is deleted, so a failed allocation leaves the object with a
    // working one.
    VRAccess* reader = NewValueReader(wanted);
    delete itsValueReader;
    itsValueReader = reader;
}

// The reference stays valid only until the dictionary is replaced or the object is destroyed; the
// lock is released on return.
InstanceSpecificDataDictionary& DICOMObject::GetDataDictionary() {
    CriticalSectionWhileInScope hold(itsLock);
    return *itsDictionary;
}

const InstanceSpecificDataDictionary& DICOMObject::GetDataDictionary() const {
    CriticalSectionWhileInScope hold(itsLock);
    return *itsDictionary;
}

// The three overloads differ in ownership: a pointer is adopted, a const reference is copied, and
// a non-const reference is borrowed. Passing a pointer to a dictionary that is currently borrowed
// turns it into an owned one.
void DICOMObject::SetDataDictionary(InstanceSpecificDataDictionary* dictionary) {
    if (!dictionary)
        return;
    CriticalSectionWhileInScope hold(itsLock);
    if (dictionary != itsDictionary && itsOwnsDictionary)
        delete itsDictionary;
    itsDictionary = dictionary;
    itsOwnsDictionary = 1;
}

void DICOMObject::SetDataDictionary(const InstanceSpecificDataDictionary& dictionary) {
    CriticalSectionWhileInScope hold(itsLock);
    // Copied before the old one is deleted, because the argument may be the object's own
    // dictionary.
    InstanceSpecificDataDictionary* copy = new InstanceSpecificDataDictionary(dictionary);
    if (itsOwnsDictionary)
        delete itsDictionary;
    itsDictionary = copy;
    itsOwnsDictionary = 1;
}

// The caller keeps ownership, and the dictionary has to outlive its use here. A plain non-const
// variable selects this overload, not the copying one.
void DICOMObject::SetDataDictionary(InstanceSpecificDataDictionary& dictionary) {
    CriticalSectionWhileInScope hold(itsLock);
    // Lending back the current dictionary only gives up ownership; deleting it here would destroy
    // the argument.
    if (&dictionary == itsDictionary) {
        itsOwnsDictionary = 0;
        return;
    }
    if (itsOwnsDictionary)
        delete itsDictionary;
    itsDictionary = &dictionary;
    itsOwnsDictionary = 0;
}

// One iterator per object, made on first use and owned by the object. A later call returns the
// same one with the new encoding type, so two callers share its position.
DICOMObjectIterator& DICOMObject::GetIterator(GroupLengthEncodingType type) {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsIterator)
        itsIterator = new DICOMObjectIterator(*this, type);
    else
        itsIterator->SetGroupLengthEncoding(type);
    return *itsIterator;
}

unsigned DICOMObject::GetGroupLength(unsigned short group, GroupLengthEncodingType type) const {
    CriticalSectionWhileInScope hold(itsLock);
    return itsNode->GetGroupLength(group, type);
}

unsigned DICOMObject::GetEncodedLength(GroupLengthEncodingType type) const {
    CriticalSectionWhileInScope hold(itsLock);
    // -1 selects all groups instead of a single one.
    return itsNode->GetGroupLength(-1, type);
}

// ---- Comparison ----------------------------------------------------------------------------------------

int DICOMObject::ValueEquals(const DICOMObject& other) const {
    if (this == &other)
        return 1;
    // Both sections in one fixed order, so that two threads comparing the same objects the other way round
    // cannot hold one each and wait for the other.
    const DICOMObject* first = std::less<const DICOMObject*>()(this, &other) ? this : &other;
    const DICOMObject* second = first == this ? &other : this;
    CriticalSectionWhileInScope holdFirst(first->itsLock);
    CriticalSectionWhileInScope holdSecond(second->itsLock);
    // Separate iterators leave the one handed out by GetIterator, and its encoding type, alone.
    // Both use the same encoding type, so group lengths do not make equal objects differ.
    DICOMObjectIterator mine(*this, ExplicitGroups0To2);
    DICOMObjectIterator theirs(other, ExplicitGroups0To2);
    const VR* a = mine.First();
    const VR* b = theirs.First();
    while (a && b) {
        // The walks run in step, so the first difference in tag or value decides.
        if (a->GetTag() != b->GetTag() || !a->ValueEquals(*b))
            return 0;
        a = mine.Next();
        b = theirs.Next();
    }
    // Both have to end together: three elements against the same three plus a fourth are not
    // equal.
    return !a && !b ? 1 : 0;
}

// ---- Scratchpad ----------------------------------------------------------------------------------------

void DICOMObject::PutScratchpadValue(const RWCString& key, const RWCString& value) {
    CriticalSectionWhileInScope hold(itsLock);
    RWCString* held = nullptr;
    // An existing entry is overwritten in place, so its key stays the one the table already owns.
    if (itsScratchpad.findKeyAndValue(&key, held)) {
        *held = value;
        return;
    }
    std::unique_ptr<RWCString> newKey(new RWCString(key));
    std::unique_ptr<RWCString> newValue(new RWCString(value));
    // The table stores the pointers and owns both strings once the insertion succeeds; otherwise
    // the unique_ptrs delete them.
    if (itsScratchpad.insertKeyAndValue(newKey.get(), newValue.get())) {
        newKey.release();
        newValue.release();
    }
}

int DICOMObject::GetScratchpadValue(const RWCString& key, RWCString& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    RWCString* held = nullptr;
    // The caller's value is left unchanged when the key is missing.
    if (!itsScratchpad.findKeyAndValue(&key, held))
        return 0;
    value = *held;
    return 1;
}

int DICOMObject::RemoveScratchpadValue(const RWCString& key) {
    CriticalSectionWhileInScope hold(itsLock);
    RWCString* held = nullptr;
    // Returns the table's own key object, a different one from the argument, and hands back the
    // value through held. Both were allocated by PutScratchpadValue and have to be deleted here.
    RWCString* heldKey = itsScratchpad.removeKeyAndValue(&key, held);
    if (!heldKey)
        return 0;
    delete heldKey;
    delete held;
    return 1;
}

// Deletes the keys and values as well as the entries; a plain clear would only drop the pointers.
void DICOMObject::ClearScratchpad() { itsScratchpad.clearAndDestroy(); }
