#pragma once

#include <vector>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/GroupLengthEncodingType.h"
#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class VR;

// The elements of one DICOM object, sorted by tag, each tag at most once, owned by the node. A node
// may have a parent whose elements it shows as its own (after its own): the visible elements of a
// node are its own and, recursively, its parent's. Every operation holds the node's lock; operations
// that follow the parent chain take the parent's lock while holding the child's.
class TAGCORE_API DICOMNode {
public:
    DICOMNode();
    virtual ~DICOMNode();
    DICOMNode(const DICOMNode&) = delete;
    DICOMNode& operator=(const DICOMNode&) = delete;

    // Takes the element and places it by tag; an own element with the same tag is deleted.
    // 0 (and the element deleted) when there is no room.
    int Insert(VR* element);
    // The first visible element with the tag, own elements first; borrowed; null when none.
    VR* Find(unsigned tag) const;
    VR* Find(unsigned short group, unsigned short element) const;
    // Takes an element out and hands it to the caller. An element only an ancestor holds is first
    // taken over (a detachable node copies its inherited elements and leaves its parent).
    VR* Remove(unsigned tag);
    // Deletes all own elements of the group (after taking the inherited ones); 1 when any were deleted.
    int RemoveGroup(unsigned short group);
    // Deletes all own elements; a detachable node leaves its parent.
    void Clear();
    // The number of visible elements.
    unsigned Entries() const;
    // Iteration over the visible elements in ascending tag order with the node's own cursor.
    VR* First();
    VR* Next();
    // The visible element with the lowest tag; the cursor does not move.
    VR* Lowest() const;

    // The bytes the element takes when encoded, header included.
    static unsigned GetEncodedLength(const VR* element, int implicit);
    // The encoded length of one group (group 0..0xFFFF) or of all visible elements (-1), counting the
    // group-length elements the encoding type produces.
    unsigned GetGroupLength(int group, GroupLengthEncodingType type) const;
    // The distinct groups of the visible elements from low to high, ascending; odd ones left out
    // when evenOnly is set.
    void ListGroupsInRange(RWTValOrderedVector<RWInteger>& groups, unsigned short low, unsigned short high,
                           bool evenOnly) const;
    // Inserts a copy of every visible element into the other node.
    void CopyInto(DICOMNode& other) const;
    // Leaves the parent.
    void Detach();
    // A detachable node with a parent takes copies of its inherited elements and leaves the parent;
    // its own elements are kept. 1 for a detachable node, 0 otherwise.
    int TakeInherited();

    const RWCString& GetKey() const { return itsKey; }
    int IsDetachable() const { return itsDetachable; }
    DICOMNode* GetParent() const { return itsParent; }
    unsigned GetChildCount() const;

    void Lock() const { itsLock.Enter(); }
    void Unlock() const { itsLock.Leave(); }

protected:
    friend class DICOMCluster;

    // Index of the tag in the own array, and whether it is there.
    size_t Search(unsigned tag, bool& found) const;
    void AddChild(DICOMNode* child);
    void DropChild(DICOMNode* child);
    // Copies of the visible elements of the parent chain that this node does not hold itself,
    // then leaves the parent, whatever the detachable flag says.
    void AdoptInherited();
    // Fills out with the visible elements, nearest node first for equal tags, in ascending order.
    void CollectVisible(std::vector<const VR*>& out) const;

    std::vector<VR*> itsElements;
    std::vector<size_t>* itsCursor;
    RWCString itsKey;
    int itsDetachable;
    // Set on the study and series nodes a cluster makes; they belong to the cluster.
    int itsMadeByCluster;
    // On a cluster's node, the byte order of the data its elements came in; set when the node is made.
    TCEndian::EndianType itsKeyOrder;
    DICOMNode* itsParent;
    std::vector<DICOMNode*>* itsChildren;
    mutable CriticalSection itsLock;
};
