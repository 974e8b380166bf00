/*
 * Keeps the printer's instance and class UIDs in the inherited State(); the accessors read and
 * replace the instance UID there, and both return 1.
 */
#include "tagcore/dimse/AbstractPrinter.h"

#include "tagcore/dimse/AbstractPrintManagementMeta.h"

AbstractPrinter::AbstractPrinter(AbstractPrintManagementMeta& meta) : AbstractPrintLeaf(meta) {
    State().InstanceUID().Set("1.2.840.10008.5.1.1.17", -1);
    meta.GetPrinterMessage().GetUID(State().ClassUID());
}

AbstractPrinter::~AbstractPrinter() {
    State().InUse().store(0);
}

int AbstractPrinter::GetSOPInstanceUID(UID& uid) {
    uid = State().InstanceUID();
    return 1;
}

int AbstractPrinter::SetSOPInstanceUID(const UID& uid) {
    State().InstanceUID() = uid;
    return 1;
}
