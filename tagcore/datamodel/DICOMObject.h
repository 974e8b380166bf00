#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "platform/rw/RWTPtrSlist.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/datamodel/GroupLengthEncodingType.h"
#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCluster;
class DICOMDataObject;
class DICOMNode;
class DICOMObjectIterator;
class InstanceSpecificDataDictionary;
class UID;
class VR;
class VRAccess;

// The abstract container of DICOM elements: a data set, a sequence item or a command set. It owns its
// elements, kept in tag order in one DICOMNode; it has one byte order (the class of its value reader), one
// per-object dictionary that types its elements and records its private creator blocks, a scratchpad of
// key and value strings that lives in memory only, and a re-entrant critical section that every operation
// takes (Lock/Unlock let a caller hold it across several calls).
//
// Ownership: Push and ReplaceVR take the element, also when they refuse it (Push with a creator and a
// keyword excepted, see there); GetVR lends it; Pop and RemoveVR hand it over; Push of an item and
// AddSequenceItem take items and elements over.
//
// The typed getters come in up to five addressing forms: T an MAttributeTag; G a group and an element
// number; K a keyword of the standard dictionary; N a private creator and a keyword of the creator's
// private dictionary; P a private creator, an element byte within the creator's block, and (last) the
// group. Each returns 1 with the value, or 0 (value untouched) when the element is missing or its value
// does not fit; values are read in the object's byte order and must have the exact length of their type.
class TAGCORE_API DICOMObject {
public:
    enum DICOMObjectType { CommandSet = 0, DataSet = 1 };

    explicit DICOMObject(TCEndian::EndianType endian = TCEndian::LittleEndian);
    // Same byte order, a copy of the dictionary, an empty scratchpad, and a copy of every element outside
    // group 0000.
    DICOMObject(const DICOMObject& other);
    DICOMObject& operator=(const DICOMObject&) = delete;
    virtual ~DICOMObject();

    virtual DICOMObjectType GetType() const = 0;

    void Lock() const;
    void Unlock() const;

    // ---- Elements --------------------------------------------------------------------------------

    // Places the element, taking it over; an element of the same tag is deleted. A group length
    // (gggg,0000) is deleted and gives 1; an undefined length is stored as 0; a private creator element
    // is registered in the dictionary. A stream-buffered element is read into memory first; when that
    // fails the element is deleted and the result is 0. 1 when placed, 0 when refused (element deleted).
    virtual int Push(VR* element);
    // Appends the item to the element placed last when that is a sequence (1); otherwise deletes the item (0).
    virtual int Push(DICOMDataObject* item);
    // A private element of the creator's block: the element's low 8 bits name the element within the block;
    // its group must be the group of the creator's private dictionary. A block (and its creator element)
    // is allocated when the object has none. Refused (0): the element is deleted.
    int Push(const RWCString& creator, VR* element);
    // A private element named by the creator's private dictionary. 0 with the element left to the caller
    // for a null element, an empty creator or an empty keyword; 0 with the element deleted otherwise.
    int Push(const RWCString& creator, const RWCString& keyword, VR* element);
    int ReplaceVR(VR* element) { return Push(element); }
    int ReplaceVR(const RWCString& creator, VR* element) { return Push(creator, element); }

    // As Push(VR*), but a failure to read a stream-buffered element passes to the caller as its
    // exception (the element is deleted first); a read that yields no element throws StreamIOException
    // (end of file). The readers of files and streams push with it, so that a truncated source fails
    // instead of loading without the data.
    int PushReading(VR* element);

    // How a stream-buffered element's value is read into a new in-memory element that the caller owns:
    // throwing when the read fails, null when there is nothing to place. The element readers that make
    // stream-buffered elements set it once at load; without one, Push refuses such elements.
    using StreamBufferedResolver = VR* (*)(VR& element);
    static void SetStreamBufferedResolver(StreamBufferedResolver resolver);
    static StreamBufferedResolver GetStreamBufferedResolver() { return itsStreamBufferedResolver; }

    // The element with the tag, or null; lent: it stays the object's.
    VR* GetVR(unsigned short group, unsigned short element) const;
    VR* GetVR(const MAttributeTag& tag) const;
    VR* GetVR(const RWCString& creator, const RWCString& keyword) const;
    VR* GetVR(const RWCString& creator, unsigned short elementByte, unsigned short group) const;

    // Take the element out and hand it to the caller; null when absent.
    virtual VR* RemoveVR(const RWCString& creator, const RWCString& keyword);
    virtual VR* RemoveVR(const RWCString& creator, unsigned short elementByte, unsigned short group);
    virtual VR* RemoveVR(unsigned short group, unsigned short element);
    virtual VR* RemoveVR(const MAttributeTag& tag);
    // Removes and deletes the element of every listed tag present.
    virtual void RemoveVRList(const RWTValOrderedVector<MAttributeTag>& tags);
    // Deletes every element of the group; 1 when any were deleted.
    virtual int RemoveGroup(unsigned short group);
    // The element with the lowest tag, handed to the caller; null when empty.
    virtual VR* Pop();
    virtual unsigned Entries() const;
    int IsEmpty() const;
    // The distinct groups from low to high, ascending; odd groups left out when evenOnly is set.
    virtual void ListGroupsInRange(RWTValOrderedVector<RWInteger>& groups, unsigned short low, unsigned short high,
                                   bool evenOnly) const;
    // 1 when the dictionary has a block of the creator in the group and the object holds its creator element.
    virtual int HasPrivateBlock(const RWCString& creator, unsigned short group) const;
    // Empties the object: elements, last pushed element, iterator, the private creator registrations of an
    // owned dictionary and the scratchpad. Byte order and dictionary stay. 1.
    virtual int Reset();

    // ---- Presence tests --------------------------------------------------------------------------

    virtual int HasAttribute(const MAttributeTag& tag) const;
    virtual int HasAttribute(const RWCString& creator, const RWCString& keyword) const;
    virtual int HasAttribute(const RWCString& creator, unsigned short elementByte, unsigned short group) const;
    virtual int HasAttribute(unsigned short group, unsigned short element) const;
    // Present and not empty.
    virtual int HasNonNullAttribute(const MAttributeTag& tag) const;
    virtual int HasNonNullAttribute(const RWCString& creator, const RWCString& keyword) const;
    virtual int HasNonNullAttribute(const RWCString& creator, unsigned short elementByte, unsigned short group) const;
    virtual int HasNonNullAttribute(unsigned short group, unsigned short element) const;

    // ---- Typed getters ---------------------------------------------------------------------------

    // The value of an element of exactly 2 bytes, read in the object's byte order as every typed getter
    // reads it (GetUINT16 with an out value); 0 when there is none.
    unsigned short GetUINT16(unsigned short group, unsigned short element) const;

    // GetINT16
    virtual int GetINT16(const MAttributeTag& tag, short& value) const;
    virtual int GetINT16(const RWCString& creator, const RWCString& keyword, short& value) const;
    virtual int GetINT16(const RWCString& creator, unsigned short elementByte, short& value, unsigned short group) const;
    virtual int GetINT16(const RWCString& keyword, short& value) const;
    virtual int GetINT16(unsigned short group, unsigned short element, short& value) const;
    // GetUINT16
    virtual int GetUINT16(const MAttributeTag& tag, unsigned short& value) const;
    virtual int GetUINT16(const RWCString& creator, const RWCString& keyword, unsigned short& value) const;
    virtual int GetUINT16(const RWCString& creator, unsigned short elementByte, unsigned short& value, unsigned short group) const;
    virtual int GetUINT16(const RWCString& keyword, unsigned short& value) const;
    virtual int GetUINT16(unsigned short group, unsigned short element, unsigned short& value) const;
    // GetINT32
    virtual int GetINT32(const MAttributeTag& tag, int& value) const;
    virtual int GetINT32(const RWCString& creator, const RWCString& keyword, int& value) const;
    virtual int GetINT32(const RWCString& creator, unsigned short elementByte, int& value, unsigned short group) const;
    virtual int GetINT32(const RWCString& keyword, int& value) const;
    virtual int GetINT32(unsigned short group, unsigned short element, int& value) const;
    // GetUINT32
    virtual int GetUINT32(const MAttributeTag& tag, unsigned int& value) const;
    virtual int GetUINT32(const RWCString& creator, const RWCString& keyword, unsigned int& value) const;
    virtual int GetUINT32(const RWCString& creator, unsigned short elementByte, unsigned int& value, unsigned short group) const;
    virtual int GetUINT32(const RWCString& keyword, unsigned int& value) const;
    virtual int GetUINT32(unsigned short group, unsigned short element, unsigned int& value) const;
    // GetINT64
    virtual int GetINT64(const MAttributeTag& tag, std::int64_t& value) const;
    virtual int GetINT64(const RWCString& creator, const RWCString& keyword, std::int64_t& value) const;
    virtual int GetINT64(const RWCString& creator, unsigned short elementByte, std::int64_t& value, unsigned short group) const;
    virtual int GetINT64(unsigned short group, unsigned short element, std::int64_t& value) const;
    // GetUINT64
    virtual int GetUINT64(const MAttributeTag& tag, std::uint64_t& value) const;
    virtual int GetUINT64(const RWCString& creator, const RWCString& keyword, std::uint64_t& value) const;
    virtual int GetUINT64(const RWCString& creator, unsigned short elementByte, std::uint64_t& value, unsigned short group) const;
    virtual int GetUINT64(unsigned short group, unsigned short element, std::uint64_t& value) const;
    // GetFLOAT
    virtual int GetFLOAT(const MAttributeTag& tag, float& value) const;
    virtual int GetFLOAT(const RWCString& creator, const RWCString& keyword, float& value) const;
    virtual int GetFLOAT(const RWCString& creator, unsigned short elementByte, float& value, unsigned short group) const;
    virtual int GetFLOAT(const RWCString& keyword, float& value) const;
    virtual int GetFLOAT(unsigned short group, unsigned short element, float& value) const;
    // GetDOUBLE
    virtual int GetDOUBLE(const MAttributeTag& tag, double& value) const;
    virtual int GetDOUBLE(const RWCString& creator, const RWCString& keyword, double& value) const;
    virtual int GetDOUBLE(const RWCString& creator, unsigned short elementByte, double& value, unsigned short group) const;
    virtual int GetDOUBLE(const RWCString& keyword, double& value) const;
    virtual int GetDOUBLE(unsigned short group, unsigned short element, double& value) const;
    // GetString
    virtual int GetString(const MAttributeTag& tag, RWCString& value) const;
    virtual int GetString(const RWCString& creator, const RWCString& keyword, RWCString& value) const;
    virtual int GetString(const RWCString& creator, unsigned short elementByte, RWCString& value, unsigned short group) const;
    virtual int GetString(const RWCString& keyword, RWCString& value) const;
    virtual int GetString(unsigned short group, unsigned short element, RWCString& value) const;
    // GetString
    virtual int GetString(const MAttributeTag& tag, char* buffer, unsigned int size) const;
    virtual int GetString(const RWCString& creator, const RWCString& keyword, char* buffer, unsigned int size) const;
    virtual int GetString(const RWCString& creator, unsigned short elementByte, char* buffer, unsigned int size, unsigned short group) const;
    virtual int GetString(const RWCString& keyword, char* buffer, unsigned int size) const;
    virtual int GetString(unsigned short group, unsigned short element, char* buffer, unsigned int size) const;
    // GetStringCopy
    virtual int GetStringCopy(const MAttributeTag& tag, char*& value) const;
    virtual int GetStringCopy(const RWCString& creator, const RWCString& keyword, char*& value) const;
    virtual int GetStringCopy(const RWCString& creator, unsigned short elementByte, char*& value, unsigned short group) const;
    virtual int GetStringCopy(unsigned short group, unsigned short element, char*& value) const;
    // GetBytes
    virtual int GetBytes(const MAttributeTag& tag, unsigned char* buffer, unsigned int size) const;
    virtual int GetBytes(const RWCString& creator, const RWCString& keyword, unsigned char* buffer, unsigned int size) const;
    virtual int GetBytes(const RWCString& creator, unsigned short elementByte, unsigned char* buffer, unsigned int size, unsigned short group) const;
    virtual int GetBytes(unsigned short group, unsigned short element, unsigned char* buffer, unsigned int size) const;
    // GetBytesCopy
    virtual int GetBytesCopy(const MAttributeTag& tag, unsigned char*& value) const;
    virtual int GetBytesCopy(const RWCString& creator, const RWCString& keyword, unsigned char*& value) const;
    virtual int GetBytesCopy(const RWCString& creator, unsigned short elementByte, unsigned char*& value, unsigned short group) const;
    virtual int GetBytesCopy(unsigned short group, unsigned short element, unsigned char*& value) const;
    // GetWords
    virtual int GetWords(const MAttributeTag& tag, unsigned short* buffer, unsigned int size) const;
    virtual int GetWords(const RWCString& creator, const RWCString& keyword, unsigned short* buffer, unsigned int size) const;
    virtual int GetWords(const RWCString& creator, unsigned short elementByte, unsigned short* buffer, unsigned int size, unsigned short group) const;
    virtual int GetWords(unsigned short group, unsigned short element, unsigned short* buffer, unsigned int size) const;
    // GetWordsCopy
    virtual int GetWordsCopy(const MAttributeTag& tag, unsigned short*& value) const;
    virtual int GetWordsCopy(const RWCString& creator, const RWCString& keyword, unsigned short*& value) const;
    virtual int GetWordsCopy(const RWCString& creator, unsigned short elementByte, unsigned short*& value, unsigned short group) const;
    virtual int GetWordsCopy(unsigned short group, unsigned short element, unsigned short*& value) const;
    // GetAttributeList
    virtual int GetAttributeList(const MAttributeTag& tag, RWTValOrderedVector<MAttributeTag>& tags) const;
    virtual int GetAttributeList(const RWCString& creator, const RWCString& keyword, RWTValOrderedVector<MAttributeTag>& tags) const;
    virtual int GetAttributeList(const RWCString& creator, unsigned short elementByte, RWTValOrderedVector<MAttributeTag>& tags, unsigned short group) const;
    virtual int GetAttributeList(unsigned short group, unsigned short element, RWTValOrderedVector<MAttributeTag>& tags) const;

    // ---- Sequences -------------------------------------------------------------------------------

    // Makes an item of the listed elements (in list order, up to the first null entry) and appends it to
    // the sequence with the tag, made and placed when missing; the list is emptied and its elements belong
    // to the item. When the tag holds an element that is no sequence nothing changes (0) and the list stays
    // the caller's.
    int AddSequenceItem(unsigned short group, unsigned short element, RWTPtrSlist<VR>& elements);
    // Adds an item with (0008,1150) and (0008,1155) to the sequence with the tag, made when missing, unless
    // an item with the same two UIDs is there already. Nothing when the tag holds a non-sequence element.
    void AddReferenceSequence(unsigned short group, unsigned short element, const RWCString& sopClassUID,
                              const RWCString& sopInstanceUID);

    // ---- Byte order, dictionary, iteration, lengths ----------------------------------------------

    TCEndian::EndianType GetEndian() const;
    // Changes the byte order in which values are read from now on; no value is converted.
    void SetEndian(TCEndian::EndianType endian);

    InstanceSpecificDataDictionary& GetDataDictionary();
    const InstanceSpecificDataDictionary& GetDataDictionary() const;
    // Takes the dictionary over.
    void SetDataDictionary(InstanceSpecificDataDictionary* dictionary);
    // Uses a copy of the dictionary.
    void SetDataDictionary(const InstanceSpecificDataDictionary& dictionary);
    // Borrows the dictionary, which must outlive the object.
    void SetDataDictionary(InstanceSpecificDataDictionary& dictionary);

    // The object's one iterator, made at the first call and given the encoding at every call. The object owns
    // it and every caller shares it; it is gone after Reset.
    DICOMObjectIterator& GetIterator(GroupLengthEncodingType type = ExplicitGroups0To2);
    unsigned GetGroupLength(unsigned short group, GroupLengthEncodingType type) const;
    unsigned GetEncodedLength(GroupLengthEncodingType type) const;

    // The element storage (for clusters and the element readers).
    DICOMNode* GetNode() const { return itsNode; }

    // ---- Comparison ------------------------------------------------------------------------------

    // 1 when both objects hold the same tags with equal values, in tag order. Holds both objects' sections.
    int ValueEquals(const DICOMObject& other) const;
    // 1 only for the same object.
    int operator==(const DICOMObject& other) const { return this == &other; }

    // ---- Handles ---------------------------------------------------------------------------------

    // Hands the object's address out as a handle of the kinds (HandleRegistry): owned by the registry from now
    // on (deleted when it is freed through it and no call holds it), or, given a whole, a part of that handed-out
    // object (a sequence item: of the data set that holds its sequence), which a hold on the item keeps alive. It
    // leaves the registry when it is destroyed, whoever destroys it. False, nothing handed out, when the whole
    // given is no live handed-out object.
    bool HandOut(unsigned kinds, const void* whole = nullptr);

    // Lends another program the element that lookup finds in this handed-out object: lookup runs with the
    // object locked and answers the element or null, and the element is handed out (HandleRegistry, the kinds)
    // as a part of this object before the lock is left, so that no other thread replaces or removes it in
    // between. lent: the element, null when there is none. False, nothing lent, when this object is no live
    // handed-out object (freed by another thread while the caller held it).
    template <class Lookup>
    bool LendVR(unsigned kinds, Lookup&& lookup, VR*& lent) {
        CriticalSectionWhileInScope locked(itsLock);
        lent = lookup();
        return LendLocked(lent, kinds);
    }
    // The items of the sequence element that lookup finds, each lent the same way (in order; none when lookup
    // answers null or no sequence).
    template <class Lookup>
    bool LendItems(unsigned kinds, Lookup&& lookup, std::vector<DICOMDataObject*>& lent) {
        CriticalSectionWhileInScope locked(itsLock);
        return LendItemsLocked(lookup(), kinds, lent);
    }

    // ---- Scratchpad ------------------------------------------------------------------------------

    void PutScratchpadValue(const RWCString& key, const RWCString& value);
    int GetScratchpadValue(const RWCString& key, RWCString& value) const;
    int RemoveScratchpadValue(const RWCString& key);

    // ---- Files (DICOMObjectFiles.cpp) ------------------------------------------------------------

    // Replaces the contents with the data set of a Part 10 file (or of a bare data set file), read up to the
    // stop tag (0, 0: the whole file). knownTagsOnly drops private elements of creators the default
    // private catalog does not know; a cluster is given the object's node. 1 on success; 0 with the result
    // code and the system error set (and one error-log entry) on failure.
    int LoadFromFile(const RWCString& path, unsigned& fileSize, TCResultCode& result, int& systemError,
                     unsigned short stopGroup, unsigned short stopElement, int knownTagsOnly, DICOMCluster* cluster);
    // As above; a failure's own explanation (the message of what failed) goes to explanation, which is
    // emptied on success.
    int LoadFromFile(const RWCString& path, unsigned& fileSize, TCResultCode& result, int& systemError,
                     unsigned short stopGroup, unsigned short stopElement, int knownTagsOnly, DICOMCluster* cluster,
                     RWCString& explanation);
    int LoadFromFile(const RWCString& path, TCResultCode& result, int& systemError, unsigned short stopGroup = 0,
                     unsigned short stopElement = 0);
    int LoadFromFile(const char* path, unsigned short stopGroup = 0, unsigned short stopElement = 0);
    // Writes the object as a Part 10 file of the type (see DICOMFileType). The SOP class and instance UIDs
    // are the arguments, or the object's own when they are empty. The target is replaced only by a
    // complete file. 1 on success; 0 with the result code and system error set on a stream failure; other
    // exceptions pass to the caller.
    int SaveToFile(const char* path, DICOMFileType type, const RWCString& sourceAETitle, TCResultCode& result,
                   int& systemError, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                   const UID* transferSyntax);
    // The unsigned argument of the shorter forms is not used.
    int SaveToFile(const char* path, DICOMFileType type, const RWCString& sourceAETitle, TCResultCode& result,
                   int& systemError, unsigned unused, const UID* transferSyntax);
    int SaveToFile(const char* path, DICOMFileType type, TCResultCode& result, int& systemError, unsigned unused,
                   const UID* transferSyntax);
    int SaveToFile(const char* path, DICOMFileType type, const RWCString& sourceAETitle, unsigned unused,
                   const UID* transferSyntax);
    int SaveToFile(const char* path, DICOMFileType type, unsigned unused = 0, const UID* transferSyntax = nullptr);

protected:
    // Finds the element and binds the value reader to it; null when absent. Under the lock.
    VRAccess* BindValueReader(unsigned short group, unsigned short element) const;
    // The three ways from a name to a tag; 0 when the name leads nowhere. Under the lock.
    int ResolveKeyword(const RWCString& keyword, MAttributeTag& tag) const;
    int ResolvePrivateKeyword(const RWCString& creator, const RWCString& keyword, MAttributeTag& tag) const;
    int ResolvePrivateByte(const RWCString& creator, unsigned short elementByte, unsigned short group,
                           MAttributeTag& tag) const;
    // The element taken out of the node, the last pushed element forgotten when it is the one.
    VR* TakeOut(unsigned tag);

private:
    int PushElement(VR* element, bool passReadFailure);
    // Reads a stream-buffered element into a new in-memory element; throws when the read fails.
    static VR* ResolveStreamBuffered(VR& element);
    // Types the element for a private push: a known earlier type (other than UN) that the new one
    // contradicts is refused, unless the new one is UN (then the earlier one stays). 0 when refused.
    static int TypeForPrivatePush(VR& element, unsigned short earlierType);
    // A private data element whose block has no creator (an orphan, as read from a source) keeps its block
    // from being given to a creator later.
    void ReserveBlockOfOrphan(const VR& element);
    // The creator's block in the group, allocated with a new creator element when there is none; the
    // creator element's tag in block. 0 when no block can be had.
    int FindOrAllocateBlock(const RWCString& creator, unsigned short group, MAttributeTag& block);
    void ClearScratchpad();
    // The element (none when null), or each item of the sequence element, lent as a part of this object.
    // Under the lock.
    bool LendLocked(VR* element, unsigned kinds);
    bool LendItemsLocked(VR* sequence, unsigned kinds, std::vector<DICOMDataObject*>& lent);

    static StreamBufferedResolver itsStreamBufferedResolver;

    VR* itsLastPushed;
    VRAccess* itsValueReader;
    DICOMObjectIterator* itsIterator;
    InstanceSpecificDataDictionary* itsDictionary;
    int itsOwnsDictionary;
    RWTPtrHashDictionary<RWCString, RWCString> itsScratchpad;
    mutable CriticalSection itsLock;
    DICOMNode* itsNode;
    std::atomic<bool> itsHandedOut{false};
};
