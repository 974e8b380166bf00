/*
 * Owns the top of the print tree and links it in both directions: the session refers to its film
 * boxes, and each film box refers back to the session. ProtoGen sets the session's identity, which
 * ResyncAbstractFilmBoxs then writes into the boxes, so it has to run first.
 */
#include "tagcore/dimse/AbstractFilmSession.h"

#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dimse/AbstractFilmBox.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/PrintReferences.h"

AbstractFilmSession::AbstractFilmSession()
    : DICOMDataObject(TCEndian::LittleEndian), itsFilmBoxes(64), itsPrintJobs(64) {}

AbstractFilmSession::~AbstractFilmSession() {
    DeleteAll();
}

void AbstractFilmSession::Add(AbstractFilmBox* box) {
    itsFilmBoxes.append(box);
}

void AbstractFilmSession::Add(AbstractPrintJob* job) {
    itsPrintJobs.append(job);
}

int AbstractFilmSession::DeleteAll() {
    itsState.WaitWhileInUse();
    // Destroying a film box runs its destructor, which waits for that box and deletes its own
    // children in turn.
    itsFilmBoxes.clearAndDestroy();
    itsPrintJobs.clearAndDestroy();
    return 1;
}

int AbstractFilmSession::ProtoGen() {
    DeleteAll();
    itsFilmSessionMessage.GetUID(itsState.ClassUID());
    // A virtual call, so a derived provider's override supplies the instance.
    GetNewSOPInstanceUID(itsState.ClassUID(), itsState.InstanceUID());
    return 1;
}

int AbstractFilmSession::ResyncAbstractFilmBoxs() {
    // On failure no film box has been given a back reference yet.
    if (!PrintReferences::Resync(*this, 0x2000, 0x0500, itsFilmBoxes))
        return 0;
    for (size_t i = 0; i < itsFilmBoxes.entries(); ++i) {
        AbstractFilmBox* box = itsFilmBoxes[i];
        if (!box)
            continue;
        // A film box may lack the sequence, so an empty one is pushed first; the lookup below then
        // finds one in either case.
        if (!box->HasAttribute(0x2010, 0x0500)) {
            MVRFactory<VR> factory(*box);
            box->Push(factory.GetSequenceVR(0x2010, 0x0500));
        }
        PrintReferences::AddItem(box->GetVR(0x2010, 0x0500), itsState.ClassUID(), itsState.InstanceUID());
    }
    return 1;
}

int AbstractFilmSession::GetNewSOPInstanceUID(const UID&, UID& newInstance) {
    // The text starts with a letter, so UID::Set clears newInstance instead of storing it.
    newInstance.Set("You.Need.To.Override.This.For.An.SCP", -1);
    return 0;
}

int AbstractFilmSession::ActionStore(DICOMDataObject&) {
    return 1;
}

int AbstractFilmSession::ActionRetreive(DICOMDataObject&) {
    return 1;
}
