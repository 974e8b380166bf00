/*
 * Builds, sends and accepts the messages of the DICOM normalized services from one table of what
 * differs between them: command field, element numbers and trace texts. Going out, a command is
 * built, traced and sent, and a data set follows if the command announced one. Coming in, the
 * caller has already received the command; its field is checked and the announced data set is then
 * read from the association. Command and data set belong together, so nothing else may be written
 * or read on the association between them.
 */
#include "tagcore/dimse/NServiceCommand.h"

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDU_Service.h"

namespace {

// The trace texts of one message; a null data text means the message never carries a data set.
struct Texts {
    const char* readPrefix;
    const char* commandRead;
    // Null for the N-GET request and both N-DELETE messages, which ReadRequest and ReadResponse
    // finish before ReadAnnounced would use it.
    const char* dataRead;
    const char* writePrefix; // the command written (WriteCommand of a response)
    const char* commandWritten;
    const char* dataWritePrefix;
    // Also a switch: when it is null, WriteRequest and WriteResponse send no data set, even if the
    // caller passes one.
    const char* dataWritten;
};

// One row per service.
struct Row {
    // The response's field is this value with ResponseBit set: N-GET's 0x0110 becomes 0x8110.
    unsigned short requestField;
    // BuildResponse also looks here for the class named by the request it answers.
    unsigned short classElement;    // of the request
    unsigned short instanceElement; // of the request
    // With 0 the typeID argument of the Build functions is ignored; otherwise requests and
    // responses both write it here.
    unsigned short typeElement;     // event or action type, 0 for none
    Texts request;
    Texts response;
};

// Indexed by the value of the Service enumerator, so the rows must keep the enumerators' order; a
// row out of place would send one service under another's command field. Read the N-ACTION row as:
// field 0x0130, class in (0000,0003), instance in (0000,1001), action type in (0000,1008).
const Row kRows[] = {
    {0x0100,
     0x0002,
     0x1000,
     0x1002,
     {"NEventReportRQ::Read(): ", "NEventReport Request Command Read: ", "NEventReport Request Data Read: ",
      "NEventReportRQ::Write(): ", "NEventReport Request Command Written: ", "NEventReportRQ::Write(): ",
      "NEventReport Event Information DataSet Written: "},
     {"NEventReportRSP::Read(): ", "NEventReport Response Command Read: ",
      "NEventReport Event Reply DataSet Read: ", "NEventReportRSP::WriteCommand(): ",
      "NEventReport Response Command Written: ", "NEventReportRSP::Write(): ",
      "NEventReport Event Reply DataSet Written: "}},
    {0x0110,
     0x0003,
     0x1001,
     0,
     {"NGetRQ::Read(): ", "NGet Request Command Read: ", nullptr,
      "NGetRQ::Write(): ", "NGet Request Command Written: ", nullptr, nullptr},
     {"NGetRSP::Read(): ", "NGet Response Command Read: ", "NGet Event Reply DataSet Read: ",
      "NGetRSP::WriteCommand(): ", "NGet Response Command Written: ", "NGetRSP::Write(): ",
      "NGet Event Reply DataSet Written: "}},
    {0x0120,
     0x0003,
     0x1001,
     0,
     {"NSetRQ::Read(): ", "NSet Request Command Read: ", "NSet Modification List DataSet Read: ",
      "NSetRQ::Write(): ", "NSet Request Command Written: ", "NSetRQ::Write(): ",
      "NSet Modification List DataSet Written: "},
     {"NSetRSP::Read(): ", "NSet Response Command Read: ", "NSet Attribute DataSet Read: ",
      "NSetRSP::WriteCommand(): ", "NSet Response Command Written: ", "NSetRSP::Write(): ",
      "NSet Event Reply DataSet Written: "}},
    {0x0130,
     0x0003,
     0x1001,
     0x1008,
     {"NActionRQ::Read(): ", "NAction Request Command Read: ", "NAction Modification List DataSet Read: ",
      "NActionRQ::Write(): ", "NAction Request Command Written: ", "NActionRQ::Write(): ",
      "NAction Action Information DataSet Written: "},
     {"NActionRSP::Read(): ", "NAction Response Command Read: ", "NAction Attribute DataSet Read: ",
      "NActionRSP::WriteCommand(): ", "NAction Response Command Written: ", "NActionRSP::Write(): ",
      "NAction Event Reply DataSet Written: "}},
    {0x0140,
     0x0002,
     0x1000,
     0,
     {"NCreateRQ::Read(): ", "NCreate Request Command Read: ", "NCreate Modification List DataSet Read: ",
      "NCreateRQ::Write(): ", "NCreate Request Command Written: ", "NCreateRQ::Write(): ",
      "NCreate Attribute List DataSet Written: "},
     {"NCreateRSP::Read(): ", "NCreate Response Command Read: ", "NCreate Attribute DataSet Read: ",
      "NCreateRSP::WriteCommand(): ", "NCreate Response Command Written: ", "NCreateRSP::Write(): ",
      "NCreate Event Reply DataSet Written: "}},
    {0x0150,
     0x0003,
     0x1001,
     0,
     {"NDeleteRQ::Read(): ", "NDelete Request Command Read: ", nullptr,
      "NDeleteRQ::Write(): ", "NDelete Request Command Written: ", nullptr, nullptr},
     {"NDeleteRSP::Read(): ", "NDelete Response Command Read: ", nullptr,
      "NDeleteRSP::Write(): ", "NDelete Response Command Written: ", nullptr, nullptr}},
};

// The index is not range-checked, so service must be one of the enumerators that has a row.
const Row& RowOf(NServiceCommand::Service service) {
    return kRows[static_cast<int>(service)];
}

RWCString Text(const UID& uid) {
    return RWCString(static_cast<const char*>(uid));
}

// The tag of every element of the object in its order, group lengths left out.
RWTValOrderedVector<MAttributeTag> IdentifierList(const DICOMObject& attributes) {
    RWTValOrderedVector<MAttributeTag> tags;
    DICOMObjectIterator& iterator = const_cast<DICOMObject&>(attributes).GetIterator();
    for (VR* element = iterator.First(); element; element = iterator.Next()) {
        // Element 0x0000 of a group holds the group's length, which is not an attribute a peer
        // could be asked for.
        if (element->GetElement() == 0x0000)
            continue;
        const MAttributeTag tag(element->GetGroup(), element->GetElement());
        // Drops a repeated tag only when it directly follows its twin. From (0008,0000),
        // (0008,0018), (0008,0018), (0010,0010) the list becomes (0008,0018), (0010,0010).
        if (tags.entries() == 0 || !(tags[tags.entries() - 1] == tag))
            tags.append(tag);
    }
    return tags;
}

// One element without value per listed tag, typed from the object's dictionary, in the object's byte order.
void FillIdentifiers(DICOMDataObject& data, const RWTValOrderedVector<MAttributeTag>& tags) {
    // Earlier content goes first, so that afterwards the object holds nothing but the requested
    // tags.
    data.Reset();
    const InstanceSpecificDataDictionary& dictionary = data.GetDataDictionary();
    for (size_t i = 0; i < tags.entries(); ++i) {
        VR* element = new VR(tags[i].GetGroup(), tags[i].GetElement(), data.GetEndian());
        // The type has to be set before Push, which may delete the element. A tag the dictionary
        // does not know is still pushed, with the type its constructor gave it.
        if (const MDDEntry* entry = dictionary.Find(tags[i]))
            element->SetTypeCode(entry->GetTypeAsUshort());
        data.Push(element); // a refused element is deleted by Push
    }
}

// A data set of no element has no byte to send, and a message of no byte never leaves: such a data set is
// announced as none, so that the peer does not wait for it.
int Sendable(const DICOMDataObject* dataSet) {
    return dataSet && !dataSet->IsEmpty() ? 1 : 0;
}

} // namespace

unsigned short NServiceCommand::RequestField(Service service) {
    return RowOf(service).requestField;
}
// Holds for requests only; a response names its class in 0x0002 whatever the service.
unsigned short NServiceCommand::RequestClassElement(Service service) {
    return RowOf(service).classElement;
}
unsigned short NServiceCommand::RequestInstanceElement(Service service) {
    return RowOf(service).instanceElement;
}

// The writers call this before sending, so an entry appears even if the send then fails; the
// readers call it once the object has arrived.
void NServiceCommand::Trace(const char* prefix, const char* text, const DICOMObject& object) {
    if (!gTCTracer.Trace(TCTrace::TCTraceDimsen))
        return;
    // The entry opened here must be closed by endentry below, with the dump in between, so that
    // prefix, text and object form one entry.
    gTCTracer << startentry << prefix << text << "\n";
    gTCTracer.Dump(object);
    gTCTracer << endentry;
}

TCResultCode NServiceCommand::BuildRequest(DICOMCommandObject& command, Service service, int known,
                                           const UID& sopClass, const UID& instance, unsigned short typeID,
                                           unsigned short dataSetType, const DICOMObject* attributes) {
    // Tested before anything else: a refused request leaves command as it was and uses up no
    // message ID.
    if (!known)
        return TCSOPClassNotSupported;
    const Row& row = RowOf(service);
    // Overrides the caller: neither message may announce a data set, or the peer would wait for
    // one that never comes. WriteRequestCommand therefore reads the type back from the command.
    if (service == Get || service == Delete)
        dataSetType = NoDataSet;
    // Clearing first keeps elements of an earlier message out of this one.
    CServiceCommand::Clear(command);
    CServiceCommand::PutUID(command, row.classElement, Text(sopClass));
    CServiceCommand::PutUS(command, 0x0100, row.requestField);
    CServiceCommand::PutUS(command, 0x0110, GetNextMessageID());
    CServiceCommand::PutUS(command, 0x0700, 0);
    CServiceCommand::PutUS(command, 0x0800, dataSetType);
    // Only N-CREATE may omit the instance; for the other services the element is written even if
    // instance is null.
    if (service != Create || !instance.IsNull())
        CServiceCommand::PutUID(command, row.instanceElement, Text(instance));
    if (row.typeElement)
        CServiceCommand::PutUS(command, row.typeElement, typeID);
    if (service == Get) {
        // Without attributes the list is empty but still handed to PutTags. The tags travel in
        // (0000,1005) of the command itself.
        const RWTValOrderedVector<MAttributeTag> tags =
            attributes ? IdentifierList(*attributes) : RWTValOrderedVector<MAttributeTag>();
        CServiceCommand::PutTags(command, 0x1005, tags);
    }
    return TCNoError;
}

TCResultCode NServiceCommand::BuildResponse(DICOMCommandObject& command, Service service, int known,
                                            const UID& sopClass, const DICOMCommandObject& request,
                                            const UID& instance, unsigned short typeID, unsigned short status,
                                            const RWCString& errorComment,
                                            const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                            unsigned short dataSetType) {
    // Depends on the service's own class alone; the class named in the request is not compared
    // with it.
    if (!known)
        return TCSOPClassNotSupported;
    const Row& row = RowOf(service);
    RWCString affected = Text(sopClass);
    RWCString requested;
    if (request.GetString(0x0000, row.classElement, requested) && !requested.isNull())
        affected = requested;
    unsigned short messageID = 0;
    // A request without message ID is answered with 0 instead of being refused. The requester
    // matches the response to its request by this number.
    if (!request.GetUINT16(0x0000, 0x0110, messageID))
        messageID = 0;
    if (service == Delete)
        dataSetType = NoDataSet;
    CServiceCommand::Clear(command);
    // A response uses the affected class and instance elements, 0x0002 and 0x1000, even where the
    // request used 0x0003 and 0x1001, as N-GET does.
    CServiceCommand::PutUID(command, 0x0002, affected);
    CServiceCommand::PutUS(command, 0x0100, static_cast<unsigned short>(row.requestField | ResponseBit));
    CServiceCommand::PutUS(command, 0x0120, messageID);
    CServiceCommand::PutUS(command, 0x0800, dataSetType);
    CServiceCommand::PutUS(command, 0x0900, status);
    CServiceCommand::PutErrorDetail(command, errorComment, offendingElements);
    CServiceCommand::PutUID(command, 0x1000, Text(instance));
    if (row.typeElement)
        CServiceCommand::PutUS(command, row.typeElement, typeID);
    return TCNoError;
}

int NServiceCommand::WriteRequestCommand(PDU_Service& association, Service service, int known,
                                         const UID& sopClass, const UID& instance, unsigned short typeID,
                                         unsigned short dataSetType, const DICOMObject* attributes) {
    const Row& row = RowOf(service);
    // DICOM encodes command sets in little endian whatever transfer syntax was negotiated for the
    // data.
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode built =
        BuildRequest(command, service, known, sopClass, instance, typeID, dataSetType, attributes);
    if (built != TCNoError) {
        // The return value 0 says only that it failed; the reason is left on the association for
        // the caller.
        association.SetResultCode(built);
        return 0;
    }
    Trace(row.request.writePrefix, row.request.commandWritten, command);
    // Taken from the finished command, not from dataSetType, which BuildRequest may have replaced.
    // An N-DELETE called with DataSetPresent is thus announced as NoDataSet and sent with 1.
    unsigned short announced = NoDataSet;
    command.GetUINT16(0x0000, 0x0800, announced);
    // The last argument is 1 for the part that ends the message and 0 when a data set follows. A
    // wrong 0 would leave the message unfinished.
    return association.Write(command, sopClass, announced == NoDataSet ? 1 : 0);
}

int NServiceCommand::WriteResponseCommand(PDU_Service& association, Service service, int known,
                                          const UID& sopClass, const DICOMCommandObject& request,
                                          const UID& instance, unsigned short typeID, unsigned short status,
                                          const RWCString& errorComment,
                                          const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                          unsigned short dataSetType, UID& used) {
    const Row& row = RowOf(service);
    DICOMCommandObject command(TCEndian::LittleEndian);
    const TCResultCode built = BuildResponse(command, service, known, sopClass, request, instance, typeID,
                                             status, errorComment, offendingElements, dataSetType);
    if (built != TCNoError) {
        association.SetResultCode(built);
        return 0;
    }
    // Reads back which class BuildResponse chose, the request's or the service's own. When
    // building fails, used is left unchanged.
    RWCString affected;
    command.GetString(0x0000, 0x0002, affected);
    used.Set(affected);
    Trace(row.response.writePrefix, row.response.commandWritten, command);
    unsigned short announced = NoDataSet;
    command.GetUINT16(0x0000, 0x0800, announced);
    // A response goes out on the context the request came in on, not on one looked up by class. It
    // must therefore be written while that context is still the association's current one.
    return association.Write(command, association.GetCurrentPresentationContextID(),
                             announced == NoDataSet ? 1 : 0);
}

int NServiceCommand::WriteRequest(PDU_Service& association, Service service, int known, const UID& sopClass,
                                  const UID& instance, unsigned short typeID, DICOMDataObject* dataSet,
                                  const DICOMObject* attributes) {
    const Row& row = RowOf(service);
    // Settled before the command is built, because the command must announce exactly what follows.
    // An N-CREATE with an empty attribute list yields 0 here: NoDataSet is announced, the command
    // goes out alone and the result is 1.
    const int withData = Sendable(dataSet) && row.request.dataWritten;
    // If the command fails, the data set is held back; without its command the peer could not
    // assign it to a message.
    if (!WriteRequestCommand(association, service, known, sopClass, instance, typeID,
                             withData ? DataSetPresent : NoDataSet, attributes))
        return 0;
    if (!withData)
        return 1;
    Trace(row.request.dataWritePrefix, row.request.dataWritten, *dataSet);
    // Uses the same sopClass as the command, so that both parts are sent for one class; the 1
    // closes the message.
    return association.Write(*dataSet, sopClass, 1);
}

int NServiceCommand::WriteResponse(PDU_Service& association, Service service, int known, const UID& sopClass,
                                   const DICOMCommandObject& request, const UID& instance,
                                   unsigned short typeID, unsigned short status,
                                   const RWCString& errorComment,
                                   const RWTValOrderedVector<MAttributeTag>& offendingElements,
                                   DICOMDataObject* dataSet) {
    const Row& row = RowOf(service);
    const int withData = Sendable(dataSet) && row.response.dataWritten;
    // Needed for the call only: the data set below is addressed by presentation context, not by
    // class.
    UID used;
    if (!WriteResponseCommand(association, service, known, sopClass, request, instance, typeID, status,
                              errorComment, offendingElements, withData ? DataSetPresent : NoDataSet, used))
        return 0;
    if (!withData)
        return 1;
    Trace(row.response.dataWritePrefix, row.response.dataWritten, *dataSet);
    // The context must not change between command and reply, since both ask the association for
    // its current one.
    return association.Write(*dataSet, association.GetCurrentPresentationContextID(), 1);
}

namespace {

// The data set a command announces, read into data (emptied first) and traced.
int ReadAnnounced(PDU_Service& association, DICOMDataObject* data, const Texts& texts) {
    // Takes the data set when the caller passed null. It still has to be read, or the next read
    // would meet it in place of a command.
    DICOMDataObject scratch(TCEndian::LittleEndian);
    DICOMDataObject& target = data ? *data : scratch;
    // Happens before the read, so after a failed read the caller's earlier content is gone as
    // well.
    target.Reset();
    const int result = association.Read(target);
    if (result)
        NServiceCommand::Trace(texts.readPrefix, texts.dataRead, target);
    return result;
}

} // namespace

int NServiceCommand::ReadRequest(Service service, const DICOMCommandObject& command, PDU_Service& association,
                                 DICOMDataObject* data) {
    const Row& row = RowOf(service);
    // Any other command gives 0 with association and data untouched, so the caller can still offer
    // it to another service.
    if (!CServiceCommand::HasCommandField(command, row.requestField))
        return 0;
    Trace(row.request.readPrefix, row.request.commandRead, command);
    // Handled before the data set test, because an N-GET request carries its list in the command;
    // nothing is read from the association.
    if (service == Get) {
        RWTValOrderedVector<MAttributeTag> tags;
        // With no list in the command, data is not even emptied, whereas an empty list does empty
        // it.
        if (data && command.HasAttribute(0x0000, 0x1005)) {
            command.GetAttributeList(0x0000, 0x1005, tags); // an empty list names nothing
            FillIdentifiers(*data, tags);
        }
        return 1;
    }
    // The modification list of N-SET and the attribute list of N-CREATE are required, so their
    // absence gives 0. For N-EVENT-REPORT, N-ACTION and N-DELETE the command alone is complete.
    if (!CServiceCommand::HasDataSet(command))
        return service == Set || service == Create ? 0 : 1;
    if (service == Delete) {
        association.SetResultCode(TCUnexpectedDataSet);
        return 0;
    }
    return ReadAnnounced(association, data, row.request);
}

int NServiceCommand::ReadResponse(Service service, const DICOMCommandObject& command,
                                  PDU_Service& association, DICOMDataObject* data) {
    const Row& row = RowOf(service);
    // The response bit is part of the comparison: an N-GET request, 0x0110, is not taken for the
    // expected 0x8110.
    if (!CServiceCommand::HasCommandField(command,
                                          static_cast<unsigned short>(row.requestField | ResponseBit))) {
        association.SetResultCode(TCCommandNotSupported);
        return 0;
    }
    Trace(row.response.readPrefix, row.response.commandRead, command);
    // Any response may come without a data set, for instance after a failure. The result is 1 and
    // data keeps its old content, so the caller should pass an empty object or check what command
    // announces.
    if (!CServiceCommand::HasDataSet(command))
        return 1;
    if (service == Delete) {
        association.SetResultCode(TCUnexpectedDataSet);
        return 0;
    }
    return ReadAnnounced(association, data, row.response);
}
