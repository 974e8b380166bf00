/*
 * Keeps the elements of one sequence item as a private deep copy and gives them back on save.
 * CopyOf is the gate for whatever enters itsAttributes: create, copying and assignment go through
 * it, so a data set without elements is stored as null. Printing and saving both walk the copy
 * with ForEachElement, while the sequence callbacks forward changes in nested sequences under this
 * item's own fixed names.
 */
#include "modulon/codes/ModifiedAttributesSequenceItem.h"

#include "modulon/framework/ContainerUtils.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/element/VR.h"

#include <cstdio>

namespace {

const char* const kSequence = "ModifiedAttributesSequence";
const char* const kOwnElement = "ModifiedAttributesSequenceItem.ModifiedAttributesSequenceElement";

// A copy of the data set's elements, or null when it holds none.
std::unique_ptr<DICOMDataObject> CopyOf(const DICOMDataObject* dataSet) {
    // Null and zero entries give the same result, so later code can test the pointer alone and
    // need not count elements.
    if (!dataSet || dataSet->Entries() == 0)
        return nullptr;
    return std::make_unique<DICOMDataObject>(*dataSet);
}

// Calls f for every element of the data set in tag order (no group lengths).
template <class F> void ForEachElement(const DICOMDataObject& dataSet, F f) {
    // Group length elements (element number 0000) are filtered out below, so they are neither
    // printed nor saved.
    DICOMObjectIterator walk(dataSet, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next())
        if (element->GetElement() != 0x0000)
            f(*element);
}

}  // namespace

ModifiedAttributesSequenceItem::ModifiedAttributesSequenceItem() = default;

ModifiedAttributesSequenceItem::ModifiedAttributesSequenceItem(const ModifiedAttributesSequenceItem& other)
    : SequenceItem(other), itsAttributes(CopyOf(other.itsAttributes.get())) {}

ModifiedAttributesSequenceItem& ModifiedAttributesSequenceItem::operator=(const ModifiedAttributesSequenceItem& other) {
    if (this == &other)
        return *this;
    // The copy is made before anything is changed: if it throws, both the base part and the old
    // attributes are still intact.
    std::unique_ptr<DICOMDataObject> copy = CopyOf(other.itsAttributes.get());
    SequenceItem::operator=(other);
    itsAttributes = std::move(copy);
    return *this;
}

ModifiedAttributesSequenceItem::~ModifiedAttributesSequenceItem() = default;

ModifiedAttributesSequenceItem* ModifiedAttributesSequenceItem::create(const DICOMDataObject& dataSet) {
    // The smart pointer frees the new item if copying the data set throws; on success the caller
    // receives ownership.
    std::unique_ptr<ModifiedAttributesSequenceItem> made(new ModifiedAttributesSequenceItem);
    made->itsAttributes = CopyOf(&dataSet);
    return made.release();
}

void ModifiedAttributesSequenceItem::sequenceItemAdded(const RWCString& /*name*/, const SequenceBase* /*sequence*/,
                                                       const SequenceItem* /*item*/,
                                                       const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

void ModifiedAttributesSequenceItem::sequenceItemRemoved(const RWCString& /*name*/, const SequenceBase* /*sequence*/,
                                                         const SequenceItem* /*item*/,
                                                         const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

void ModifiedAttributesSequenceItem::sequenceItemUpdated(const RWCString& /*name*/, const SequenceBase* /*sequence*/,
                                                         const SequenceItem* /*item*/, const RWCString& path,
                                                         const ReferencedImageSequence* images) {
    // Unlike the other callbacks, an update passes on the path it received, so the report can name
    // the place inside the nested sequence.
    reportEmbeddedUpdate(kSequence, kOwnElement, path, images);
}

void ModifiedAttributesSequenceItem::sequenceAllItemsRemoved(const RWCString& /*name*/,
                                                             const SequenceBase* /*sequence*/,
                                                             const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

void ModifiedAttributesSequenceItem::sequenceAllItemsAdded(const RWCString& /*name*/, const SequenceBase* /*sequence*/,
                                                           const ReferencedImageSequence* images) {
    reportEmbeddedChange(kSequence, kOwnElement, images);
}

RWCString ModifiedAttributesSequenceItem::toString(int indent) const {
    RWCString out;
    out.reserve(2048);
    if (!itsAttributes)
        return out;
    // Two spaces per level, so indent 3 gives 6. The sign is tested before the cast, since a
    // negative number would become a huge size.
    const RWCString pad(' ', indent > 0 ? 2 * static_cast<size_t>(indent) : 0);
    ForEachElement(*itsAttributes, [&](const VR& element) {
        // The break and padding go before each element but the first, so the text starts
        // unindented and has no trailing newline.
        if (!out.isNull()) {
            out += '\n';
            out += pad;
        }
        // A tag such as "(0010,0010)" takes 11 characters plus the terminator, which fits in 16.
        char tag[16];
        std::snprintf(tag, sizeof tag, "(%04X,%04X)", element.GetGroup(), element.GetElement());
        out += tag;
        const RWCString type = element.GetTypeCodeAsString();
        if (!type.isNull()) {
            out += ' ';
            out += ContainerUtils::escapeString(type, false);
        }
    });
    return out;
}

void ModifiedAttributesSequenceItem::save(DICOMDataObject& dataSet) const {
    if (!itsAttributes)
        return;
    // The target gets its own copy of each element, so this item stays unchanged and can be saved
    // again.
    ForEachElement(*itsAttributes, [&](const VR& element) { dataSet.ReplaceVR(element.Copy()); });
}

int ModifiedAttributesSequenceItem::isEmpty() const { return itsAttributes ? 0 : 1; }
