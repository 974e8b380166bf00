/*
 * Looks private tags up by group and the low byte of the element, so that elements 0x1023 and
 * 0x0023 share one key, 0x0023, whichever block they sit in.
 */
#include "tagcore/foundation/MPrivateDataDictionary.h"

MPrivateDataDictionary::MPrivateDataDictionary() : MDataDictionary(&PrivateHashEntry, PrivateBuckets) {}

MPrivateDataDictionary::MPrivateDataDictionary(std::istream& in)
    : MDataDictionary(in, &PrivateHashEntry, PrivateBuckets) {}

MPrivateDataDictionary::MPrivateDataDictionary(const char* fileName)
    : MDataDictionary(fileName, &PrivateHashEntry, PrivateBuckets) {}

MPrivateDataDictionary::~MPrivateDataDictionary() = default;

const MDDEntry* MPrivateDataDictionary::Find(const MAttributeTag& tag) const {
    return MDataDictionary::Find(MAttributeTag(tag.GetGroup(), static_cast<unsigned short>(tag.GetElement() & 0xFFu)));
}

const MDDEntry* MPrivateDataDictionary::Find(unsigned short element) const {
    int group = GetPrivateBlockGroup();
    // A negative group cannot form a tag; cast to unsigned short, -1 would search group 0xFFFF.
    if (group < 0)
        return nullptr;
    return MDataDictionary::Find(
        MAttributeTag(static_cast<unsigned short>(group), static_cast<unsigned short>(element & 0xFFu)));
}
