/*
 * Gives a print job its identity: the constructor sets the class UID from the meta's message, and
 * ProtoGen then searches the job's own data set for an item of that class to get the instance.
 */
#include "tagcore/dimse/AbstractPrintJob.h"

#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"

AbstractPrintJob::AbstractPrintJob(AbstractPrintManagementMeta& meta) : AbstractPrintLeaf(meta) {
    meta.GetPrintJobMessage().GetUID(State().ClassUID());
}

int AbstractPrintJob::GetSOPInstanceUID(UID& uid) {
    uid = State().InstanceUID();
    return 1;
}

int AbstractPrintJob::SetSOPInstanceUID(const UID& uid) {
    State().InstanceUID() = uid;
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
        // Items of another class or without an instance are skipped and leave the UIDs as they
        // are, so a result of 0 changes nothing in the job.
        if (!item || !item->GetString(0x0008, 0x1150, sopClass) || !(State().ClassUID() == sopClass) ||
            !item->GetString(0x0008, 0x1155, sopInstance))
            continue;
        State().ClassUID().Set(sopClass);
        SetSOPInstanceUID(UID(sopInstance));
        return 1;
    }
    return 0;
}
