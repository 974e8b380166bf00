/*
 * Keeps a print object's data set and its state together through copying, renaming and
 * destruction, waiting on the in-use counter before UIDs are regenerated or the object goes away.
 */
#include "tagcore/dimse/AbstractPrintLeaf.h"

#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/PrintObjectCopy.h"

AbstractPrintLeaf::AbstractPrintLeaf(AbstractPrintManagementMeta& meta)
    : DICOMDataObject(TCEndian::LittleEndian), itsState(&meta) {}

AbstractPrintLeaf::AbstractPrintLeaf(const AbstractPrintLeaf& other)
    : DICOMDataObject(other), itsState(other.itsState) {}

AbstractPrintLeaf& AbstractPrintLeaf::operator=(const AbstractPrintLeaf& other) {
    // Self-assignment is skipped because CopyElements would otherwise have the same data set as
    // source and target.
    if (this != &other) {
        CopyElements(*this, other);
        itsState = other.itsState;
    }
    return *this;
}

AbstractPrintLeaf::~AbstractPrintLeaf() {
    itsState.WaitWhileInUse();
}

int AbstractPrintLeaf::DeleteAll() {
    itsState.WaitWhileInUse();
    return 1;
}

int AbstractPrintLeaf::ProtoGenFrom(int known, const UID& sopClass) {
    itsState.WaitWhileInUse();
    if (!known) {
        itsState.ClassUID() = UID();
        itsState.InstanceUID() = UID();
        return 0;
    }
    itsState.ClassUID() = sopClass;
    Meta().GetNewSOPInstanceUID(sopClass, itsState.InstanceUID());
    return 1;
}
