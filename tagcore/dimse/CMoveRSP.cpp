/*
 * Builds, sends and reads C-MOVE responses, which report the progress of a move through
 * sub-operation counts. Both Write overloads hand their counts to WriteCommand, which fills the
 * command through BuildCommand and sends it on the association's current context. The overload
 * with an identifier then sends that data set as a second write on the same context. Reading
 * accepts a response with or without a data set.
 */
#include "tagcore/dimse/CMoveRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

namespace {
const char* const kWritePrefix = "CMoveRSP::Write(): ";
const char* const kReadPrefix = "CMoveRSP::Read(): ";
} // namespace

CMoveRSP::~CMoveRSP() = default;

TCResultCode CMoveRSP::BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request,
                                    unsigned short status, unsigned short remaining, unsigned short completed,
                                    unsigned short failed, unsigned short warning, const RWCString& errorComment,
                                    const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                    unsigned short dataSetType) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    // Reached only with a valid UID, so a failed build leaves the command untouched.
    CServiceCommand::Clear(command);
    CServiceCommand::PutResponseHeader(command, request, CServiceCommand::Text(sopClass),
                                       CServiceCommand::CMoveRSPField, dataSetType, status);
    // 0xFF00 is the only status treated as pending here; 0xFF01, which C-FIND also knows, is not.
    const int pending = status == 0xFF00;
    // The remaining count is dropped without notice for other statuses: status 0x0000 with
    // remaining 2 sends no (0000,1020).
    if (pending)
        CServiceCommand::PutUS(command, 0x1020, remaining);
    // The three counts go as a group, so a reader that finds one finds all. Status 0x0000 with
    // completed 3, failed 0 and warning 0 writes 3, 0 and 0; with all three 0 nothing is written.
    // Status 0xFF00 writes them even when they are all 0.
    if (pending || completed != 0 || failed != 0 || warning != 0) {
        CServiceCommand::PutUS(command, 0x1021, completed);
        CServiceCommand::PutUS(command, 0x1022, failed);
        CServiceCommand::PutUS(command, 0x1023, warning);
    }
    CServiceCommand::PutErrorDetail(command, errorComment, offendingElements);
    return TCNoError;
}

int CMoveRSP::WriteCommand(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                           unsigned short remaining, unsigned short completed, unsigned short failed,
                           unsigned short warning, const RWCString& errorComment,
                           const RWTValOrderedVector<MAttributeTag>& offendingElements, unsigned short dataSetType,
                           UID& sopClass) const {
    // Sets the association's result code, which BuildCommand cannot do. Since the UID is known to
    // exist after this test, the result of BuildCommand is not examined.
    if (!GetUID(sopClass)) {
        association.SetResultCode(TCSOPClassNotSupported);
        return 0;
    }
    DICOMCommandObject command(TCEndian::LittleEndian);
    BuildCommand(command, request, status, remaining, completed, failed, warning, errorComment, offendingElements,
                 dataSetType);
    CServiceCommand::Trace(kWritePrefix, "CMoveRSP Response Command Written", &command);
    // A C-MOVE response command always finishes its PDU, also when an identifier follows.
    return association.Write(command, association.GetCurrentPresentationContextID(), 1);
}

int CMoveRSP::Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                    unsigned short remaining, unsigned short completed, unsigned short failed,
                    unsigned short warning, const RWCString& errorComment,
                    const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID sopClass;
    // sopClass is needed only as the output argument; the response goes out by context ID.
    return WriteCommand(association, request, status, remaining, completed, failed, warning, errorComment,
                        offendingElements, CServiceCommand::NoDataSet, sopClass);
}

int CMoveRSP::Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                    unsigned short remaining, unsigned short completed, unsigned short failed,
                    unsigned short warning, const RWCString& errorComment,
                    const RWTValOrderedVector<MAttributeTag>& offendingElements,
                    DICOMDataObject& identifier) const {
    UID sopClass;
    // DataSetPresent makes the command announce the identifier, so the peer will wait for it; the
    // second write must follow at once.
    if (!WriteCommand(association, request, status, remaining, completed, failed, warning, errorComment,
                      offendingElements, CServiceCommand::DataSetPresent, sopClass))
        return 0;
    CServiceCommand::Trace(kWritePrefix, "CMoveRSP Response Dataset Written", &identifier);
    return association.Write(identifier, association.GetCurrentPresentationContextID(), 1);
}

int CMoveRSP::Read(const DICOMCommandObject& response, PDU_Service& association, DICOMDataObject& identifier) const {
    // The data set is optional. When the response announces none, Read returns 1 and identifier
    // keeps its earlier content.
    if (!CServiceCommand::Accepts(response, CServiceCommand::CMoveRSPField, association, kReadPrefix,
                                  "CMoveRSP Response Command Read", 0))
        return 0;
    return CServiceCommand::ReadDataSet(response, association, identifier, kReadPrefix,
                                        "CMoveRSP Response Dataset Read");
}
