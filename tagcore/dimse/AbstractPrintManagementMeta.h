#pragma once

#include "tagcore/dimse/AbstractFilmSession.h"
#include "tagcore/dimse/BasicAnnotationBox.h"
#include "tagcore/dimse/BasicFilmBox.h"
#include "tagcore/dimse/ImageOverlayBox.h"
#include "tagcore/dimse/PresentationLUTBox.h"
#include "tagcore/dimse/PrintOverlayBox.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrinter;
class AbstractPrintJob;
class DICOMCommandObject;
class ErrorDescription;
class PDU_Service;
class StandardAdvancedBox;
class StandardBox;

// One print session against a DICOM printer (requester side) or inside one (provider side), for one print
// management meta SOP class. It is itself the film session, owns the object tree and the printer object, and
// holds one message object of each SOP class it uses. An application derives from one of the four meta
// classes and supplies the error handler, the event handlers and the film box print hook.
//
// Requester:  meta.Add(filmBox) ... ; meta.PrintSession(association, job); meta.Delete(association);
// Provider:   while (association.ReadCommand(command)) meta.Read(association, command);
class TAGCORE_API AbstractPrintManagementMeta : public AbstractFilmSession {
public:
    AbstractPrintManagementMeta();
    // Deletes the printer object, then what the session owns.
    ~AbstractPrintManagementMeta() override;

    virtual StandardAdvancedBox* GetPresentationLUTBox() = 0;
    // An event of the printer or of a print job; the result is not used.
    virtual int PrinterEvent(AbstractPrinter* printer, const UID& instance, unsigned short eventTypeID,
                             void* userArg) = 0;
    virtual void* SetPrinterEventUserArg(void* userArg);
    virtual int PrintJobEvent(AbstractPrintJob* job, const UID& instance, unsigned short eventTypeID,
                              void* userArg) = 0;
    virtual void* SetPrintJobEventUserArg(void* userArg);
    // A failing request's report: 0 makes it fail, nonzero lets it go on as if it had succeeded.
    virtual int HandleError(const ErrorDescription& error) = 0;
    // N-GET of the printer's attributes that data names, or of a print job's.
    virtual int GetPrinter(PDU_Service& association, DICOMDataObject& data);
    virtual int GetPrintJob(PDU_Service& association, const UID& instance, DICOMDataObject& data);
    virtual StandardBox* GetImageBox() = 0;
    virtual StandardAdvancedBox* GetLUTBox() = 0;
    // Provider handling of the film session's and the film boxes' requests.
    virtual int ReadBasicFilmSession(PDU_Service& association, const DICOMCommandObject& request,
                                     unsigned short commandField, const UID& instance);
    virtual int ReadBasicFilmBox(PDU_Service& association, const DICOMCommandObject& request,
                                 unsigned short commandField, const UID& instance);
    // Provider hooks for printing one film box or the session.
    virtual int ActionPrintFilmBox(AbstractFilmBox* box, DICOMDataObject& actionInformation) = 0;
    virtual int ActionPrint(AbstractFilmSession* session, DICOMDataObject& actionInformation);
    // Provider gate for every request; 1.
    virtual int AcceptSOPClass(const UID& sopClass);
    // Provider: how many annotation boxes a new film box gets (named in (2010,0520) of the answer); the
    // count belongs to the printer's annotation display formats. 0.
    virtual unsigned AnnotationPositions(const AbstractFilmBox& box);
    // The image box message's Read and Write.
    virtual int ReadBox(PDU_Service& association, const DICOMCommandObject& request,
                        DICOMDataObject& box) = 0;
    virtual int WriteBox(PDU_Service& association, const UID& instance, DICOMDataObject& box) = 0;

    // ---- Requester ----
    // Creates on the printer what is not created yet: the session, then each film box with its print
    // overlay and presentation LUT boxes (the first of each), image boxes and annotation boxes.
    int Write(PDU_Service& association);
    // Write, then print the session or one film box (0xFFFF: the last); printJob receives the instance of
    // the last print job the printer named (empty without one).
    int PrintSession(PDU_Service& association, UID& printJob);
    int PrintFilm(PDU_Service& association, UID& printJob, unsigned short filmBoxIndex);
    // N-DELETE of the session (nothing changes here) or of the last film box (removed here on success).
    int Delete(PDU_Service& association);
    int DeleteFilm(PDU_Service& association);
    // An N-EVENT-REPORT-RQ received while a response is awaited: answered and handed to PrinterEvent (the
    // printer's instance) or PrintJobEvent (a job of the list); a report for another print job is answered
    // without a handler call, one for another printer with 0x0112 (no such instance) and no handler call.
    // 0 when the command is no event report of the printer or print job class.
    virtual int ReadEventReport(PDU_Service& association, const DICOMCommandObject& request);

    // ---- Provider ----
    // One received request, routed by its class and instance (an N-GET of the printer is answered with the
    // attributes it names, without values); 1 when handled.
    int Read(PDU_Service& association, const DICOMCommandObject& request);

    AbstractPrinter& GetPrinterObject() { return *itsPrinter; }
    const BasicFilmBox& GetFilmBoxMessage() const { return itsFilmBoxMessage; }
    const BasicAnnotationBox& GetAnnotationBoxMessage() const { return itsAnnotationBoxMessage; }
    const ImageOverlayBox& GetImageOverlayBoxMessage() const { return itsImageOverlayBoxMessage; }
    const PrintOverlayBox& GetPrintOverlayBoxMessage() const { return itsPrintOverlayBoxMessage; }
    const PresentationLUTBox& GetPresentationLUTBoxMessage() const { return itsPresentationLUTBoxMessage; }
    PresentationLUTBox& GetPresentationLUTBoxMessage() { return itsPresentationLUTBoxMessage; }

private:
    int WriteFilmBox(PDU_Service& association, AbstractFilmBox& box);
    int PrintJobResult(UID& printJob);
    int ReadBoxRequest(PDU_Service& association, const DICOMCommandObject& request, unsigned short field,
                       const UID& instance);

    AbstractPrinter* itsPrinter;
    BasicFilmBox itsFilmBoxMessage;
    BasicAnnotationBox itsAnnotationBoxMessage;
    ImageOverlayBox itsImageOverlayBoxMessage;
    PrintOverlayBox itsPrintOverlayBoxMessage;
    PresentationLUTBox itsPresentationLUTBoxMessage;
    void* itsPrinterEventUserArg = nullptr;
    void* itsPrintJobEventUserArg = nullptr;
};
