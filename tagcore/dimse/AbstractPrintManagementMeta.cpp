/*
 * Runs a DICOM print session from either end of an association, with the object itself as the film
 * session at the root of the tree. As requester, the print calls go through Write, which creates
 * the session and the film boxes not yet created, and only then send the print action. As
 * provider, Read takes class and instance from a received command and routes it to the session,
 * film box or inner box handler, which changes the tree and answers. Both directions share the
 * film box list and the SOP instance UIDs, which tie a message to its object.
 */
#include "tagcore/dimse/AbstractPrintManagementMeta.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dimse/AbstractAnnotationBox.h"
#include "tagcore/dimse/AbstractFilmBox.h"
#include "tagcore/dimse/AbstractImageBox.h"
#include "tagcore/dimse/AbstractPresentationLUTBox.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/AbstractPrintOverlayBox.h"
#include "tagcore/dimse/AbstractPrinter.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/dimse/PrintExchange.h"
#include "tagcore/dimse/PrintObjectCopy.h"
#include "tagcore/dimse/PrintReferences.h"
#include "tagcore/dimse/StandardBox.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"

namespace {

const unsigned short kPrintAction = 1;
const unsigned short kNoSuchInstance = 0x0112;

// The data set a request announces, read and dropped.
void DropDataSet(PDU_Service& association, const DICOMCommandObject& request) {
    // A data set left unread would be taken for the start of the next command, while reading when
    // none was announced would wait for or swallow a later message.
    if (!CServiceCommand::HasDataSet(request))
        return;
    DICOMDataObject scratch(TCEndian::LittleEndian);
    association.Read(scratch);
}

// Answers the request with the response of its own kind (N-ACTION-RSP with action type 1) and the status,
// without data set, after dropping the data set it announced.
int AnswerStatus(const StandardFilm& messages, PDU_Service& association, const DICOMCommandObject& request,
                 unsigned short field, const UID& instance, unsigned short status) {
    DropDataSet(association, request);
    switch (field) {
    case NServiceCommand::NSetRQField:
        return messages.NSetRSP::Write(association, request, instance, status);
    case NServiceCommand::NActionRQField:
        return messages.NActionRSP::Write(association, request, instance, kPrintAction, status);
    case NServiceCommand::NCreateRQField:
        return messages.NCreateRSP::Write(association, request, instance, status);
    case NServiceCommand::NDeleteRQField:
        return messages.NDeleteRSP::Write(association, request, instance, status);
    default:
        return 0;
    }
}

// An N-ACTION: print (action type 1) is read, answered with Success and handed to print; another action
// type is answered with 0x0FFF and gives 0.
int ReadPrintAction(const StandardFilm& messages, PDU_Service& association, const DICOMCommandObject& request,
                    const UID& instance, const std::function<int(DICOMDataObject&)>& print) {
    unsigned short action = 0;
    request.GetUINT16(0x0000, 0x1008, action);
    if (action != kPrintAction) {
        AnswerStatus(messages, association, request, NServiceCommand::NActionRQField, instance, 0x0FFF);
        return 0;
    }
    DICOMDataObject information(TCEndian::LittleEndian);
    if (!messages.ReadPrint(association, request, information))
        return 0;
    // The requester has had its answer by now: what print returns becomes the result of the
    // request handler and can no longer change the status sent.
    return print(information);
}

// The number of image positions of an Image Display Format "STANDARD\C,R": C x R; 0 for any other format.
unsigned StandardPositions(const DICOMDataObject& box) {
    RWCString format;
    if (!box.GetString(0x2010, 0x0010, format))
        return 0;
    const std::string text(format.data());
    // The prefix has 9 characters, so for "STANDARD\2,3" parsing starts at "2,3": columns is 2 and
    // stops at the comma, rows is 3 and stops at the end, giving 6. A missing number, as in
    // "STANDARD\,3", parses as 0 and is refused by the lower bound; text after the rows is refused
    // too. The upper bound of 64 on each keeps the product at 4096 or less, which limits how many
    // image boxes one request can create.
    if (text.rfind("STANDARD\\", 0) != 0)
        return 0;
    char* end = nullptr;
    const long columns = std::strtol(text.c_str() + 9, &end, 10);
    if (!end || *end != ',')
        return 0;
    const long rows = std::strtol(end + 1, &end, 10);
    if (!end || *end != '\0' || columns < 1 || rows < 1 || columns > 64 || rows > 64)
        return 0;
    return static_cast<unsigned>(columns * rows);
}

// Every element of modifications replaces the one of target with its tag; target's others stay.
void Merge(DICOMDataObject& target, const DICOMDataObject& modifications) {
    // Group length elements (gggg,0000) are left out because they count the bytes of
    // modifications, not of the merged target. Elements are copied since modifications keeps its
    // own. A target with A and B, merged with a new B and C, ends with A, the new B and C.
    DICOMObjectIterator walk(modifications, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next())
        if (element->GetElement() != 0x0000)
            target.Push(element->Copy());
}

// Linear search by SOP instance UID that skips null entries and returns the first match. The index
// is written only on a match, so callers must use it only with a non-null result; the box stays
// owned by the list.
template <class Box>
Box* FindBox(RWTPtrOrderedVector<Box>& boxes, const UID& instance, size_t* index = nullptr) {
    for (size_t i = 0; i < boxes.entries(); ++i) {
        if (boxes[i] && boxes[i]->State().InstanceUID() == instance) {
            if (index)
                *index = i;
            return boxes[i];
        }
    }
    return nullptr;
}

} // namespace

// The printer object gets *this while the meta is still being constructed: a virtual call made
// from its constructor would not reach an override in the application's derived class.
AbstractPrintManagementMeta::AbstractPrintManagementMeta() : itsPrinter(new AbstractPrinter(*this)) {}

AbstractPrintManagementMeta::~AbstractPrintManagementMeta() {
    delete itsPrinter;
}

void* AbstractPrintManagementMeta::SetPrinterEventUserArg(void* userArg) {
    void* previous = itsPrinterEventUserArg;
    itsPrinterEventUserArg = userArg;
    return previous;
}

void* AbstractPrintManagementMeta::SetPrintJobEventUserArg(void* userArg) {
    void* previous = itsPrintJobEventUserArg;
    itsPrintJobEventUserArg = userArg;
    return previous;
}

int AbstractPrintManagementMeta::GetPrinter(PDU_Service& association, DICOMDataObject& data) {
    return GetPrinterMessage().WriteGet(association, itsPrinter->State().InstanceUID(), data, *this);
}

int AbstractPrintManagementMeta::GetPrintJob(PDU_Service& association, const UID& instance,
                                             DICOMDataObject& data) {
    return GetPrintJobMessage().WriteGet(association, instance, data, *this);
}

int AbstractPrintManagementMeta::ActionPrint(AbstractFilmSession* session, DICOMDataObject&) {
    return session ? 1 : 0;
}

int AbstractPrintManagementMeta::AcceptSOPClass(const UID&) {
    return 1;
}

unsigned AbstractPrintManagementMeta::AnnotationPositions(const AbstractFilmBox&) {
    return 0;
}

// ---- Requester ----

int AbstractPrintManagementMeta::Write(PDU_Service& association) {
    // Calls can be repeated: the created flags let a second Write skip the session and the boxes
    // already flagged and send the film boxes added since. The session comes first because each
    // film box refers to its instance UID. A failure returns 0 at once and leaves the flags set so
    // far.
    if (!IsCreated()) {
        GetFilmSessionMessage().GetUID(State().ClassUID());
        if (!GetFilmSessionMessage().WriteCreate(association, State().InstanceUID(), *this, *this))
            return 0;
        SetCreated(1);
    }
    RWTPtrOrderedVector<AbstractFilmBox>& boxes = GetFilmBoxes();
    for (size_t i = 0; i < boxes.entries(); ++i)
        if (boxes[i] && !boxes[i]->IsCreated() && !WriteFilmBox(association, *boxes[i]))
            return 0;
    return 1;
}

int AbstractPrintManagementMeta::WriteFilmBox(PDU_Service& association, AbstractFilmBox& box) {
    itsFilmBoxMessage.GetUID(box.State().ClassUID());
    // The reference to the session is put into the box's own data set, so it has to be added
    // before WriteCreate sends that data set.
    box.AddReferenceSequence(0x2010, 0x0500, RWCString(static_cast<const char*>(State().ClassUID())),
                             RWCString(static_cast<const char*>(State().InstanceUID())));
    if (!itsFilmBoxMessage.WriteCreate(association, box.State().InstanceUID(), box, *this))
        return 0;
    box.SetCreated(1);
    // Image boxes are written under the instance UIDs in their State(), so this call has to come
    // after the create and before the loop. A result of 0 skips the image boxes without failing
    // the film box.
    if (box.SetImageBoxInstanceUIDS()) {
        RWTPtrOrderedVector<AbstractImageBox>& images = box.GetImageBoxes();
        for (size_t i = 0; i < images.entries(); ++i) {
            AbstractImageBox* image = images[i];
            if (!image)
                continue;
            if (image->GetPrintOverlayBoxes().entries() != 0) {
                AbstractPrintOverlayBox& overlay = *image->GetPrintOverlayBoxes()[0];
                if (!itsPrintOverlayBoxMessage.WriteCreate(association, overlay.State().InstanceUID(),
                                                           overlay, *this))
                    return 0;
            }
            if (image->GetPresentationLUTBoxes().entries() != 0) {
                AbstractPresentationLUTBox& lut = *image->GetPresentationLUTBoxes()[0];
                if (!itsPresentationLUTBoxMessage.WriteCreate(association, lut.State().InstanceUID(), lut,
                                                              *this))
                    return 0;
            }
            if (!WriteBox(association, image->State().InstanceUID(), *image))
                return 0;
        }
    }
    if (box.SetAnnotationBoxInstanceUIDS()) {
        RWTPtrOrderedVector<AbstractAnnotationBox>& annotations = box.GetAnnotationBoxes();
        for (size_t i = 0; i < annotations.entries(); ++i)
            if (annotations[i] &&
                !itsAnnotationBoxMessage.Write(association, annotations[i]->State().InstanceUID(),
                                               *annotations[i], *this))
                return 0;
    }
    return 1;
}

int AbstractPrintManagementMeta::PrintJobResult(UID& printJob) {
    // An empty list or a null last entry clears printJob and still counts as success, because a
    // printer does not have to name a job in its response.
    RWTPtrOrderedVector<AbstractPrintJob>& jobs = GetPrintJobs();
    if (jobs.entries() == 0 || !jobs[jobs.entries() - 1])
        printJob = UID();
    else
        jobs[jobs.entries() - 1]->GetSOPInstanceUID(printJob);
    return 1;
}

int AbstractPrintManagementMeta::PrintSession(PDU_Service& association, UID& printJob) {
    if (GetFilmBoxes().entries() == 0 || !Write(association))
        return 0;
    if (!GetFilmSessionMessage().WritePrint(association, State().InstanceUID(), *this))
        return 0;
    return PrintJobResult(printJob);
}

int AbstractPrintManagementMeta::PrintFilm(PDU_Service& association, UID& printJob,
                                           unsigned short filmBoxIndex) {
    RWTPtrOrderedVector<AbstractFilmBox>& boxes = GetFilmBoxes();
    if (boxes.entries() == 0)
        return 0;
    // 0xFFFF stands for the last film box. With three boxes it becomes index 2, while index 3 is
    // refused before anything is sent. Write then creates all boxes still pending, not only the
    // one to be printed.
    const size_t index = filmBoxIndex == 0xFFFF ? boxes.entries() - 1 : filmBoxIndex;
    if (index >= boxes.entries() || !boxes[index] || !Write(association))
        return 0;
    if (!itsFilmBoxMessage.WritePrint(association, boxes[index]->State().InstanceUID(), *this))
        return 0;
    return PrintJobResult(printJob);
}

int AbstractPrintManagementMeta::Delete(PDU_Service& association) {
    return GetFilmSessionMessage().WriteDelete(association, State().InstanceUID(), *this);
}

int AbstractPrintManagementMeta::DeleteFilm(PDU_Service& association) {
    RWTPtrOrderedVector<AbstractFilmBox>& boxes = GetFilmBoxes();
    if (boxes.entries() == 0)
        return 1;
    AbstractFilmBox* last = boxes[boxes.entries() - 1];
    // The local box is deleted only after WriteDelete succeeds, so a failed N-DELETE leaves the
    // local tree as it was. An empty list counts as success and sends nothing.
    if (!itsFilmBoxMessage.WriteDelete(association, last->State().InstanceUID(), *this))
        return 0;
    delete boxes.removeLast();
    return 1;
}

int AbstractPrintManagementMeta::ReadEventReport(PDU_Service& association,
                                                 const DICOMCommandObject& request) {
    RWCString named;
    request.GetString(0x0000, 0x1000, named);
    const UID instance(named);
    unsigned short eventType = 0;
    request.GetUINT16(0x0000, 0x1002, eventType);
    // Candidates are tried in turn, each with its own instance UID: the printer, then the listed
    // jobs. The one that takes the report is passed as the data set to read into before its
    // handler is called, so the handler can look at the reported attributes in the object itself.
    if (GetPrinterMessage().ReadEventReport(association, request, *itsPrinter,
                                            itsPrinter->State().InstanceUID())) {
        PrinterEvent(itsPrinter, instance, eventType, itsPrinterEventUserArg);
        return 1;
    }
    RWTPtrOrderedVector<AbstractPrintJob>& jobs = GetPrintJobs();
    for (size_t i = 0; i < jobs.entries(); ++i) {
        AbstractPrintJob* job = jobs[i];
        if (job &&
            GetPrintJobMessage().ReadEventReport(association, request, *job, job->State().InstanceUID())) {
            PrintJobEvent(job, instance, eventType, itsPrintJobEventUserArg);
            return 1;
        }
    }
    // An unlisted job has no object to update, so its attributes go into scratch and are dropped;
    // the empty UID names no particular job.
    DICOMDataObject scratch(TCEndian::LittleEndian);
    if (GetPrintJobMessage().ReadEventReport(association, request, scratch, UID()))
        return 1;
    // A report of a printer other than ours is answered "no such instance", so that the wait for the
    // response goes on in step; no handler hears of it.
    return GetPrinterMessage().RefuseEventReport(association, request, kNoSuchInstance);
}

// ---- Provider ----

int AbstractPrintManagementMeta::Read(PDU_Service& association, const DICOMCommandObject& request) {
    unsigned short field = 0;
    request.GetUINT16(0x0000, 0x0100, field);
    RWCString text;
    UID instance, sopClass;
    // N-CREATE names its object in the affected UIDs, the other requests handled here in the
    // requested ones, so both tags are tried, affected first. With neither present the UID stays
    // empty, which for a create means that the provider picks the instance.
    if (request.GetString(0x0000, 0x1000, text) || request.GetString(0x0000, 0x1001, text))
        instance.Set(text);
    if (request.GetString(0x0000, 0x0002, text) || request.GetString(0x0000, 0x0003, text))
        sopClass.Set(text);
    if (!AcceptSOPClass(sopClass))
        return 0;
    UID session, filmBox;
    GetFilmSessionMessage().GetUID(session);
    itsFilmBoxMessage.GetUID(filmBox);
    if (sopClass == session)
        return ReadBasicFilmSession(association, request, field, instance);
    if (sopClass == filmBox)
        return ReadBasicFilmBox(association, request, field, instance);
    // The printer's status, asked before a session: answered with the attributes named, without values.
    if (field == NServiceCommand::NGetRQField)
        return GetPrinterMessage().ReadGet(association, request);
    if (field != NServiceCommand::NSetRQField && field != NServiceCommand::NCreateRQField &&
        field != NServiceCommand::NDeleteRQField)
        return 0;
    return ReadBoxRequest(association, request, field, instance);
}

int AbstractPrintManagementMeta::ReadBoxRequest(PDU_Service& association, const DICOMCommandObject& request,
                                                unsigned short field, const UID& instance) {
    const bool set = field == NServiceCommand::NSetRQField;
    const bool remove = field == NServiceCommand::NDeleteRQField;
    RWTPtrOrderedVector<AbstractFilmBox>& boxes = GetFilmBoxes();
    // The instance alone decides which box is meant; the class is not compared again. The search
    // goes film box by film box, and the kind of box found selects the message object that reads
    // the request.
    for (size_t b = 0; b < boxes.entries(); ++b) {
        if (!boxes[b])
            continue;
        RWTPtrOrderedVector<AbstractImageBox>& images = boxes[b]->GetImageBoxes();
        for (size_t i = 0; i < images.entries(); ++i) {
            AbstractImageBox* image = images[i];
            if (!image)
                continue;
            if (image->State().InstanceUID() == instance) {
                // The box keeps its UIDs and its children: the requester goes on naming them.
                if (!set || !ReadBox(association, request, *image))
                    return 0;
                ActionStore(*image);
                return 1;
            }
            size_t at = 0;
            if (AbstractPrintOverlayBox* overlay = FindBox(image->GetPrintOverlayBoxes(), instance, &at)) {
                if (set)
                    return itsPrintOverlayBoxMessage.ReadSet(association, request, *overlay) ? 1 : 0;
                if (remove && itsPrintOverlayBoxMessage.ReadDelete(association, request)) {
                    // removeAt hands the box back to be deleted here, and the resync then rebuilds
                    // the image box's reference sequence from what is left; without it the data
                    // set would go on naming the deleted instance.
                    delete image->GetPrintOverlayBoxes().removeAt(at);
                    image->ResyncAbstractPrintOverlayBoxs();
                    return 1;
                }
                // A create of an instance that exists.
                AnswerStatus(itsFilmBoxMessage, association, request, field, instance, 0x0111);
                return 0;
            }
            if (AbstractPresentationLUTBox* lut = FindBox(image->GetPresentationLUTBoxes(), instance, &at)) {
                ActionRetreive(*lut);
                if (set) {
                    if (!itsPresentationLUTBoxMessage.ReadSet(association, request, *lut))
                        return 0;
                    ActionStore(*lut);
                    return 1;
                }
                if (remove && itsPresentationLUTBoxMessage.ReadDelete(association, request)) {
                    delete image->GetPresentationLUTBoxes().removeAt(at);
                    image->ResyncAbstractPresentationLUTBoxs();
                    return 1;
                }
                AnswerStatus(itsFilmBoxMessage, association, request, field, instance, 0x0111);
                return 0;
            }
        }
        if (AbstractAnnotationBox* annotation = FindBox(boxes[b]->GetAnnotationBoxes(), instance)) {
            if (!set || !itsAnnotationBoxMessage.Read(association, request, *annotation))
                return 0;
            ActionStore(*annotation);
            return 1;
        }
    }
    return 0;
}

int AbstractPrintManagementMeta::ReadBasicFilmSession(PDU_Service& association,
                                                      const DICOMCommandObject& request,
                                                      unsigned short commandField, const UID& instance) {
    const BasicFilmSession& messages = GetFilmSessionMessage();
    // An empty instance never counts as ours, even while the session's own UID is still empty.
    // N-CREATE is not refused by the check below: for it another instance is the normal case, and
    // one equal to ours is the duplicate.
    const bool ours = !instance.IsNull() && instance == State().InstanceUID();
    // A request for another session is answered "no such instance" once its data set is read, so that the
    // association stays in step.
    if (!ours &&
        (commandField == NServiceCommand::NSetRQField || commandField == NServiceCommand::NActionRQField ||
         commandField == NServiceCommand::NDeleteRQField)) {
        AnswerStatus(messages, association, request, commandField, instance, kNoSuchInstance);
        return 0;
    }
    switch (commandField) {
    case NServiceCommand::NSetRQField: {
        if (PrintExchange::RefuseSetWithoutModifications(messages, association, request, instance))
            return 0;
        // The modifications are read into a local object so that a failed read leaves the session
        // as it was and attributes not named keep their values.
        DICOMDataObject modifications(TCEndian::LittleEndian);
        if (!messages.NSetRQ::Read(request, association, modifications))
            return 0;
        // Only the attributes named change (before the answer); the session keeps its UIDs and film boxes.
        Merge(*this, modifications);
        return messages.NSetRSP::Write(association, request, instance, 0x0000);
    }
    case NServiceCommand::NActionRQField: {
        return ReadPrintAction(messages, association, request, instance,
                               [&](DICOMDataObject& information) { return ActionPrint(this, information); });
    }
    case NServiceCommand::NCreateRQField: {
        if (ours) {
            AnswerStatus(messages, association, request, commandField, instance, 0x0213);
            return 0;
        }
        // A new session; without (0000,1000) its instance comes from GetNewSOPInstanceUID and is answered.
        DICOMDataObject attributes(TCEndian::LittleEndian);
        if (CServiceCommand::HasDataSet(request) &&
            !messages.NCreateRQ::Read(request, association, attributes))
            return 0;
        // ProtoGen assigns fresh UIDs, so an instance named by the requester has to be stored
        // after it or it would be overwritten.
        ProtoGen();
        if (!instance.IsNull())
            State().InstanceUID() = instance;
        CopyElements(*this, attributes);
        return messages.NCreateRSP::Write(association, request, State().InstanceUID(), 0x0000);
    }
    case NServiceCommand::NDeleteRQField:
        if (!messages.NDeleteRQ::Read(request, association))
            return 0;
        // The session is emptied and given new UIDs before the answer, so the answer uses the
        // request's instance instead of State(), which no longer holds the deleted one.
        DeleteAll();
        Reset();
        ProtoGen();
        return messages.NDeleteRSP::Write(association, request, instance, 0x0000);
    default:
        return 0;
    }
}

int AbstractPrintManagementMeta::ReadBasicFilmBox(PDU_Service& association, const DICOMCommandObject& request,
                                                  unsigned short commandField, const UID& instance) {
    RWTPtrOrderedVector<AbstractFilmBox>& boxes = GetFilmBoxes();
    size_t index = 0;
    AbstractFilmBox* box = instance.IsNull() ? nullptr : FindBox(boxes, instance, &index);
    if (commandField == NServiceCommand::NCreateRQField) {
        if (box) {
            AnswerStatus(itsFilmBoxMessage, association, request, commandField, instance, 0x0213);
            return 0;
        }
        // The new box stays in a unique_ptr until it is complete: a failed read discards it, and
        // the session's list does not see a half-built box.
        std::unique_ptr<AbstractFilmBox> made(new AbstractFilmBox(*this));
        if (!itsFilmBoxMessage.NCreateRQ::Read(request, association, *made))
            return 0;
        RWCString sopClass;
        request.GetString(0x0000, 0x0002, sopClass);
        made->State().ClassUID().Set(sopClass);
        // Without (0000,1000) the printer names the box; either way the name stays what was answered.
        if (instance.IsNull())
            GetNewSOPInstanceUID(made->State().ClassUID(), made->State().InstanceUID());
        else
            made->State().InstanceUID() = instance;
        // One image box per position of a standard format, named in (2010,0510) of the answer.
        const unsigned positions = StandardPositions(*made);
        // The display format comes from the data set just read into the box, so this can only run
        // after that read. A format other than the standard one gives 0 positions and thus no
        // image boxes, while "STANDARD\2,3" gives six. ProtoGen fails when the meta has no image
        // box message, and the loop then stops.
        for (unsigned i = 0; i < positions; ++i) {
            std::unique_ptr<AbstractImageBox> image(new AbstractImageBox(*this));
            if (!image->ProtoGen())
                break;
            made->Add(image.release());
        }
        const unsigned annotations = AnnotationPositions(*made);
        for (unsigned i = 0; i < annotations && i < 64; ++i) {
            std::unique_ptr<AbstractAnnotationBox> annotation(new AbstractAnnotationBox(*this));
            annotation->ProtoGen();
            made->Add(annotation.release());
        }
        // The sequence element is pushed empty before each resync so that there is a sequence to
        // fill with references to the boxes just made. A film box without boxes of a kind gets no
        // new element for it.
        MVRFactory<VR> factory(*made);
        if (made->GetImageBoxes().entries() != 0) {
            made->Push(factory.GetSequenceVR(0x2010, 0x0510));
            made->ResyncAbstractImageBoxs();
        }
        if (made->GetAnnotationBoxes().entries() != 0) {
            made->Push(factory.GetSequenceVR(0x2010, 0x0520));
            made->ResyncAbstractAnnotationBoxs();
        }
        // Names the new box in the session's own (2000,0500). Its UIDs must be final by now, as
        // the reference is made from them.
        if (PrintReferences::Sequence(*this, 0x2000, 0x0500))
            PrintReferences::AddItem(GetVR(0x2000, 0x0500), made->State().ClassUID(),
                                     made->State().InstanceUID());
        // release() empties made, so the reference is taken first; the box itself does not move
        // and can be sent as the answer's data set.
        AbstractFilmBox& added = *made;
        boxes.append(made.release());
        return itsFilmBoxMessage.NCreateRSP::Write(association, request, added.State().InstanceUID(), added,
                                                   0x0000);
    }
    if (!box) {
        AnswerStatus(itsFilmBoxMessage, association, request, commandField, instance, 0x0214);
        return 0;
    }
    switch (commandField) {
    case NServiceCommand::NSetRQField:
        // The box's attributes become the modification list; it keeps its UIDs and its image boxes.
        return itsFilmBoxMessage.ReadSet(association, request, *box) ? 1 : 0;
    case NServiceCommand::NActionRQField: {
        return ReadPrintAction(
            itsFilmBoxMessage, association, request, instance,
            [&](DICOMDataObject& information) { return ActionPrintFilmBox(box, information); });
    }
    case NServiceCommand::NDeleteRQField:
        if (!itsFilmBoxMessage.NDeleteRQ::Read(request, association))
            return 0;
        // The index from FindBox is still right because nothing has changed the list since. The
        // answer below uses the instance from the request, which does not belong to the box and so
        // outlives it.
        delete boxes.removeAt(index);
        ResyncAbstractFilmBoxs();
        return itsFilmBoxMessage.NDeleteRSP::Write(association, request, instance, 0x0000);
    default:
        return 0;
    }
}
