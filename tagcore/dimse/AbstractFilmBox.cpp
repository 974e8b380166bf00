/*
 * Manages a film box's children and keeps their identities in step with the reference sequences
 * among the box's attributes. ProtoGen gives the box its own class and instance. The Resync
 * methods carry UIDs from the children into the sequences, and the Set methods carry them from the
 * sequences back to the children. Children therefore have to be added before either direction is
 * used.
 */
#include "tagcore/dimse/AbstractFilmBox.h"

#include "tagcore/dimse/AbstractAnnotationBox.h"
#include "tagcore/dimse/AbstractImageBox.h"
#include "tagcore/dimse/AbstractPresentationLUTBox.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/AbstractPrintOverlayBox.h"
#include "tagcore/dimse/PrintReferences.h"

namespace {

// A reference item to the first child of the list in the box's sequence.
template <class Child>
void ReferFirst(AbstractImageBox& box, unsigned short group, unsigned short element,
                RWTPtrOrderedVector<Child>& list) {
    // Without a first child no item is added, so the image box gets no reference with empty UIDs.
    if (list.entries() == 0 || !list[0])
        return;
    box.AddReferenceSequence(group, element, RWCString(static_cast<const char*>(list[0]->State().ClassUID())),
                             RWCString(static_cast<const char*>(list[0]->State().InstanceUID())));
}

} // namespace

// The state keeps the address of the meta object, which ProtoGen uses, so the meta object must
// still exist then.
AbstractFilmBox::AbstractFilmBox(AbstractPrintManagementMeta& meta)
    : DICOMDataObject(TCEndian::LittleEndian), itsImageBoxes(64), itsAnnotationBoxes(64), itsState(&meta) {}

AbstractFilmBox::~AbstractFilmBox() {
    DeleteAll();
}

void AbstractFilmBox::Add(AbstractImageBox* box) {
    itsImageBoxes.append(box);
}
void AbstractFilmBox::Add(AbstractAnnotationBox* box) {
    itsAnnotationBoxes.append(box);
}

// The wait comes first so that no child is deleted while the box is in use. UIDs and attributes of
// the box stay as they are.
int AbstractFilmBox::DeleteAll() {
    itsState.WaitWhileInUse();
    itsImageBoxes.clearAndDestroy();
    itsAnnotationBoxes.clearAndDestroy();
    return 1;
}

int AbstractFilmBox::ProtoGen() {
    DeleteAll();
    itsState.Meta()->GetFilmBoxMessage().GetUID(itsState.ClassUID());
    // The class must be filled in first, as it is an input here. The result is not passed on:
    // ProtoGen returns 1 even if no instance was made.
    itsState.Meta()->GetNewSOPInstanceUID(itsState.ClassUID(), itsState.InstanceUID());
    return 1;
}

int AbstractFilmBox::ResyncAbstractImageBoxs() {
    return PrintReferences::Resync(*this, 0x2010, 0x0510, itsImageBoxes);
}

int AbstractFilmBox::ResyncAbstractAnnotationBoxs() {
    return PrintReferences::Resync(*this, 0x2010, 0x0520, itsAnnotationBoxes);
}

int AbstractFilmBox::SetImageBoxInstanceUIDS() {
    // Runs on an image box to add references to its own children, which the film box's sequence
    // does not cover.
    return PrintReferences::TakeInstanceUIDs(*this, 0x2010, 0x0510, itsImageBoxes, [](AbstractImageBox& box) {
        ReferFirst(box, 0x2050, 0x0500, box.GetPresentationLUTBoxes());
        ReferFirst(box, 0x2020, 0x0130, box.GetPrintOverlayBoxes());
    });
}

int AbstractFilmBox::SetAnnotationBoxInstanceUIDS() {
    // Annotation boxes have no children to refer to, so the extra step is empty.
    return PrintReferences::TakeInstanceUIDs(*this, 0x2010, 0x0520, itsAnnotationBoxes,
                                             [](AbstractAnnotationBox&) {});
}
