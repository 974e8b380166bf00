/*
 * Common groundwork for the C-service messages: it fills the group 0000 elements of a command,
 * examines received commands, and traces, sends and reads them. A builder calls Clear first, then
 * one of the header functions, then adds what its message needs. A reader calls Accepts before
 * ReadDataSet, because the data set may be fetched only after the command is known to be the
 * expected one. The functions keep no state of their own; the checks that are given an association
 * leave the reason for a refusal there as a result code and return 0.
 */
#include "tagcore/dimse/CServiceCommand.h"

#include <cstdio>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDU_Service.h"

namespace {

void WriteElements(const DICOMObject& object) {
    // A short listing: tag, type, length and, for short values, the value bytes as text or numbers.
    DICOMObject& walked = const_cast<DICOMObject&>(object);
    // The iterator is obtained from a non-const object, hence the cast; the loop itself only reads
    // the elements.
    DICOMObjectIterator& iterator = walked.GetIterator();
    for (VR* element = iterator.First(); element; element = iterator.Next()) {
        char line[64];
        std::snprintf(line, sizeof line, "(%04x,%04x) %s %u", element->GetGroup(), element->GetElement(),
                      element->GetTypeCodeAsString().data(), element->GetLength());
        gTCTracer << "\n" << line;
    }
}

} // namespace

void CServiceCommand::PutUID(DICOMCommandObject& command, unsigned short element, const RWCString& uid) {
    MVRFactory<VR> factory(command);
    // UIDs take a NUL as fill character, where the text and title functions below take a space, as
    // the standard pads them.
    command.Push(factory.GetVR(0x0000, element, uid, '\0'));
}

void CServiceCommand::PutUS(DICOMCommandObject& command, unsigned short element, unsigned short value) {
    MVRFactory<VR> factory(command);
    command.Push(factory.InternalGetVR(0x0000, element, value, nullptr));
}

void CServiceCommand::PutAE(DICOMCommandObject& command, unsigned short element, const AETitle& title) {
    MVRFactory<VR> factory(command);
    // Takes exactly 16 characters, the full width of an application entity title, without looking
    // for a terminator.
    command.Push(factory.GetVR(0x0000, element, RWCString(static_cast<const char*>(title), 16), ' '));
}

void CServiceCommand::PutText(DICOMCommandObject& command, unsigned short element, const RWCString& text) {
    MVRFactory<VR> factory(command);
    command.Push(factory.GetVR(0x0000, element, text, ' '));
}

void CServiceCommand::PutTags(DICOMCommandObject& command, unsigned short element,
                              const RWTValOrderedVector<MAttributeTag>& tags) {
    MVRFactory<VR> factory(command);
    // The factory works on a local copy, so the caller's const list is not handed to it.
    RWTValOrderedVector<MAttributeTag> copy(tags);
    command.Push(factory.InternalGetVR(0x0000, element, copy, nullptr));
}

void CServiceCommand::Clear(DICOMCommandObject& command) {
    command.Reset();
    // Command sets are little endian whatever transfer syntax was negotiated for the data sets.
    command.SetEndian(TCEndian::LittleEndian);
}

// Writes the part common to the requests. The data set type (0000,0800) is left to the caller,
// which must add it.
void CServiceCommand::PutRequestHeader(DICOMCommandObject& command, const RWCString& sopClass, unsigned short field,
                                       int priority) {
    PutUID(command, 0x0002, sopClass);
    PutUS(command, 0x0100, field);
    PutUS(command, 0x0110, GetNextMessageID());
    // priority is a switch, not the value: non-zero adds (0000,0700) with the value 0. C-ECHO has
    // no such element and passes 0.
    if (priority)
        PutUS(command, 0x0700, 0);
}

void CServiceCommand::PutResponseHeader(DICOMCommandObject& command, const DICOMCommandObject& request,
                                        const RWCString& serviceUID, unsigned short field,
                                        unsigned short dataSetType, unsigned short status) {
    RWCString affected;
    // The class named in the request wins; the service's own UID stands in only when the request
    // has none or an empty one.
    if (!AffectedSOPClass(request, affected))
        affected = serviceUID;
    unsigned short messageID = 0;
    // A request without a message ID is answered with 0 instead of failing.
    if (!request.GetUINT16(0x0000, 0x0110, messageID))
        messageID = 0;
    PutUID(command, 0x0002, affected);
    PutUS(command, 0x0100, field);
    PutUS(command, 0x0120, messageID);
    PutUS(command, 0x0800, dataSetType);
    PutUS(command, 0x0900, status);
}

void CServiceCommand::PutErrorDetail(DICOMCommandObject& command, const RWCString& comment,
                                     const RWTValOrderedVector<MAttributeTag>& offending) {
    if (!comment.isNull())
        PutText(command, 0x0902, comment);
    if (offending.entries() != 0)
        PutTags(command, 0x0901, offending);
}

// On 0 the caller's uid is left untouched, which lets PutResponseHeader fall back to another
// value.
int CServiceCommand::AffectedSOPClass(const DICOMObject& command, RWCString& uid) {
    RWCString text;
    if (!command.GetString(0x0000, 0x0002, text) || text.isNull())
        return 0;
    uid = text;
    return 1;
}

int CServiceCommand::CommandField(const DICOMObject& command, unsigned short& field) {
    return command.GetUINT16(0x0000, 0x0100, field);
}

// A command without the field gives 0, whatever value is asked for.
int CServiceCommand::HasCommandField(const DICOMObject& command, unsigned short field) {
    unsigned short value = 0;
    return CommandField(command, value) && value == field ? 1 : 0;
}

int CServiceCommand::HasDataSet(const DICOMObject& command) {
    unsigned short type = 0;
    // A missing (0000,0800) counts as no data set, so nothing is then read from the association.
    // Any value other than NoDataSet counts as present.
    if (!command.GetUINT16(0x0000, 0x0800, type))
        return 0;
    return type != NoDataSet ? 1 : 0;
}

int CServiceCommand::RequestIsForService(const DICOMCommandObject& request, const RWCString& serviceClass,
                                         PDU_Service& association) {
    RWCString requestClass;
    request.GetString(0x0000, 0x0002, requestClass);
    if (SameUID(requestClass, serviceClass))
        return 1;
    association.SetResultCode(TCSOPClassMismatch);
    return 0;
}

// The place is counted from 1 so that 0 can mean not found: a match with list[1] gives 2. With
// duplicates the first one counts.
int CServiceCommand::PlaceOfUID(const RWCString& uid, const char* const* list, int count) {
    for (int i = 0; i < count; ++i)
        if (SameUID(uid, list[i]))
            return i + 1;
    return 0;
}

int CServiceCommand::SameUID(const RWCString& a, const RWCString& b) {
    // A UID has at most 64 characters, so two identical strings of 65 are still reported as
    // different.
    if (a.length() > 64 || b.length() > 64)
        return 0;
    return a == b ? 1 : 0;
}

// Makes sure a failed query does not end with a success or pending status. 0xFF00 with no comment
// becomes 0xC001 with "Query error."; 0xA700 is already a failure and keeps both its status and
// its comment.
void CServiceCommand::FailedQueryStatus(unsigned short& status, RWCString& comment) {
    if (status != 0 && status != 0xFF00 && status != 0xFF01)
        return;
    status = 0xC001;
    if (comment.isNull())
        comment = "Query error.";
}

RWCString CServiceCommand::Text(const UID& uid) { return RWCString(static_cast<const char*>(uid)); }

void CServiceCommand::Trace(const char* prefix, const char* text, const DICOMObject* object) {
    if (!gTCTracer.Trace(TCTrace::TCTraceDimsec))
        return;
    gTCTracer << startentry << prefix << text;
    // The element listing needs the second trace level as well; a null object gives the text
    // alone.
    if (object && gTCTracer.Trace(TCTrace::TCTraceDimsecDicomObjects)) {
        gTCTracer << ":";
        WriteElements(*object);
    }
    gTCTracer << endentry;
}

void CServiceCommand::Trace(const char* prefix, const char* commandText, const DICOMObject& command,
                            const char* dataSetText, const DICOMObject& dataSet) {
    if (!gTCTracer.Trace(TCTrace::TCTraceDimsec))
        return;
    // Asked once, so that the command and the data set are either both listed or both left out of
    // the entry.
    const int objects = gTCTracer.Trace(TCTrace::TCTraceDimsecDicomObjects);
    gTCTracer << startentry << prefix << commandText;
    if (objects) {
        gTCTracer << ":";
        WriteElements(command);
    }
    gTCTracer << "\n" << prefix << dataSetText;
    if (objects) {
        gTCTracer << ":";
        WriteElements(dataSet);
    }
    gTCTracer << endentry;
}

int CServiceCommand::Accepts(const DICOMCommandObject& command, unsigned short field,
                             PDU_Service& association, const char* prefix, const char* commandText,
                             int dataSetRequired) {
    // Traced before the checks, so a refused command also appears in the trace.
    Trace(prefix, commandText, &command);
    if (!HasCommandField(command, field)) {
        association.SetResultCode(TCCommandNotSupported);
        return 0;
    }
    if (dataSetRequired && !HasDataSet(command)) {
        association.SetResultCode(TCDataSetMissing);
        return 0;
    }
    return 1;
}

int CServiceCommand::ReadDataSet(const DICOMCommandObject& command, PDU_Service& association,
                                 DICOMDataObject& dataSet, const char* prefix, const char* dataSetText) {
    // No data set announced is a success, and dataSet is not even reset; reading here would wait
    // for data the peer does not send.
    if (!HasDataSet(command))
        return 1;
    dataSet.Reset();
    const int result = association.Read(dataSet);
    // Traced only after a successful read, as a failed one may leave the data set incomplete.
    if (result)
        Trace(prefix, dataSetText, &dataSet);
    return result;
}

int CServiceCommand::WriteRequest(PDU_Service& association, DICOMCommandObject& command, TCResultCode built,
                                  const UID& sopClass, DICOMDataObject& identifier, const char* prefix,
                                  const char* commandText, const char* dataSetText) {
    // The caller passes its build result in, so that all requests report a failed build in the
    // same way and send nothing.
    if (built != TCNoError) {
        association.SetResultCode(built);
        return 0;
    }
    // Both parts are traced as one entry before sending, so the entry does not prove that they
    // were sent.
    Trace(prefix, commandText, command, dataSetText, identifier);
    // The 0 keeps the message open for the identifier, whose write ends it with 1. If the command
    // fails, the identifier is not sent.
    if (!association.Write(command, sopClass, 0))
        return 0;
    return association.Write(identifier, sopClass, 1);
}
