#pragma once

#include "tagcore/dimse/NActionRQ.h"
#include "tagcore/dimse/NActionRSP.h"
#include "tagcore/dimse/NCreateRQ.h"
#include "tagcore/dimse/NCreateRSP.h"
#include "tagcore/dimse/NDeleteRQ.h"
#include "tagcore/dimse/NDeleteRSP.h"
#include "tagcore/dimse/NSetRQ.h"
#include "tagcore/dimse/NSetRSP.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// The film session and film box SOP classes: create, set, delete and print, as requester (each request
// waits for its response, answering and handing on the printer's event reports meanwhile, and reports
// failures to the meta object's error handler) and as provider (a request of this class is read and
// answered with Success).
class TAGCORE_API StandardFilm : public NCreateRQ,
                                 public NCreateRSP,
                                 public NSetRQ,
                                 public NSetRSP,
                                 public NDeleteRQ,
                                 public NDeleteRSP,
                                 public NActionRQ,
                                 public NActionRSP {
public:
    StandardFilm() = default;
    StandardFilm(const StandardFilm&) = default;
    StandardFilm& operator=(const StandardFilm&) = default;
    // What uGetUID answers, for every message of the object.
    int GetUID(UID& uid) const override;
    virtual int uGetUID(UID& uid) const = 0;

    // ---- Requester ----
    // N-CREATE with data; an empty instance is left to the printer. data receives the response's attributes
    // and instance its (0000,1000).
    int WriteCreate(PDU_Service& association, UID& instance, DICOMDataObject& data,
                    AbstractPrintManagementMeta& meta) const;
    int WriteSet(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                 AbstractPrintManagementMeta& meta) const;
    // A failure status fails it after a report (the status, and the response's error comment or else the
    // status's meaning), whatever the error handler answers; warnings count as success.
    int WriteDelete(PDU_Service& association, const UID& instance, AbstractPrintManagementMeta& meta) const;
    // N-ACTION print (action type 1) without data; a print job named in the response joins the meta's jobs.
    int WritePrint(PDU_Service& association, const UID& instance, AbstractPrintManagementMeta& meta) const;

    // ---- Provider ----
    int ReadCreate(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;
    int ReadSet(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;
    int ReadDelete(PDU_Service& association, const DICOMCommandObject& request) const;
    int ReadPrint(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;
    // ReadCreate, ReadSet, ReadDelete, ReadPrint in this order; the first nonzero result.
    int Read(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data) const;

protected:
    ~StandardFilm() = default;
};
