#include "tagcore/dimse/AbstractPrinter.h"

#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/PrintObjectCopy.h"

AbstractPrinter::AbstractPrinter(AbstractPrintManagementMeta& meta)
    : DICOMDataObject(TCEndian::LittleEndian), itsState(&meta) {
    itsState.InstanceUID().Set("1.2.840.10008.5.1.1.17", -1);
    meta.GetPrinterMessage().GetUID(itsState.ClassUID());
}

AbstractPrinter::AbstractPrinter(const AbstractPrinter& other)
    : DICOMDataObject(other), itsState(other.itsState) {}

AbstractPrinter& AbstractPrinter::operator=(const AbstractPrinter& other) {
    if (this != &other) {
        CopyElements(*this, other);
        itsState = other.itsState;
    }
    return *this;
}

AbstractPrinter::~AbstractPrinter() = default;

int AbstractPrinter::GetSOPInstanceUID(UID& uid) {
    uid = itsState.InstanceUID();
    return 1;
}

int AbstractPrinter::SetSOPInstanceUID(const UID& uid) {
    itsState.InstanceUID() = uid;
    return 1;
}
