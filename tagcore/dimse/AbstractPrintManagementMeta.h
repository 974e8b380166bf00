#pragma once

#include "tagcore/dimse/AbstractFilmSession.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrinter;
class AbstractPrintJob;
class DICOMCommandObject;
class ErrorDescription;
class PDU_Service;

// One print session against a DICOM printer (requester side) or inside one (provider side). It is itself
// the film session and owns the printer object. An application derives from it and supplies the error
// handler and the event handlers.
class TAGCORE_API AbstractPrintManagementMeta : public AbstractFilmSession {
public:
    AbstractPrintManagementMeta();
    // Deletes the printer object, then what the session owns.
    ~AbstractPrintManagementMeta() override;

    // An event of the printer or of a print job; the result is not used.
    virtual int PrinterEvent(AbstractPrinter* printer, const UID& instance, unsigned short eventTypeID,
                             void* userArg) = 0;
    virtual void* SetPrinterEventUserArg(void* userArg);
    virtual int PrintJobEvent(AbstractPrintJob* job, const UID& instance, unsigned short eventTypeID,
                              void* userArg) = 0;
    virtual void* SetPrintJobEventUserArg(void* userArg);
    // A failing request's report: 0 makes it fail, nonzero lets it go on as if it had succeeded.
    virtual int HandleError(const ErrorDescription& error) = 0;
    // N-GET of the printer's attributes that data names (the printer's instance), or of a print job's.
    virtual int GetPrinter(PDU_Service& association, DICOMDataObject& data);
    virtual int GetPrintJob(PDU_Service& association, const UID& instance, DICOMDataObject& data);

    // An N-EVENT-REPORT-RQ received while a response is awaited: answered and handed to PrinterEvent (the
    // printer's instance) or PrintJobEvent (a job of the list); a report for another print job is answered
    // without a handler call. 0 when the command is no event report of the printer or print job class.
    virtual int ReadEventReport(PDU_Service& association, const DICOMCommandObject& request);

    AbstractPrinter& GetPrinterObject() { return *itsPrinter; }

private:
    AbstractPrinter* itsPrinter;
    void* itsPrinterEventUserArg = nullptr;
    void* itsPrintJobEventUserArg = nullptr;
};
