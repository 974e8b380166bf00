/*
 * Keeps a node's elements in a vector sorted by tag and lets the node read its ancestors' elements
 * as if they were its own. Lookups go from the node upwards, so the nearest element with a tag
 * hides those above it. Walks and length sums merge the sorted vectors of the whole chain under a
 * ChainLock. A node leaves its parent either with copies of what it inherited, through
 * AdoptInherited, or without them, through Detach. Locks are taken from child to parent and must
 * be re-entrant, since methods call each other while holding them.
 */
#include "tagcore/datamodel/DICOMNode.h"

#include <algorithm>
#include <new>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {

// Holds the locks of a node and of every ancestor, taken from the node towards the top. Chains are
// short (an object, its series, study and cluster), so they are kept without a heap allocation.
class ChainLock {
public:
    // Each node is locked before its parent pointer is read, so the link cannot change under the
    // walk. Taking locks in the same upward direction everywhere keeps two threads from waiting
    // for each other.
    explicit ChainLock(const DICOMNode* node) {
        for (const DICOMNode* n = node; n; n = n->GetParent()) {
            n->Lock();
            if (itsCount < kInline)
                itsInline[itsCount] = n;
            else
                itsMore.push_back(n);
            ++itsCount;
        }
    }
    ~ChainLock() {
        for (size_t i = itsCount; i > 0; --i)
            (*this)[i - 1]->Unlock();
    }
    ChainLock(const ChainLock&) = delete;
    ChainLock& operator=(const ChainLock&) = delete;
    size_t Size() const { return itsCount; }
    const DICOMNode* operator[](size_t i) const { return i < kInline ? itsInline[i] : itsMore[i - kInline]; }

private:
    static constexpr size_t kInline = 8;
    const DICOMNode* itsInline[kInline] = {};
    std::vector<const DICOMNode*> itsMore;
    size_t itsCount = 0;
};

// Packs the two letters with the first in the high byte: 'O', 'B' gives 0x4F42. The casts keep a
// negative char from spreading its sign bits.
unsigned short TypeCode(char a, char b) {
    return static_cast<unsigned short>((static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b));
}

// Value representations written with two reserved bytes and a 32-bit length in explicit VR.
bool HasLongExplicitHeader(unsigned short code) {
    static const unsigned short kLong[] = {
        TypeCode('O', 'B'), TypeCode('O', 'F'), TypeCode('O', 'W'), TypeCode('U', 'N'), TypeCode('U', 'T'),
        TypeCode('O', 'D'), TypeCode('O', 'L'), TypeCode('O', 'V'), TypeCode('S', 'V'), TypeCode('U', 'C'),
        TypeCode('U', 'R'), TypeCode('U', 'V')};
    for (unsigned short c : kLong)
        if (c == code)
            return true;
    return false;
}

} // namespace

DICOMNode::DICOMNode()
    : itsCursor(nullptr), itsDetachable(1), itsMadeByCluster(0), itsKeyOrder(TCEndian::LittleEndian),
      itsParent(nullptr), itsChildren(nullptr), itsLock(2000) {}

DICOMNode::~DICOMNode() {
    // Nodes that still inherit from this one take their inherited elements before it goes.
    std::vector<DICOMNode*> children;
    {
        CriticalSectionWhileInScope hold(itsLock);
        if (itsChildren)
            children = *itsChildren;
    }
    for (DICOMNode* child : children)
        child->AdoptInherited();

    CriticalSectionWhileInScope hold(itsLock);
    for (VR* element : itsElements)
        delete element;
    itsElements.clear();
    delete itsCursor;
    itsCursor = nullptr;
    // A node that goes away never stays in its parent's list of children.
    if (itsParent)
        Detach();
    delete itsChildren;
    itsChildren = nullptr;
}

// Gives the position of the tag or, when absent, the place where it belongs. With tags 10, 20 and
// 30, a search for 20 gives 1 and found, one for 25 gives 2 and not found. The caller must hold
// the lock.
size_t DICOMNode::Search(unsigned tag, bool& found) const {
    found = false;
    size_t count = itsElements.size();
    // Elements often arrive in ascending order; a tag beyond the last one needs no search.
    if (count == 0 || itsElements[count - 1]->GetTag() < tag)
        return count;
    size_t low = 0, high = count;
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        unsigned t = itsElements[mid]->GetTag();
        if (t < tag)
            low = mid + 1;
        else
            high = mid;
    }
    found = low < count && itsElements[low]->GetTag() == tag;
    return low;
}

// Takes the element over in every case: it is stored, replacing and freeing one with the same tag,
// or deleted when memory runs out. After a result of 0 the caller must not use it again.
int DICOMNode::Insert(VR* element) {
    if (!element)
        return 0;
    CriticalSectionWhileInScope hold(itsLock);
    bool found = false;
    size_t index = Search(element->GetTag(), found);
    if (found) {
        VR* old = itsElements[index];
        itsElements[index] = element;
        // Inserting the very element already stored must not free it.
        if (old != element)
            delete old;
        return 1;
    }
    try {
        // Grows by half, but by at least 50 places: from 0 to 50, from 100 to 150, from 200 to
        // 300.
        if (itsElements.size() == itsElements.capacity())
            itsElements.reserve(itsElements.size() + std::max<size_t>(50, itsElements.size() / 2));
        itsElements.insert(itsElements.begin() + static_cast<std::ptrdiff_t>(index), element);
    } catch (const std::bad_alloc&) {
        delete element;
        return 0;
    }
    return 1;
}

VR* DICOMNode::Find(unsigned tag) const {
    CriticalSectionWhileInScope hold(itsLock);
    bool found = false;
    size_t index = Search(tag, found);
    if (found)
        return itsElements[index];
    return itsParent ? itsParent->Find(tag) : nullptr;
}

VR* DICOMNode::Find(unsigned short group, unsigned short element) const {
    // The group fills the upper 16 bits, so 0008,0016 becomes 0x00080016 and tags sort by group
    // first.
    return Find((static_cast<unsigned>(group) << 16) | element);
}

// Hands the element to the caller, who then owns it. For an inherited element a detachable node
// first copies everything it inherits and leaves its parent, so its siblings keep theirs. A node
// that is not detachable removes it from the ancestor, and with it for all nodes that share it.
VR* DICOMNode::Remove(unsigned tag) {
    CriticalSectionWhileInScope hold(itsLock);
    bool found = false;
    size_t index = Search(tag, found);
    if (!found) {
        if (!itsParent || !itsParent->Find(tag))
            return nullptr;
        if (!itsDetachable)
            return itsParent->Remove(tag);
        TakeInherited();
        // The adopted copies have shifted the positions, so the earlier index no longer holds.
        index = Search(tag, found);
        if (!found)
            return nullptr;
    }
    VR* element = itsElements[index];
    itsElements.erase(itsElements.begin() + static_cast<std::ptrdiff_t>(index));
    return element;
}

int DICOMNode::RemoveGroup(unsigned short group) {
    CriticalSectionWhileInScope hold(itsLock);
    // Leaving the parent first makes the inherited elements of the group the node's own, so they
    // can go without affecting siblings. This happens even when the group turns out to be empty.
    if (itsDetachable && itsParent)
        TakeInherited();
    int any = 0;
    auto keep = std::remove_if(itsElements.begin(), itsElements.end(), [&](VR* element) {
        if (element->GetGroup() != group)
            return false;
        // The predicate frees the element while remove_if closes the gaps; the stale pointers left
        // at the end are cut off by the erase below.
        delete element;
        any = 1;
        return true;
    });
    itsElements.erase(keep, itsElements.end());
    return any;
}

void DICOMNode::Clear() {
    CriticalSectionWhileInScope hold(itsLock);
    for (VR* element : itsElements)
        delete element;
    itsElements.clear();
    delete itsCursor;
    itsCursor = nullptr;
    // No copies are taken here, unlike in TakeInherited: clearing also ends the view of the
    // inherited elements.
    if (itsDetachable && itsParent)
        Detach();
}

unsigned DICOMNode::Entries() const {
    CriticalSectionWhileInScope hold(itsLock);
    unsigned count = static_cast<unsigned>(itsElements.size());
    // Adds up the levels without comparing tags, so a tag held by both the node and an ancestor
    // counts twice.
    if (itsParent)
        count += itsParent->Entries();
    return count;
}

VR* DICOMNode::First() {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsCursor)
        itsCursor = new std::vector<size_t>();
    // An empty cursor makes Next start at position 0 on every level.
    itsCursor->clear();
    return Next();
}

// Merges the chain's sorted vectors with one position per level. Own tags 10 and 30 with a
// parent's 20 come out as 10, 20, 30 and then null. The cursor belongs to the node, so two walks
// over it at once disturb each other, and inserting or removing elements during a walk shifts the
// positions.
VR* DICOMNode::Next() {
    ChainLock chain(this);
    if (!itsCursor)
        itsCursor = new std::vector<size_t>();
    std::vector<size_t>& cursor = *itsCursor;
    if (cursor.size() < chain.Size())
        cursor.resize(chain.Size(), 0);
    VR* best = nullptr;
    size_t from = 0;
    for (size_t i = 0; i < chain.Size(); ++i) {
        const std::vector<VR*>& elements = chain[i]->itsElements;
        if (cursor[i] >= elements.size())
            continue;
        VR* candidate = elements[cursor[i]];
        // The strict comparison lets the nearer node win a tie; the farther element with that tag
        // follows on the next call.
        if (!best || candidate->GetTag() < best->GetTag()) {
            best = candidate;
            from = i;
        }
    }
    if (best)
        ++cursor[from];
    return best;
}

VR* DICOMNode::Lowest() const {
    ChainLock chain(this);
    VR* best = nullptr;
    for (size_t n = 0; n < chain.Size(); ++n) {
        const DICOMNode* node = chain[n];
        if (node->itsElements.empty())
            continue;
        // Each vector is sorted, so its first element is its lowest.
        VR* candidate = node->itsElements.front();
        if (!best || candidate->GetTag() < best->GetTag())
            best = candidate;
    }
    return best;
}

unsigned DICOMNode::GetEncodedLength(const VR* element, int implicit) {
    if (!element)
        return 0;
    if (const SequenceVR* sequence = element->GetAsSequenceVR()) {
        // Sequences and items are counted with closing delimiters: an explicit sequence with one
        // item of 24 bytes takes 12 + 8 + 16 + 24 = 60.
        unsigned long long total = (implicit ? 8u : 12u) + 8u;
        const RWTPtrOrderedVector<DICOMDataObject>* items = sequence->GetSequenceArray();
        if (items) {
            GroupLengthEncodingType itemType = implicit ? ImplicitGroups0To2 : ExplicitGroups0To2;
            for (size_t i = 0; i < items->entries(); ++i) {
                total += 16u;
                const DICOMDataObject* item = (*items)[i];
                if (item)
                    total += item->GetEncodedLength(itemType);
            }
        }
        return static_cast<unsigned>(total);
    }
    unsigned long long header = (!implicit && HasLongExplicitHeader(element->GetTypeCode())) ? 12u : 8u;
    unsigned long long total = header + element->GetLength();
    // Values are padded to an even length: 5 bytes behind an 8-byte header make 13, counted as 14.
    total += total & 1u;
    return static_cast<unsigned>(total);
}

// A group of 0 or more sums only that group; a negative one sums everything and adds 12 bytes for
// each group that gets a group length element. With implicit elements of 12 bytes in group 0008
// and 14 in 0010, all-groups gives 50 and groups-0-to-2 gives 26. The local cursor leaves a
// running First/Next walk alone.
unsigned DICOMNode::GetGroupLength(int group, GroupLengthEncodingType type) const {
    ChainLock chain(this);
    std::vector<size_t> cursor(chain.Size(), 0);
    int implicit = (type == ImplicitAllGroups || type == ImplicitGroups0To2) ? 1 : 0;
    bool everyGroup = type == ImplicitAllGroups || type == ExplicitAllGroups;
    unsigned long long total = 0;
    long lastGroup = -1;
    for (;;) {
        const VR* best = nullptr;
        size_t from = 0;
        for (size_t i = 0; i < chain.Size(); ++i) {
            const std::vector<VR*>& elements = chain[i]->itsElements;
            if (cursor[i] >= elements.size())
                continue;
            const VR* candidate = elements[cursor[i]];
            if (!best || candidate->GetTag() < best->GetTag()) {
                best = candidate;
                from = i;
            }
        }
        if (!best)
            break;
        ++cursor[from];
        long g = best->GetGroup();
        if (group >= 0) {
            if (g < group)
                continue;
            // Groups come in ascending order, so nothing further on can belong to the wanted one.
            if (g > group)
                break;
        } else if (g != lastGroup) {
            lastGroup = g;
            if (everyGroup || g <= 2)
                total += 12u;
        }
        total += GetEncodedLength(best, implicit);
    }
    return static_cast<unsigned>(total);
}

void DICOMNode::ListGroupsInRange(RWTValOrderedVector<RWInteger>& groups, unsigned short low, unsigned short high,
                                  bool evenOnly) const {
    groups.clear();
    std::vector<unsigned short> found;
    {
        ChainLock chain(this);
        for (size_t n = 0; n < chain.Size(); ++n)
            for (const VR* element : chain[n]->itsElements) {
                unsigned short g = element->GetGroup();
                if (g < low || g > high || (evenOnly && (g & 1u)))
                    continue;
                found.push_back(g);
            }
    }
    // Groups repeat within a node and across the chain; sorting puts equal ones side by side, as
    // unique needs.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (unsigned short g : found)
        groups.append(RWInteger(g));
}

// Returns lent pointers that stay valid only while the nodes of the chain keep those elements.
void DICOMNode::CollectVisible(std::vector<const VR*>& out) const {
    ChainLock chain(this);
    std::vector<size_t> cursor(chain.Size(), 0);
    const VR* previous = nullptr;
    for (;;) {
        const VR* best = nullptr;
        size_t from = 0;
        for (size_t i = 0; i < chain.Size(); ++i) {
            const std::vector<VR*>& elements = chain[i]->itsElements;
            if (cursor[i] >= elements.size())
                continue;
            const VR* candidate = elements[cursor[i]];
            if (!best || candidate->GetTag() < best->GetTag()) {
                best = candidate;
                from = i;
            }
        }
        if (!best)
            break;
        ++cursor[from];
        // An element hidden by a nearer one with the same tag is not part of the view.
        if (previous && previous->GetTag() == best->GetTag())
            continue;
        out.push_back(best);
        previous = best;
    }
}

void DICOMNode::CopyInto(DICOMNode& other) const {
    if (&other == this)
        return;
    std::vector<const VR*> visible;
    CollectVisible(visible);
    // All copies are made before the first insert, so a failing Copy leaves the target as it was.
    // Elements of the target with the same tags are then replaced.
    std::vector<VR*> copies;
    copies.reserve(visible.size());
    try {
        for (const VR* element : visible)
            copies.push_back(element->Copy());
    } catch (...) {
        for (VR* copy : copies)
            delete copy;
        throw;
    }
    for (VR* copy : copies)
        other.Insert(copy);
}

void DICOMNode::Detach() {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsParent)
        return;
    itsParent->DropChild(this);
    itsParent = nullptr;
}

int DICOMNode::TakeInherited() {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsDetachable)
        return 0;
    if (itsParent)
        AdoptInherited();
    return 1;
}

// Does not look at itsDetachable, so a parent being destroyed can release children that
// TakeInherited would refuse.
void DICOMNode::AdoptInherited() {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsParent)
        return;
    std::vector<const VR*> inherited;
    itsParent->CollectVisible(inherited);
    std::vector<VR*> copies;
    copies.reserve(inherited.size());
    try {
        for (const VR* element : inherited) {
            bool found = false;
            Search(element->GetTag(), found);
            // The node's own element hides the inherited one and stays.
            if (!found)
                copies.push_back(element->Copy());
        }
    } catch (...) {
        for (VR* copy : copies)
            delete copy;
        throw;
    }
    // The node detaches only after the copies are in; if copying throws, it is still attached and
    // unchanged.
    for (VR* copy : copies)
        Insert(copy);
    Detach();
}

// The list does not own the children. An earlier parent's list is not touched here, so a child has
// to be detached from it first.
void DICOMNode::AddChild(DICOMNode* child) {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsChildren) {
        itsChildren = new std::vector<DICOMNode*>();
        itsChildren->reserve(64);
    }
    itsChildren->push_back(child);
    child->itsParent = this;
}

// Removes only the list entry; Detach clears the child's own parent pointer. A child not in the
// list is ignored.
void DICOMNode::DropChild(DICOMNode* child) {
    CriticalSectionWhileInScope hold(itsLock);
    if (!itsChildren)
        return;
    auto it = std::find(itsChildren->begin(), itsChildren->end(), child);
    if (it != itsChildren->end())
        itsChildren->erase(it);
}

unsigned DICOMNode::GetChildCount() const {
    CriticalSectionWhileInScope hold(itsLock);
    return itsChildren ? static_cast<unsigned>(itsChildren->size()) : 0u;
}
