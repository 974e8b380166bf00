/*
 * Answers an N-DELETE request, or accepts such an answer, with a command alone.
 */
#include "tagcore/dimse/NDeleteRSP.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/NServiceCommand.h"

int NDeleteRSP::Write(PDU_Service& association, const DICOMCommandObject& request, const UID& instance,
                      unsigned short status, const RWCString& errorComment,
                      const RWTValOrderedVector<MAttributeTag>& offendingElements) const {
    UID sopClass;
    // Decides whether the service may answer at all; the class written is the request's own if it
    // has one.
    const int known = GetUID(sopClass);
    return NServiceCommand::WriteResponse(association, NServiceCommand::Delete, known, sopClass, request,
                                          instance, 0, status, errorComment, offendingElements, nullptr);
}

int NDeleteRSP::Read(const DICOMCommandObject& command, PDU_Service& association) const {
    // A failing status in the response does not make this return 0; the caller checks it in
    // command.
    return NServiceCommand::ReadResponse(NServiceCommand::Delete, command, association, nullptr);
}
