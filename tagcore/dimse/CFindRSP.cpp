/*
 * Builds, sends and reads C-FIND responses. Both Write overloads go through WriteCommand, which
 * sends the command on the association's current context; the overload with an identifier then
 * sends the data set on the same context. The data set type passed down decides both what the
 * command announces and whether the command ends the message, so the two cannot disagree.
 */
#include "tagcore/dimse/CFindRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/network/PDU_Service.h"

namespace {
const char* const kWritePrefix = "CFindRSP::Write(): ";
const char* const kReadPrefix = "CFindRSP::Read(): ";
} // namespace

CFindRSP::~CFindRSP() = default;

TCResultCode CFindRSP::BuildCommand(DICOMCommandObject& command, const DICOMCommandObject& request,
                                    unsigned short status, const RWCString& errorComment,
                                    const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                    unsigned short dataSetType) const {
    UID sopClass;
    if (!GetUID(sopClass))
        return TCSOPClassNotSupported;
    CServiceCommand::Clear(command);
    CServiceCommand::PutResponseHeader(command, request, CServiceCommand::Text(sopClass),
                                       CServiceCommand::CFindRSPField, dataSetType, status);
    // Adds the error comment and the offending tags only where they are not empty.
    CServiceCommand::PutErrorDetail(command, errorComment, offendingElements);
    return TCNoError;
}

int CFindRSP::WriteCommand(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                           const RWCString& errorComment,
                           const RWTValOrderedVector<MAttributeTag>& offendingElements, unsigned short dataSetType,
                           UID& sopClass) const {
    // Tested here so that the failure reaches the association; BuildCommand asks the same question
    // again, which is why its result is not examined below.
    if (!GetUID(sopClass)) {
        association.SetResultCode(TCSOPClassNotSupported);
        return 0;
    }
    DICOMCommandObject command(TCEndian::LittleEndian);
    BuildCommand(command, request, status, errorComment, offendingElements, dataSetType);
    CServiceCommand::Trace(kWritePrefix, "CFindRSP Response Command Written", &command);
    // With an identifier to follow, finish is 0 and the data set write ends the message; without
    // one the command itself ends it.
    const int finish = dataSetType == CServiceCommand::NoDataSet ? 1 : 0;
    return association.Write(command, association.GetCurrentPresentationContextID(), finish);
}

int CFindRSP::Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                    const RWCString& errorComment, const RWTValOrderedVector<MAttributeTag>& offendingElements,
                    DICOMDataObject& identifier) const {
    UID sopClass;
    // If the command could not be sent, the identifier is not sent either, and the result code is
    // left as it was set.
    if (!WriteCommand(association, request, status, errorComment, offendingElements,
                      CServiceCommand::DataSetPresent, sopClass))
        return 0;
    CServiceCommand::Trace(kWritePrefix, "CFindRSP Response Dataset Written", &identifier);
    return association.Write(identifier, association.GetCurrentPresentationContextID(), 1);
}

int CFindRSP::Write(PDU_Service& association, const DICOMCommandObject& request, unsigned short status,
                    const RWCString& errorComment,
                    const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    // Both pending codes are refused before anything is sent; a final status such as 0x0000
    // passes.
    if (status == 0xFF00 || status == 0xFF01) {
        // A pending response carries a match.
        association.SetResultCode(TCInvalidArgument);
        return 0;
    }
    UID sopClass;
    return WriteCommand(association, request, status, errorComment, offendingElements, CServiceCommand::NoDataSet,
                        sopClass);
}

int CFindRSP::Read(const DICOMCommandObject& response, PDU_Service& association, DICOMDataObject& identifier) const {
    // The 0 makes the data set optional, since a final response has none. Read then returns 1 and
    // leaves identifier unchanged, so the caller must look at the status before using it.
    if (!CServiceCommand::Accepts(response, CServiceCommand::CFindRSPField, association, kReadPrefix,
                                  "CFindRSP Response Command Read", 0))
        return 0;
    return CServiceCommand::ReadDataSet(response, association, identifier, kReadPrefix,
                                        "CFindRSP Response Dataset Read");
}
