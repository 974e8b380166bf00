#pragma once

#include "tagcore/dimse/AbstractPrintLeaf.h"
#include "tagcore/foundation/TagcoreApi.h"

// A print job on the printer: made for the response to a print request, kept by the film session when the
// response names the job in its Referenced Print Job Sequence (2100,0500). Its attributes are those of the
// job's N-EVENT-REPORTs and N-GET responses.
class TAGCORE_API AbstractPrintJob : public AbstractPrintLeaf {
public:
    // Class UID from the meta's print job message; empty instance UID.
    explicit AbstractPrintJob(AbstractPrintManagementMeta& meta);

    virtual int GetSOPInstanceUID(UID& uid);
    virtual int SetSOPInstanceUID(const UID& uid);

    // The first item of (2100,0500) of the job's class that names an instance gives the job its UIDs (1);
    // 0 without one.
    int ProtoGen();
};
