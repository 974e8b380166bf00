// The typed getters of DICOMObject in their addressing forms. The tag form goes through the virtual
// group-and-element form; the keyword and private forms resolve a tag under the lock and do the same.
#include "tagcore/datamodel/DICOMObject.h"

#include "tagcore/element/VRAccess.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

// Takes no lock of its own, because the tag is the caller's and is merely split into its two
// numbers. Locking, lookup and reading are left to the number form, so an override of that form
// governs this one as well.
int DICOMObject::GetINT16(const MAttributeTag& tag, short& value) const {
    return GetINT16(tag.GetGroup(), tag.GetElement(), value);
}

// Looks an element up by private creator and keyword. The result is 0 when the pair does not
// resolve and also when the later read gives 0, so the return value alone does not tell the two
// apart.
int DICOMObject::GetINT16(const RWCString& creator, const RWCString& keyword, short& value) const {
    // Held from before the lookup until the read is over, so that no thread that honours this lock
    // can change the object between the two steps. The number form takes itsLock a second time on
    // the same thread, so the lock has to be re-entrant; a plain mutex would block here for good.
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    // After a failed lookup tag is not used, and value has not been passed to anything yet, so the
    // caller's variable keeps what it held.
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetINT16(tag.GetGroup(), tag.GetElement(), value);
}

// Addresses a private element by its offset in the creator's block. Under DICOM's block rule, a
// creator that reserved block 0x10 of group 0x0029 has its offset 0x01 at (0029,1001).
int DICOMObject::GetINT16(const RWCString& creator, unsigned short elementByte, short& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    // The group is the last parameter of this method but the third argument here. It has the same
    // type as elementByte, so exchanging the two would compile and ask for a different element.
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetINT16(tag.GetGroup(), tag.GetElement(), value);
}

// With no creator given, the keyword goes to ResolveKeyword instead of ResolvePrivateKeyword. From
// there on the steps are those of the creator forms.
int DICOMObject::GetINT16(const RWCString& keyword, short& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetINT16(tag.GetGroup(), tag.GetElement(), value);
}

// The one place where a 16-bit signed value is really read: the other four forms end here once
// they have a group and an element.
int DICOMObject::GetINT16(unsigned short group, unsigned short element, short& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    // A null reader becomes the result 0 and value stays untouched. The reader is borrowed:
    // nothing here deletes it, and it is not used once the lock is given back.
    VRAccess* reader = BindValueReader(group, element);
    // The return value is worked out before hold is destroyed, so the read itself still happens
    // under the lock.
    return reader ? reader->GetINT16(value) : 0;
}

// The result comes back through a non-const reference, so the caller's variable must be exactly an
// unsigned short. A short or an int does not bind, and the call fails to compile instead of
// converting.
int DICOMObject::GetUINT16(const MAttributeTag& tag, unsigned short& value) const {
    return GetUINT16(tag.GetGroup(), tag.GetElement(), value);
}

// Creator and keyword are both strings and the creator comes first; the compiler cannot notice an
// exchanged pair.
int DICOMObject::GetUINT16(const RWCString& creator, const RWCString& keyword, unsigned short& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetUINT16(tag.GetGroup(), tag.GetElement(), value);
}

// Here elementByte, value and group share one type, so their order matters more than in the other
// families: the offset first, then the variable to fill, then the group.
int DICOMObject::GetUINT16(const RWCString& creator, unsigned short elementByte, unsigned short& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetUINT16(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetUINT16(const RWCString& keyword, unsigned short& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetUINT16(tag.GetGroup(), tag.GetElement(), value);
}

// The first two numbers are the address and the third is the result. For example, 0x0028 and
// 0x0010 ask for (0028,0010), the number of rows in an image.
int DICOMObject::GetUINT16(unsigned short group, unsigned short element, unsigned short& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetUINT16(value) : 0;
}

int DICOMObject::GetINT32(const MAttributeTag& tag, int& value) const {
    return GetINT32(tag.GetGroup(), tag.GetElement(), value);
}

// Settles the address and nothing more: no type check, conversion or range test takes place before
// the number form hands over to the reader.
int DICOMObject::GetINT32(const RWCString& creator, const RWCString& keyword, int& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetINT32(tag.GetGroup(), tag.GetElement(), value);
}

// A creator may hold different blocks in different objects, so the lookup belongs to this object
// and its tag should not be reused for another. Offset 0x01 is (0029,1001) where the creator has
// block 0x10, but (0029,1101) where it has block 0x11.
int DICOMObject::GetINT32(const RWCString& creator, unsigned short elementByte, int& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetINT32(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetINT32(const RWCString& keyword, int& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetINT32(tag.GetGroup(), tag.GetElement(), value);
}

// Locks even though the keyword and private forms already hold the lock, because the tag form and
// outside callers arrive here without it.
int DICOMObject::GetINT32(unsigned short group, unsigned short element, int& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetINT32(value) : 0;
}

int DICOMObject::GetUINT32(const MAttributeTag& tag, unsigned int& value) const {
    return GetUINT32(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetUINT32(const RWCString& creator, const RWCString& keyword, unsigned int& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    // This early exit also runs the destructor of hold, so a failed lookup does not leave the
    // object locked.
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetUINT32(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetUINT32(const RWCString& creator, unsigned short elementByte, unsigned int& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetUINT32(tag.GetGroup(), tag.GetElement(), value);
}

// The resolved tag lives only for this call. Nothing is remembered between calls, so repeated
// reads by keyword resolve the name each time; a caller that reads often can keep the tag and use
// the tag form.
int DICOMObject::GetUINT32(const RWCString& keyword, unsigned int& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetUINT32(tag.GetGroup(), tag.GetElement(), value);
}

// The status is the reader's own, passed on unchanged; the only result added at this level is the
// 0 for a null reader.
int DICOMObject::GetUINT32(unsigned short group, unsigned short element, unsigned int& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetUINT32(value) : 0;
}

// For values that do not fit the int of GetINT32, which ends at 2147483647 where int has 32 bits.
int DICOMObject::GetINT64(const MAttributeTag& tag, std::int64_t& value) const {
    return GetINT64(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetINT64(const RWCString& creator, const RWCString& keyword, std::int64_t& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetINT64(tag.GetGroup(), tag.GetElement(), value);
}

// The group follows value in the parameter list, which keeps this form apart from the number form:
// that one takes three arguments and begins with a number, not a string.
int DICOMObject::GetINT64(const RWCString& creator, unsigned short elementByte, std::int64_t& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetINT64(tag.GetGroup(), tag.GetElement(), value);
}

// Does the read for the tag form and both creator forms of the signed 64-bit getter.
int DICOMObject::GetINT64(unsigned short group, unsigned short element, std::int64_t& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetINT64(value) : 0;
}

// The unsigned counterpart reaches past 9223372036854775807, the largest std::int64_t.
int DICOMObject::GetUINT64(const MAttributeTag& tag, std::uint64_t& value) const {
    return GetUINT64(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetUINT64(const RWCString& creator, const RWCString& keyword, std::uint64_t& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetUINT64(tag.GetGroup(), tag.GetElement(), value);
}

// elementByte is an unsigned short despite its name and goes to ResolvePrivateByte as given,
// without a range test here.
int DICOMObject::GetUINT64(const RWCString& creator, unsigned short elementByte, std::uint64_t& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetUINT64(tag.GetGroup(), tag.GetElement(), value);
}

// Must keep calling the reader's method for std::uint64_t: value is passed by reference, so a
// variable of another width or sign would not bind.
int DICOMObject::GetUINT64(unsigned short group, unsigned short element, std::uint64_t& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetUINT64(value) : 0;
}

// The float is filled in place through the reference; the return value is a status, not the number
// read.
int DICOMObject::GetFLOAT(const MAttributeTag& tag, float& value) const {
    return GetFLOAT(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetFLOAT(const RWCString& creator, const RWCString& keyword, float& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetFLOAT(tag.GetGroup(), tag.GetElement(), value);
}

// A stored value of 0.0 and a failed lookup are told apart by the return value, so callers should
// test that before they use value.
int DICOMObject::GetFLOAT(const RWCString& creator, unsigned short elementByte, float& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetFLOAT(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetFLOAT(const RWCString& keyword, float& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetFLOAT(tag.GetGroup(), tag.GetElement(), value);
}

// Reads through the float method of the reader. A caller with a double variable needs GetDOUBLE,
// as a double does not bind to this reference.
int DICOMObject::GetFLOAT(unsigned short group, unsigned short element, float& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetFLOAT(value) : 0;
}

int DICOMObject::GetDOUBLE(const MAttributeTag& tag, double& value) const {
    return GetDOUBLE(tag.GetGroup(), tag.GetElement(), value);
}

// The lookup is the same as for the other types; only the type of value, and with it the reader
// method reached in the end, differs.
int DICOMObject::GetDOUBLE(const RWCString& creator, const RWCString& keyword, double& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetDOUBLE(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetDOUBLE(const RWCString& creator, unsigned short elementByte, double& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetDOUBLE(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetDOUBLE(const RWCString& keyword, double& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetDOUBLE(tag.GetGroup(), tag.GetElement(), value);
}

// Whichever form was called, value is written by the reader or not at all; this method sets no
// default such as 0.0 on failure.
int DICOMObject::GetDOUBLE(unsigned short group, unsigned short element, double& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetDOUBLE(value) : 0;
}

// Fills a string object, so no size is passed, unlike in the buffer forms further down.
int DICOMObject::GetString(const MAttributeTag& tag, RWCString& value) const {
    return GetString(tag.GetGroup(), tag.GetElement(), value);
}

// The first two strings are inputs and the third is filled. With just two strings the call means
// the keyword form instead: the first is then the keyword and the second receives the text.
int DICOMObject::GetString(const RWCString& creator, const RWCString& keyword, RWCString& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetString(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetString(const RWCString& creator, unsigned short elementByte, RWCString& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetString(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetString(const RWCString& keyword, RWCString& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetString(tag.GetGroup(), tag.GetElement(), value);
}

// Shares its name with the buffer form; the compiler chooses between them by the third argument, a
// string object here and a char pointer with a size there.
int DICOMObject::GetString(unsigned short group, unsigned short element, RWCString& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetString(value) : 0;
}

// size describes the caller's buffer and is handed through unchanged, so it must be the room
// really available; nothing at this level can check it.
int DICOMObject::GetString(const MAttributeTag& tag, char* buffer, unsigned int size) const {
    return GetString(tag.GetGroup(), tag.GetElement(), buffer, size);
}

// Four arguments fit this form and the number form alike, and the first two decide: two strings
// are creator and keyword, two numbers are group and element.
int DICOMObject::GetString(const RWCString& creator, const RWCString& keyword, char* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetString(tag.GetGroup(), tag.GetElement(), buffer, size);
}

// size and group stand side by side and are both integers, so an exchanged pair would compile with
// the size narrowed to a group number.
int DICOMObject::GetString(const RWCString& creator, unsigned short elementByte, char* buffer, unsigned int size,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetString(tag.GetGroup(), tag.GetElement(), buffer, size);
}

int DICOMObject::GetString(const RWCString& keyword, char* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    // Leaves before the buffer is touched. Not even a terminating zero is written, so the buffer
    // must not be read as text after a 0 from here.
    if (!ResolveKeyword(keyword, tag))
        return 0;
    return GetString(tag.GetGroup(), tag.GetElement(), buffer, size);
}

int DICOMObject::GetString(unsigned short group, unsigned short element, char* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetString(buffer, size) : 0;
}

// value is a reference to the caller's pointer, so the pointer itself is replaced, not the
// characters it points at.
int DICOMObject::GetStringCopy(const MAttributeTag& tag, char*& value) const {
    return GetStringCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetStringCopy(const RWCString& creator, const RWCString& keyword, char*& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    // The pointer is not set to null on this path. A caller that later releases the copy should
    // start with a null pointer or test the result first.
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetStringCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetStringCopy(const RWCString& creator, unsigned short elementByte, char*& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetStringCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetStringCopy(unsigned short group, unsigned short element, char*& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    // Whether a copy is made, and how, is decided in the reader; this method neither allocates nor
    // frees memory.
    return reader ? reader->GetStringCopy(value) : 0;
}

// Takes raw bytes with an explicit size, so zero bytes within the data do not matter to this call.
int DICOMObject::GetBytes(const MAttributeTag& tag, unsigned char* buffer, unsigned int size) const {
    return GetBytes(tag.GetGroup(), tag.GetElement(), buffer, size);
}

int DICOMObject::GetBytes(const RWCString& creator, const RWCString& keyword, unsigned char* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetBytes(tag.GetGroup(), tag.GetElement(), buffer, size);
}

int DICOMObject::GetBytes(const RWCString& creator, unsigned short elementByte, unsigned char* buffer, unsigned int size,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetBytes(tag.GetGroup(), tag.GetElement(), buffer, size);
}

// buffer and size reach the reader as the caller gave them, and with a null reader the buffer
// keeps its old content.
int DICOMObject::GetBytes(unsigned short group, unsigned short element, unsigned char* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetBytes(buffer, size) : 0;
}

// Needs no size from the caller and hands none back: value receives a pointer, and the length has
// to be learned in another way.
int DICOMObject::GetBytesCopy(const MAttributeTag& tag, unsigned char*& value) const {
    return GetBytesCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetBytesCopy(const RWCString& creator, const RWCString& keyword, unsigned char*& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetBytesCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetBytesCopy(const RWCString& creator, unsigned short elementByte, unsigned char*& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetBytesCopy(tag.GetGroup(), tag.GetElement(), value);
}

// Both creator forms and the tag form meet here, so a change to how copied bytes are read is made
// once.
int DICOMObject::GetBytesCopy(unsigned short group, unsigned short element, unsigned char*& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetBytesCopy(value) : 0;
}

// The buffer is one of unsigned short, not bytes. size is not converted on the way, so it has to
// be in the unit that the reader's GetWords expects.
int DICOMObject::GetWords(const MAttributeTag& tag, unsigned short* buffer, unsigned int size) const {
    return GetWords(tag.GetGroup(), tag.GetElement(), buffer, size);
}

int DICOMObject::GetWords(const RWCString& creator, const RWCString& keyword, unsigned short* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetWords(tag.GetGroup(), tag.GetElement(), buffer, size);
}

int DICOMObject::GetWords(const RWCString& creator, unsigned short elementByte, unsigned short* buffer, unsigned int size,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetWords(tag.GetGroup(), tag.GetElement(), buffer, size);
}

// Passes the typed pointer straight on, so the caller's buffer is aligned for 16-bit access by its
// type.
int DICOMObject::GetWords(unsigned short group, unsigned short element, unsigned short* buffer, unsigned int size) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetWords(buffer, size) : 0;
}

// As with the other copy getters, the caller's pointer is filled by reference and stays as it was
// when no element is found.
int DICOMObject::GetWordsCopy(const MAttributeTag& tag, unsigned short*& value) const {
    return GetWordsCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetWordsCopy(const RWCString& creator, const RWCString& keyword, unsigned short*& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetWordsCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetWordsCopy(const RWCString& creator, unsigned short elementByte, unsigned short*& value,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetWordsCopy(tag.GetGroup(), tag.GetElement(), value);
}

int DICOMObject::GetWordsCopy(unsigned short group, unsigned short element, unsigned short*& value) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetWordsCopy(value) : 0;
}

// Two kinds of tag meet here: tag says which element to read, while tags receives the tags that
// are that element's value.
int DICOMObject::GetAttributeList(const MAttributeTag& tag, RWTValOrderedVector<MAttributeTag>& tags) const {
    return GetAttributeList(tag.GetGroup(), tag.GetElement(), tags);
}

int DICOMObject::GetAttributeList(const RWCString& creator, const RWCString& keyword, RWTValOrderedVector<MAttributeTag>& tags) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    // tags is not cleared on this path, so entries from an earlier call would still be there; the
    // result decides whether the list counts.
    if (!ResolvePrivateKeyword(creator, keyword, tag))
        return 0;
    return GetAttributeList(tag.GetGroup(), tag.GetElement(), tags);
}

int DICOMObject::GetAttributeList(const RWCString& creator, unsigned short elementByte, RWTValOrderedVector<MAttributeTag>& tags,
                     unsigned short group) const {
    CriticalSectionWhileInScope hold(itsLock);
    MAttributeTag tag;
    if (!ResolvePrivateByte(creator, elementByte, group, tag))
        return 0;
    return GetAttributeList(tag.GetGroup(), tag.GetElement(), tags);
}

// With a null reader the list is left alone too. Whether the reader appends to tags or replaces
// its content is settled in VRAccess, not here.
int DICOMObject::GetAttributeList(unsigned short group, unsigned short element, RWTValOrderedVector<MAttributeTag>& tags) const {
    CriticalSectionWhileInScope hold(itsLock);
    VRAccess* reader = BindValueReader(group, element);
    return reader ? reader->GetAttributeList(tags) : 0;
}
