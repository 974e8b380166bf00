#include "tagcore/dimse/AbstractPrintManagementMeta.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/AbstractPrinter.h"

AbstractPrintManagementMeta::AbstractPrintManagementMeta() : itsPrinter(new AbstractPrinter(*this)) {}

AbstractPrintManagementMeta::~AbstractPrintManagementMeta() {
    delete itsPrinter;
}

void* AbstractPrintManagementMeta::SetPrinterEventUserArg(void* userArg) {
    void* previous = itsPrinterEventUserArg;
    itsPrinterEventUserArg = userArg;
    return previous;
}

void* AbstractPrintManagementMeta::SetPrintJobEventUserArg(void* userArg) {
    void* previous = itsPrintJobEventUserArg;
    itsPrintJobEventUserArg = userArg;
    return previous;
}

int AbstractPrintManagementMeta::GetPrinter(PDU_Service& association, DICOMDataObject& data) {
    return GetPrinterMessage().WriteGet(association, itsPrinter->State().InstanceUID(), data, *this);
}

int AbstractPrintManagementMeta::GetPrintJob(PDU_Service& association, const UID& instance,
                                             DICOMDataObject& data) {
    return GetPrintJobMessage().WriteGet(association, instance, data, *this);
}

int AbstractPrintManagementMeta::ReadEventReport(PDU_Service& association,
                                                 const DICOMCommandObject& request) {
    RWCString named;
    request.GetString(0x0000, 0x1000, named);
    const UID instance(named);
    unsigned short eventType = 0;
    request.GetUINT16(0x0000, 0x1002, eventType);
    if (GetPrinterMessage().ReadEventReport(association, request, *itsPrinter,
                                            itsPrinter->State().InstanceUID())) {
        PrinterEvent(itsPrinter, instance, eventType, itsPrinterEventUserArg);
        return 1;
    }
    RWTPtrOrderedVector<AbstractPrintJob>& jobs = GetPrintJobs();
    for (size_t i = 0; i < jobs.entries(); ++i) {
        AbstractPrintJob* job = jobs[i];
        if (job &&
            GetPrintJobMessage().ReadEventReport(association, request, *job, job->State().InstanceUID())) {
            PrintJobEvent(job, instance, eventType, itsPrintJobEventUserArg);
            return 1;
        }
    }
    DICOMDataObject scratch(TCEndian::LittleEndian);
    return GetPrintJobMessage().ReadEventReport(association, request, scratch, UID());
}
