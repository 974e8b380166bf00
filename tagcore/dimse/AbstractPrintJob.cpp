#include "tagcore/dimse/AbstractPrintJob.h"

#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/PrintObjectCopy.h"

AbstractPrintJob::AbstractPrintJob(AbstractPrintManagementMeta& meta)
    : DICOMDataObject(TCEndian::LittleEndian), itsState(&meta) {
    meta.GetPrintJobMessage().GetUID(itsState.ClassUID());
}

AbstractPrintJob::AbstractPrintJob(const AbstractPrintJob& other)
    : DICOMDataObject(other), itsState(other.itsState) {}

AbstractPrintJob& AbstractPrintJob::operator=(const AbstractPrintJob& other) {
    if (this != &other) {
        CopyElements(*this, other);
        itsState = other.itsState;
    }
    return *this;
}

AbstractPrintJob::~AbstractPrintJob() {
    itsState.WaitWhileInUse();
}

int AbstractPrintJob::GetSOPInstanceUID(UID& uid) {
    uid = itsState.InstanceUID();
    return 1;
}

int AbstractPrintJob::SetSOPInstanceUID(const UID& uid) {
    itsState.InstanceUID() = uid;
    return 1;
}

int AbstractPrintJob::DeleteAll() {
    itsState.WaitWhileInUse();
    return 1;
}

int AbstractPrintJob::ProtoGen() {
    VR* element = GetVR(0x2100, 0x0500);
    SequenceVR* sequence = element ? element->GetAsSequenceVR() : nullptr;
    if (!sequence || !sequence->GetSequenceArray())
        return 0;
    const RWTPtrOrderedVector<DICOMDataObject>& items = *sequence->GetSequenceArray();
    for (size_t i = 0; i < items.entries(); ++i) {
        const DICOMDataObject* item = items[i];
        RWCString sopClass, sopInstance;
        if (!item || !item->GetString(0x0008, 0x1150, sopClass) || !(itsState.ClassUID() == sopClass) ||
            !item->GetString(0x0008, 0x1155, sopInstance))
            continue;
        itsState.ClassUID().Set(sopClass);
        SetSOPInstanceUID(UID(sopInstance));
        return 1;
    }
    return 0;
}
