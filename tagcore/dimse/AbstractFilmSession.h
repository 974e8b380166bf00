#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicPrintJob.h"
#include "tagcore/dimse/BasicPrinter.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractFilmBox;
class AbstractPrintJob;

// The film session of a print session: its own elements are the film session's attributes; it owns its
// film boxes and the print jobs the printer named, and holds one message object each of the film session,
// printer and print job SOP classes. It is the base of the meta SOP class objects, which own the whole tree.
class TAGCORE_API AbstractFilmSession : public DICOMDataObject {
public:
    AbstractFilmSession();
    // Waits while the session is in use, then deletes its children.
    ~AbstractFilmSession() override;
    AbstractFilmSession(const AbstractFilmSession&) = delete;
    AbstractFilmSession& operator=(const AbstractFilmSession&) = delete;

    // Append a child; the session takes it.
    void Add(AbstractFilmBox* box);
    void Add(AbstractPrintJob* job);
    RWTPtrOrderedVector<AbstractFilmBox>& GetFilmBoxes() { return itsFilmBoxes; }
    RWTPtrOrderedVector<AbstractPrintJob>& GetPrintJobs() { return itsPrintJobs; }

    // Whether the printer has created the session (set by the requester side).
    void SetCreated(int created) { itsCreated = created; }
    int IsCreated() const { return itsCreated; }

    // Waits while the session is in use, then deletes every child; 1.
    int DeleteAll();
    // Deletes the children, takes the film session class and a new instance from GetNewSOPInstanceUID; 1.
    int ProtoGen();
    // Rebuilds (2000,0500) from the film boxes and gives each film box a (2010,0500) item naming the session;
    // 0 when the session has no (2000,0500).
    int ResyncAbstractFilmBoxs();

    // A new SOP instance UID for an instance of the class, made by a provider. The default answers 0 and
    // sets "You.Need.To.Override.This.For.An.SCP", which a UID cannot hold: the instance comes back empty.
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
    RWTPtrOrderedVector<AbstractFilmBox> itsFilmBoxes;
    RWTPtrOrderedVector<AbstractPrintJob> itsPrintJobs;
    PrintObjectState itsState;
    BasicFilmSession itsFilmSessionMessage;
    BasicPrinter itsPrinterMessage;
    BasicPrintJob itsPrintJobMessage;
    int itsCreated = 0;
};
