#pragma once

#include "tagcore/dimse/NEventReportRQ.h"
#include "tagcore/dimse/NEventReportRSP.h"
#include "tagcore/dimse/NGetRQ.h"
#include "tagcore/dimse/NGetRSP.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// The printer and print job SOP classes: N-GET of their status and their N-EVENT-REPORTs, on both sides.
class TAGCORE_API StandardStatus : public NGetRQ,
                                   public NGetRSP,
                                   public NEventReportRQ,
                                   public NEventReportRSP {
public:
    StandardStatus() = default;
    StandardStatus(const StandardStatus&) = default;
    StandardStatus& operator=(const StandardStatus&) = default;
    int GetUID(UID& uid) const override;
    virtual int uGetUID(UID& uid) const = 0;

    // N-GET of the attributes that data holds; the response's values replace them. A failure status fails
    // it after a report to the meta object's error handler (the status, and the response's error comment or
    // else the status's meaning); warnings count as success.
    int WriteGet(PDU_Service& association, const UID& instance, DICOMDataObject& data,
                 AbstractPrintManagementMeta& meta) const;
    // A received N-GET of this class, answered with Success and the requested attributes (without values).
    int ReadGet(PDU_Service& association, const DICOMCommandObject& request) const;
    // A received N-EVENT-REPORT of this class (for expectedInstance unless that is empty): data (emptied
    // first) receives the event information, and the report is answered with Success and its event type.
    int ReadEventReport(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data,
                        const UID& expectedInstance) const;
    // A received N-EVENT-REPORT of this class, for any instance, answered with the status (0x0112 for an
    // instance nobody here knows); its event information is read and dropped.
    int RefuseEventReport(PDU_Service& association, const DICOMCommandObject& request,
                          unsigned short status) const;
    // Sends an N-EVENT-REPORT with data and reads one command: 1 when it is the N-EVENT-REPORT-RSP and its
    // data set, if any, could be read into data (emptied first). The status is not examined.
    int WriteEventReport(PDU_Service& association, const UID& instance, unsigned short eventTypeID,
                         DICOMDataObject& data) const;

protected:
    ~StandardStatus() = default;

private:
    // ReadEventReport answering with the status.
    int AnswerEventReport(PDU_Service& association, const DICOMCommandObject& request, DICOMDataObject& data,
                          const UID& expectedInstance, unsigned short status) const;
};
