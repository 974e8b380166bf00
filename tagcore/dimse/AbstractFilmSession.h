#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicPrintJob.h"
#include "tagcore/dimse/BasicPrinter.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintJob;

// The film session of a print session: its own elements are the film session's attributes; it owns the
// print jobs the printer named, and holds one message object each of the film session, printer and print
// job SOP classes. It is the base of the meta SOP class objects, which own the whole tree.
class TAGCORE_API AbstractFilmSession : public DICOMDataObject {
public:
    AbstractFilmSession();
    // Waits while the session is in use, then deletes its children.
    ~AbstractFilmSession() override;
    AbstractFilmSession(const AbstractFilmSession&) = delete;
    AbstractFilmSession& operator=(const AbstractFilmSession&) = delete;

    // Appends a child; the session takes it.
    void Add(AbstractPrintJob* job);
    RWTPtrOrderedVector<AbstractPrintJob>& GetPrintJobs() { return itsPrintJobs; }

    // Whether the printer has created the session (set by the requester side).
    void SetCreated(int created) { itsCreated = created; }
    int IsCreated() const { return itsCreated; }

    // Waits while the session is in use, then deletes every child; 1.
    int DeleteAll();

    // A new SOP instance UID for an instance of the class, made by a provider. The default answers
    // "You.Need.To.Override.This.For.An.SCP" and 0.
    virtual int GetNewSOPInstanceUID(const UID& sopClass, UID& newInstance);
    // Provider hooks after a box is stored and before it is read back; the defaults do nothing (1).
    virtual int ActionStore(DICOMDataObject& box);
    virtual int ActionRetreive(DICOMDataObject& box);

    PrintObjectState& State() { return itsState; }
    const PrintObjectState& State() const { return itsState; }
    const BasicFilmSession& GetFilmSessionMessage() const { return itsFilmSessionMessage; }
    const BasicPrinter& GetPrinterMessage() const { return itsPrinterMessage; }
    const BasicPrintJob& GetPrintJobMessage() const { return itsPrintJobMessage; }

private:
    RWTPtrOrderedVector<AbstractPrintJob> itsPrintJobs;
    PrintObjectState itsState;
    BasicFilmSession itsFilmSessionMessage;
    BasicPrinter itsPrinterMessage;
    BasicPrintJob itsPrintJobMessage;
    int itsCreated = 0;
};
