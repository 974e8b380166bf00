/*
 * Keeps four separate child lists for an image box and writes their UIDs into its reference
 * sequences. ProtoGen takes the box's class from the meta object's image box message, which can be
 * absent, and asks the meta object for an instance. Children are added first and resynchronised
 * afterwards, one list per call.
 */
#include "tagcore/dimse/AbstractImageBox.h"

#include "tagcore/dimse/AbstractLUTBox.h"
#include "tagcore/dimse/AbstractOverlayBox.h"
#include "tagcore/dimse/AbstractPresentationLUTBox.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/AbstractPrintOverlayBox.h"
#include "tagcore/dimse/PrintReferences.h"
#include "tagcore/dimse/StandardBox.h"

AbstractImageBox::AbstractImageBox(AbstractPrintManagementMeta& meta)
    : DICOMDataObject(TCEndian::LittleEndian), itsOverlayBoxes(64), itsLUTBoxes(64), itsState(&meta),
      itsPrintOverlayBoxes(64), itsPresentationLUTBoxes(64) {}

// The lists hold plain pointers, so the children have to be deleted explicitly before the members
// go.
AbstractImageBox::~AbstractImageBox() {
    DeleteAll();
}

void AbstractImageBox::Add(AbstractOverlayBox* box) {
    itsOverlayBoxes.append(box);
}
void AbstractImageBox::Add(AbstractLUTBox* box) {
    itsLUTBoxes.append(box);
}
void AbstractImageBox::Add(AbstractPrintOverlayBox* box) {
    itsPrintOverlayBoxes.append(box);
}
void AbstractImageBox::Add(AbstractPresentationLUTBox* box) {
    itsPresentationLUTBoxes.append(box);
}

// Waits once for the whole box, then empties all four lists; the box's UIDs and attributes are not
// touched.
int AbstractImageBox::DeleteAll() {
    itsState.WaitWhileInUse();
    itsOverlayBoxes.clearAndDestroy();
    itsLUTBoxes.clearAndDestroy();
    itsPrintOverlayBoxes.clearAndDestroy();
    itsPresentationLUTBoxes.clearAndDestroy();
    return 1;
}

int AbstractImageBox::ProtoGen() {
    DeleteAll();
    const StandardBox* message = itsState.Meta()->GetImageBox();
    UID sopClass;
    // The class is read into a local first, so the state changes only once the outcome is known.
    // On failure both UIDs are emptied, so no old identity remains, but the children are already
    // deleted.
    if (!message || !message->GetUID(sopClass)) {
        itsState.ClassUID() = UID();
        itsState.InstanceUID() = UID();
        return 0;
    }
    itsState.ClassUID() = sopClass;
    itsState.Meta()->GetNewSOPInstanceUID(sopClass, itsState.InstanceUID());
    return 1;
}

int AbstractImageBox::ResyncAbstractOverlayBoxs() {
    return PrintReferences::Resync(*this, 0x2020, 0x0130, itsOverlayBoxes);
}

// Uses the same sequence as ResyncAbstractOverlayBoxs, so the method called decides which of the
// two lists it is built from.
int AbstractImageBox::ResyncAbstractPrintOverlayBoxs() {
    return PrintReferences::Resync(*this, 0x2020, 0x0130, itsPrintOverlayBoxes);
}

int AbstractImageBox::ResyncAbstractLUTBoxs() {
    return PrintReferences::Resync(*this, 0x2020, 0x0140, itsLUTBoxes);
}

// AbstractFilmBox::SetImageBoxInstanceUIDS also adds to this sequence, but only for the first
// presentation LUT box; here the whole list is passed.
int AbstractImageBox::ResyncAbstractPresentationLUTBoxs() {
    return PrintReferences::Resync(*this, 0x2050, 0x0500, itsPresentationLUTBoxes);
}
