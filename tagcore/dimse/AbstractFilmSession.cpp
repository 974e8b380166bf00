#include "tagcore/dimse/AbstractFilmSession.h"

#include "tagcore/dimse/AbstractPrintJob.h"

AbstractFilmSession::AbstractFilmSession() : DICOMDataObject(TCEndian::LittleEndian), itsPrintJobs(64) {}

AbstractFilmSession::~AbstractFilmSession() {
    DeleteAll();
}

void AbstractFilmSession::Add(AbstractPrintJob* job) {
    itsPrintJobs.append(job);
}

int AbstractFilmSession::DeleteAll() {
    itsState.WaitWhileInUse();
    itsPrintJobs.clearAndDestroy();
    return 1;
}

int AbstractFilmSession::GetNewSOPInstanceUID(const UID&, UID& newInstance) {
    newInstance.Set("You.Need.To.Override.This.For.An.SCP", -1);
    return 0;
}

int AbstractFilmSession::ActionStore(DICOMDataObject&) {
    return 1;
}

int AbstractFilmSession::ActionRetreive(DICOMDataObject&) {
    return 1;
}
