/*
 * Holds the class UID, instance UID and frame numbers of one image reference, each with a presence
 * bit kept apart from its value. Reading a data set fills the values and bits directly, while the
 * setters also report the change, and saving writes just the elements whose bit is set. The frame
 * array is owned by the item and its length is 0 whenever the pointer is null. Notifications about
 * embedded sequences are passed on under the item's own element name.
 */
#include "modulon/framework/ReferencedImageSequenceItem.h"

#include "modulon/framework/ContainerIO.h"
#include "modulon/framework/ContainerPrinter.h"
#include "modulon/framework/ContainerUtils.h"

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"

#include <memory>

namespace {

struct Tag {
    unsigned short group;
    unsigned short element;
};
constexpr Tag kClassTag{0x0008, 0x1150};
constexpr Tag kInstanceTag{0x0008, 0x1155};
constexpr Tag kFramesTag{0x0008, 0x1160};

// These names go into the change reports, where they tell the receiver which sequence and element
// changed.
const char* const kSequence = "ReferencedImageSequence";
const char* const kOwnElement = "ReferencedImageSequenceItem.ReferencedImageSequenceElement";

}  // namespace

ReferencedImageSequenceItem::ReferencedImageSequenceItem()
    : itsReferencedFrameNumberElement(nullptr), itsReferencedFrameNumberElementLength(0), itsPresence(0) {}

// The length initializer tests the array copied just before it, so the array has to stay declared
// ahead of the length. A null copy gets length 0 whatever the other item's count is.
ReferencedImageSequenceItem::ReferencedImageSequenceItem(const ReferencedImageSequenceItem& other)
    : SequenceItem(other), itsReferencedSOPClassUIDElement(other.itsReferencedSOPClassUIDElement),
      itsReferencedSOPInstanceUIDElement(other.itsReferencedSOPInstanceUIDElement),
      itsReferencedFrameNumberElement(
          ContainerUtils::copyArray(other.itsReferencedFrameNumberElement, other.itsReferencedFrameNumberElementLength)),
      itsReferencedFrameNumberElementLength(itsReferencedFrameNumberElement ? other.itsReferencedFrameNumberElementLength
                                                                            : 0),
      itsPresence(other.itsPresence) {}

ReferencedImageSequenceItem& ReferencedImageSequenceItem::operator=(const ReferencedImageSequenceItem& other) {
    if (this == &other)
        return *this;
    SequenceItem::operator=(other);
    // The new array is made before the old one is deleted, so an allocation that throws leaves the
    // held frames and both UIDs as they were.
    int* frames =
        ContainerUtils::copyArray(other.itsReferencedFrameNumberElement, other.itsReferencedFrameNumberElementLength);
    itsReferencedSOPClassUIDElement = other.itsReferencedSOPClassUIDElement;
    itsReferencedSOPInstanceUIDElement = other.itsReferencedSOPInstanceUIDElement;
    delete[] itsReferencedFrameNumberElement;
    itsReferencedFrameNumberElement = frames;
    itsReferencedFrameNumberElementLength = frames ? other.itsReferencedFrameNumberElementLength : 0;
    itsPresence = other.itsPresence;
    return *this;
}

ReferencedImageSequenceItem::~ReferencedImageSequenceItem() { delete[] itsReferencedFrameNumberElement; }

void ReferencedImageSequenceItem::setReferencedSOPClassUIDElement(const RWCString& value) {
    itsReferencedSOPClassUIDElement = value;
    // Setting marks the element present even when the value is empty. Value and bit are both in
    // place before the report, so a receiver that reads the item back sees the new state.
    itsPresence |= kClassBit;
    reportAttributeChange(kSequence, "ReferencedImageSequenceItem.ReferencedSOPClassUIDElement");
}

void ReferencedImageSequenceItem::setReferencedSOPInstanceUIDElement(const RWCString& value) {
    itsReferencedSOPInstanceUIDElement = value;
    itsPresence |= kInstanceBit;
    reportAttributeChange(kSequence, "ReferencedImageSequenceItem.ReferencedSOPInstanceUIDElement");
}

void ReferencedImageSequenceItem::setReferencedFrameNumberElement(int* frames, unsigned count) {
    // Deleting first would leave the item holding a freed array. The return also skips count and
    // the presence bit, so passing null to an item without an array does not make the element
    // present.
    if (frames == itsReferencedFrameNumberElement)
        return;
    delete[] itsReferencedFrameNumberElement;
    itsReferencedFrameNumberElement = frames;
    // Null in place of a held array drops the frames and gives length 0, whatever count says, yet
    // the element still becomes present, with no numbers.
    itsReferencedFrameNumberElementLength = frames ? count : 0;
    itsPresence |= kFramesBit;
    reportAttributeChange(kSequence, "ReferencedImageSequenceItem.ReferencedFrameNumberElement");
}

void ReferencedImageSequenceItem::setReferencedFrameNumberElement(int value, unsigned index) {
    // With three frames held, index 2 is the last one accepted; index 3 changes and reports
    // nothing.
    if (!itsReferencedFrameNumberElement || index >= itsReferencedFrameNumberElementLength)
        return;
    itsReferencedFrameNumberElement[index] = value;
    // Turns the element present again if its bit had been cleared while the array was kept.
    itsPresence |= kFramesBit;
    reportAttributeChange(kSequence, "ReferencedImageSequenceItem.ReferencedFrameNumberElement");
}

void ReferencedImageSequenceItem::sequenceItemAdded(const RWCString&, const SequenceBase*, const SequenceItem*,
                                                    const ReferencedImageSequence* images) {
    // The embedded sequence's name, pointer and item are dropped; the receiver gets this item's
    // element and the images argument instead.
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

void ReferencedImageSequenceItem::sequenceItemRemoved(const RWCString&, const SequenceBase*, const SequenceItem*,
                                                      const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

void ReferencedImageSequenceItem::sequenceItemUpdated(const RWCString&, const SequenceBase*, const SequenceItem*,
                                                      const RWCString& elementPath,
                                                      const ReferencedImageSequence* images) {
    // Unlike the other four notifications, an update also hands on the path of the element that
    // changed inside the embedded sequence.
    reportEmbeddedUpdate(kSequence, kOwnElement, elementPath, images);
}

void ReferencedImageSequenceItem::sequenceAllItemsRemoved(const RWCString&, const SequenceBase*,
                                                          const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

void ReferencedImageSequenceItem::sequenceAllItemsAdded(const RWCString&, const SequenceBase*,
                                                        const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

RWCString ReferencedImageSequenceItem::toString(int indent) const {
    // The presence flags go along with the values, because an empty text or a null array does not
    // tell whether the element is present.
    return ContainerPrinter(indent)
        .text("itsReferencedSOPClassUIDElement", itsReferencedSOPClassUIDElement,
              isReferencedSOPClassUIDElementPresent())
        .text("itsReferencedSOPInstanceUIDElement", itsReferencedSOPInstanceUIDElement,
              isReferencedSOPInstanceUIDElementPresent())
        .numbers("itsReferencedFrameNumberElement", itsReferencedFrameNumberElement,
                 itsReferencedFrameNumberElementLength, isReferencedFrameNumberElementPresent())
        .str();
}

ReferencedImageSequenceItem* ReferencedImageSequenceItem::create(const DICOMDataObject& dataSet) {
    // The item stays guarded until the release at the end, so a read that throws does not leak it.
    auto item = std::make_unique<ReferencedImageSequenceItem>();
    // Writes the member directly rather than through the setter, so nothing is reported while
    // reading. An element that cannot be read leaves its bit clear.
    if (ContainerIO::readText(dataSet, kClassTag.group, kClassTag.element, item->itsReferencedSOPClassUIDElement))
        item->itsPresence |= kClassBit;
    if (ContainerIO::readText(dataSet, kInstanceTag.group, kInstanceTag.element,
                              item->itsReferencedSOPInstanceUIDElement))
        item->itsPresence |= kInstanceBit;
    int* frames = nullptr;
    unsigned count = 0;
    if (ContainerIO::readISArray(dataSet, kFramesTag.group, kFramesTag.element, frames, count)) {
        // The item takes over the array and deletes it in its destructor.
        item->itsReferencedFrameNumberElement = frames;
        item->itsReferencedFrameNumberElementLength = count;
        item->itsPresence |= kFramesBit;
    }
    return item.release();
}

void ReferencedImageSequenceItem::save(DICOMDataObject& dataSet) const {
    MVRFactory<VR> factory(dataSet);
    // The bit decides, not the value: a present but empty UID is still handed to the writer, and a
    // value whose bit was cleared is left out.
    if (isReferencedSOPClassUIDElementPresent())
        ContainerIO::writeText(dataSet, factory, kClassTag.group, kClassTag.element, itsReferencedSOPClassUIDElement);
    if (isReferencedSOPInstanceUIDElementPresent())
        ContainerIO::writeText(dataSet, factory, kInstanceTag.group, kInstanceTag.element,
                               itsReferencedSOPInstanceUIDElement);
    // The array may be null here with length 0, after null frames were set.
    if (isReferencedFrameNumberElementPresent())
        ContainerIO::writeIS(dataSet, factory, kFramesTag.group, kFramesTag.element, itsReferencedFrameNumberElement,
                             itsReferencedFrameNumberElementLength);
}
