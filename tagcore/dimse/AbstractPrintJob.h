#pragma once

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// A print job on the printer: made for the response to a print request, kept by the film session when the
// response names the job in its Referenced Print Job Sequence (2100,0500). Its attributes are those of the
// job's N-EVENT-REPORTs and N-GET responses.
class TAGCORE_API AbstractPrintJob : public DICOMDataObject {
public:
    // Class UID from the meta's print job message; empty instance UID.
    explicit AbstractPrintJob(AbstractPrintManagementMeta& meta);
    AbstractPrintJob(const AbstractPrintJob& other);
    AbstractPrintJob& operator=(const AbstractPrintJob& other);
    // Waits while the object is in use.
    ~AbstractPrintJob() override;

    virtual int GetSOPInstanceUID(UID& uid);
    virtual int SetSOPInstanceUID(const UID& uid);

    // The first item of (2100,0500) of the job's class that names an instance gives the job its UIDs (1);
    // 0 without one.
    int ProtoGen();
    // Waits while the object is in use; 1.
    int DeleteAll();

    PrintObjectState& State() { return itsState; }
    const PrintObjectState& State() const { return itsState; }

private:
    PrintObjectState itsState;
};
