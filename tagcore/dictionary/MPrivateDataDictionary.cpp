/*
 * Builds the dictionary of one private creator on the shared base and narrows tag lookup to the
 * low byte of the element. Both loading constructors turn a false result from Load into an
 * exception, so a caller never holds a dictionary whose load reported failure.
 */
#include "tagcore/dictionary/MPrivateDataDictionary.h"

#include "tagcore/foundation/InvalidEntryDescriptionException.h"

// The dictionary is loaded here rather than in the base constructor, so that a file that fails half
// way is unloaded by the base destructor and leaves nothing behind.
MPrivateDataDictionary::MPrivateDataDictionary() : MDataDictionary(&PrivateHashEntry, PrivateBuckets) {}

MPrivateDataDictionary::MPrivateDataDictionary(std::istream& in) : MDataDictionary(&PrivateHashEntry, PrivateBuckets) {
    if (!Load(in))
        throw InvalidEntryDescriptionException("MDataDictionary(istream&)::Load(): stream read failed failed", RWCString(),
                                               0);
}

MPrivateDataDictionary::MPrivateDataDictionary(const char* fileName)
    : MDataDictionary(&PrivateHashEntry, PrivateBuckets) {
    // A null name is not an error: it leaves an empty dictionary and nothing is thrown.
    if (fileName && !Load(RWCString(fileName))) {
        RWCString message = RWCString("MDataDictionary(\"") + fileName + "\")::Load(): stream read failed failed";
        throw InvalidEntryDescriptionException(message.data(), RWCString(), 0);
    }
}

MPrivateDataDictionary::~MPrivateDataDictionary() = default;

const MDDEntry* MPrivateDataDictionary::Find(const MAttributeTag& tag) const {
    // Element 0x1023 is looked up as 0x23, so the block the creator holds does not matter.
    return MDataDictionary::Find(MAttributeTag(tag.GetGroup(), static_cast<unsigned short>(tag.GetElement() & 0xFFu)));
}

const MDDEntry* MPrivateDataDictionary::Find(unsigned short element) const {
    int group = GetPrivateBlockGroup();
    // Checked before the cast, which would turn -1 into group 0xFFFF.
    if (group < 0)
        return nullptr;
    return MDataDictionary::Find(
        MAttributeTag(static_cast<unsigned short>(group), static_cast<unsigned short>(element & 0xFFu)));
}
