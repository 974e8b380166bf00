// The C-STORE of an object whose pixel data is still in its file: context choice, renegotiation and
// reconnection, the streamed data set and the judged response.

#include <cstdio>
#include <memory>

#include "platform/rw/RWCString.h"
#include "tagbridge/src/AssociationConnect.h"
#include "tagbridge/src/PendingCStore.h"
#include "tagbridge/src/PendingPixelStream.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/PrivateAllocation.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/io/NullOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"
#include "tagcore/network/UsablePresentationContext.h"

namespace tagbridge {

namespace {

const char* const kUnknownFailure = "Failed to send object to target due to unknown exception";
const char* const kImplicitLittleEndian = "1.2.840.10008.1.2";
const char* const kExplicitLittleEndian = "1.2.840.10008.1.2.1";
const char* const kExplicitBigEndian = "1.2.840.10008.1.2.2";

// Why the peer gave the association no context for the SOP class, as a sentence to append to a failure
// text: the rejection of the association, or the answers to the contexts proposed for the class (refusals,
// or acceptance only in transfer syntaxes the object cannot travel in); empty when the association failed
// for another reason (no transport, say).
RWCString PeerReason(PDU_Service& association, const RWCString& sopClass) {
    if (association.GetResultCode() == TCAssociationRejected) {
        const AAssociateRJPDU& rejection = association.GetAAssociateRJPDU();
        RWCString text(" The peer rejected the association (");
        text += AAssociateRJPDU::ResultToString(rejection.GetResult());
        text += "; source: ";
        text += AAssociateRJPDU::SourceToString(rejection.GetSource());
        text += "; reason: ";
        text += AAssociateRJPDU::ReasonToString(rejection.GetSource(), rejection.GetReason());
        text += ").";
        return text;
    }
    if (association.GetResultCode() != TCAllContextsRejected && !association.Connected())
        return RWCString();
    // The answers to the contexts proposed for the class, as the peer gave them.
    RWCString answers;
    RWCString accepted;
    auto add = [](RWCString& list, const RWCString& entry) {
        if (!list.contains(entry)) {
            list += list.isNull() ? "" : ", ";
            list += entry;
        }
    };
    for (const PresentationContextAcceptItem* answer : association.GetAAssociateACPDU().GetAcceptedContextList()) {
        const PresentationContextItem* proposed =
            association.GetRequestedPresentationContextItem(answer->PresentationContextID());
        if (!proposed || RWCString(static_cast<const char*>(proposed->GetAbstractSyntax().GetName())) != sopClass)
            continue;
        if (answer->GetResult() == PresentationContextAcceptItem::Accepted)
            add(accepted, RWCString(static_cast<const char*>(answer->GetTransferSyntax().GetUID())));
        else
            add(answers, RWCString(PresentationContextAcceptItem::ResultToString(answer->GetResult())));
    }
    if (!accepted.isNull())
        return RWCString(" The peer accepted ") + sopClass + " only in the transfer syntaxes " + accepted + ".";
    RWCString text(" The peer accepted no presentation context for ");
    text += sopClass;
    if (!answers.isNull()) {
        text += " (";
        text += answers;
        text += ")";
    }
    text += ".";
    return text;
}

RWCString HexStatus(unsigned short status) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(status));
    return RWCString(text);
}

// Steps after the context is known: the request, the data set from the object, the pixel element and the
// rest of the file, the response and its status.
void SendOnContext(PDU_Service& association, StandardStorage& storage, const UsablePresentationContext& context,
                   DICOMObject& object, PendingPixelStream& pending, const RWCString& sopClass,
                   const RWCString& sopInstance, const RWCString& fileSyntax) {
    const RWCString contextSyntax(static_cast<const char*>(context.GetTransferSyntaxUID()));
    // The pixel data, in the object or waiting in the file, is checked before the request leaves: what
    // the context cannot carry is not sent, and the association serves on.
    VR* pixelData = object.GetVR(0x7FE0, 0x0010);
    if (!association.CanWriteDataSet(pixelData ? pixelData : pending.pixelElement, context.GetPresentationContextID()))
        throw CStoreFailure{RWCString("The object was not sent: ") + TCResult::Describe(association.GetResultCode()) +
                            " (the file's transfer syntax is " + fileSyntax + ", the one accepted for " + sopClass +
                            " is " + contextSyntax + ")."};
    bool started = false;
    try {
        const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(contextSyntax);
        OutputTransferSyntax& writer = storage.GetDatasetOutputTransferSyntax(
            association, context.GetPresentationContextID(), UID(sopClass), UID(sopInstance), 0, AETitle());
        started = true;
        writer.SaveDICOMObject(object);
        if (pending.pixelElement) {
            VR* pixels = pending.pixelElement;
            pending.pixelElement = nullptr;
            writer.SaveVR(pixels);
        }

        // The rest of the source file. Elements that cannot be placed are read through a sink that discards
        // them, so that reading goes on after them.
        NullOutputStream sink;
        std::unique_ptr<OutputTransferSyntax> discard(type ? type->CreateOutputTransferSyntax(sink) : nullptr);
        InstanceSpecificDataDictionary& readerDictionary = pending.reader->GetDataDictionary();
        InstanceSpecificDataDictionary& writerDictionary = writer.GetDataDictionary();
        while (VR* element = pending.reader->NextVR()) {
            if (element->GetGroup() & 1) {
                if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element)) {
                    // A block that starts after the pixel data: known from here on.
                    readerDictionary.RegisterPrivateCreator(*element);
                } else if (const PrivateAllocation* allocation = readerDictionary.FindPrivateAllocation(*element)) {
                    try {
                        writerDictionary.AssignVRToPrivateBlock(*element, allocation->GetCreatorID());
                    } catch (const TCRuntimeException&) {
                        if (element->IsStreamBuffered() && discard)
                            discard->SaveVR(element);
                        else
                            delete element;
                        continue;
                    }
                }
            }
            writer.SaveVR(element);
        }
        discard.reset();
        storage.FinishDatasetTransmission();
        started = false;

        DICOMCommandObject response(TCEndian::LittleEndian);
        if (!storage.ReadResponse(association, response))
            throw CStoreFailure{RWCString("Failed to get reponse from remote server")};
        unsigned short status = 0;
        if (!response.GetUINT16(0x0000, 0x0900, status))
            throw CStoreFailure{RWCString("Failed to get status from response")};
        if (status != 0x0000) {
            RWCString comment;
            if (!response.GetString(0x0000, 0x0902, comment))
                comment = RWCString();
            RWCString text("Remote server responded with failure: ");
            text += "DICOM Status = ";
            text += "0x";
            text += HexStatus(status);
            text += ", DICOM error comment = ";
            text += comment;
            throw CStoreFailure{text};
        }
    } catch (const CStoreFailure&) {
        throw;
    } catch (const StreamIOException& e) {
        if (started)
            storage.AbandonDatasetTransmission(association);
        throw CStoreFailure{RWCString(e.why())};
    } catch (const BadAllocException& e) {
        if (started)
            storage.AbandonDatasetTransmission(association);
        throw CStoreFailure{RWCString(e.why())};
    } catch (...) {
        if (started)
            storage.AbandonDatasetTransmission(association);
        throw CStoreFailure{RWCString(kUnknownFailure)};
    }
}

} // namespace

void CStorePendingObject(PDU_Service& association, const RWCString& host, const RWCString& port, int retryCount,
                         int pauseSeconds, DICOMObject& object, PendingPixelStream& pending) {
    try {
        if (!pending.stream || !pending.reader)
            throw CStoreFailure{RWCString("The pending pixel stream is missing")};
        const RWCString fileSyntax = pending.stream->GetTransferSyntaxUID();
        RWCString sopClass;
        RWCString sopInstance;
        if (!object.GetString(0x0008, 0x0016, sopClass))
            throw CStoreFailure{RWCString("The DICOM object does not contain SOP Class UID.")};
        if (!object.GetString(0x0008, 0x0018, sopInstance))
            throw CStoreFailure{RWCString("The DICOM object does not contain SOP Instance UID.")};

        RunTimeClassStorage storage(sopClass);
        const UsablePresentationContext* context = association.GetBestPresentationContext(sopClass, fileSyntax, true);
        if (!context) {
            // New proposals from what this peer accepted before, preferring explicit VR little endian to the
            // other two uncompressed syntaxes, and a new association.
            RWCString preferred = fileSyntax;
            if (preferred == kImplicitLittleEndian || preferred == kExplicitBigEndian)
                preferred = kExplicitLittleEndian;
            association.Close();
            // The association is ours as requester: the peer is the called title.
            const RWCString calledTitle = association.GetAAssociateRQPDU().GetCalledAppTitle();
            PDU_Service::ProposalList* proposals = new PDU_Service::ProposalList(64);
            try {
                PresentationContextUsageManager::itsInstance.GetBestProposals(*proposals, 64, calledTitle, sopClass,
                                                                             preferred);
            } catch (...) {
                proposals->clearAndDestroy();
                delete proposals;
                throw;
            }
            association.SetProposedPresentationContexts(proposals);
            if (!ConnectWithRetries(association, host, port, retryCount, pauseSeconds)) {
                RWCString text("Failed to connect to host ");
                text += host;
                text += " at port ";
                text += port;
                text += ".";
                throw CStoreFailure{text + PeerReason(association, sopClass)};
            }
            context = association.GetBestPresentationContext(sopClass, fileSyntax, true);
            if (!context)
                throw CStoreFailure{RWCString("Remote server does not accept the SOP class ") + sopClass + "." +
                                    PeerReason(association, sopClass)};
        }
        SendOnContext(association, storage, *context, object, pending, sopClass, sopInstance, fileSyntax);
    } catch (const CStoreFailure&) {
        throw;
    } catch (const StreamIOException& e) {
        throw CStoreFailure{RWCString(e.why())};
    } catch (const ExceptionBase& e) {
        throw CStoreFailure{RWCString(e.why())};
    } catch (...) {
        throw CStoreFailure{RWCString(kUnknownFailure)};
    }
}

} // namespace tagbridge
