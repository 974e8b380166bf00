/*
 * Sends and receives C-STORE messages. A requester either hands over a whole object with Write, or
 * opens a stream with GetDatasetOutputTransferSyntax, saves elements through the returned writer,
 * calls FinishDatasetTransmission and then ReadResponse; WriteFile runs that streamed sequence
 * from a Part 10 file. The message stream and the writer on top of it are the only state, owned by
 * this object from the moment the command has been sent until the data set is finished or
 * abandoned. On the provider side, Read checks the SOP class, lets DoStore consume the data set
 * and turns its outcome into the response status.
 */
#include "tagcore/dimse/StandardStorage.h"

#include <memory>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/DICOMMessageOutputStream.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextUsageManager.h"
#include "tagcore/network/UsablePresentationContext.h"

namespace {

const char* const kWriteCommandPrefix = "StandardStorage::WriteRequestCommand(): ";

// Other values count as failure, including warnings outside this list: 0xB007 passes, 0xB001 does
// not.
bool IsSuccessOrWarning(unsigned short status) {
    return status == 0x0000 || status == 0xB000 || status == 0xB006 || status == 0xB007;
}

} // namespace

StandardStorage::StandardStorage() : itsMessageStream(nullptr), itsOutputTransferSyntax(nullptr) {}

// The two pointers are not copied because each object deletes its own; sharing them would delete
// the stream and the writer twice.
StandardStorage::StandardStorage(const StandardStorage& other)
    : CStoreRQ(other), CStoreRSP(other), itsMessageStream(nullptr), itsOutputTransferSyntax(nullptr) {}

StandardStorage& StandardStorage::operator=(const StandardStorage&) {
    // The transmission stays with the object that began it.
    return *this;
}

StandardStorage::~StandardStorage() {
    // Finishing may write to the network and throw, and an exception leaving a destructor would
    // end the program.
    try {
        FinishDatasetTransmission();
    } catch (...) {
    }
}

int StandardStorage::GetUID(UID& uid) const { return uGetUID(uid); }

// ---- Requester -------------------------------------------------------------------------------------

int StandardStorage::Write(PDU_Service& association, DICOMDataObject& dataSet) const {
    DICOMCommandObject response(TCEndian::LittleEndian);
    if (!Write(association, dataSet, response, 0))
        return 0;
    unsigned short status = 0;
    // A response without a status element says nothing about the outcome, so it is reported as a
    // failure with its own code.
    if (!response.GetUINT16(0x0000, 0x0900, status)) {
        association.SetResultCode(TCNoStatus);
        return 0;
    }
    return IsSuccessOrWarning(status) ? 1 : 0;
}

int StandardStorage::Write(PDU_Service& association, DICOMDataObject& dataSet, DICOMCommandObject& response,
                           unsigned char presentationContextID) const {
    if (!CStoreRQ::Write(association, dataSet, AETitle(), 0, presentationContextID))
        return 0;
    return ReadResponse(association, response);
}

int StandardStorage::ReadResponse(PDU_Service& association, DICOMCommandObject& response) const {
    if (!association.Read(response))
        return 0;
    // The command has been consumed from the association by now and stays in response, even when
    // it is of another kind.
    if (!CStoreRSP::Read(response)) {
        association.SetResultCode(TCCommandNotSupported);
        return 0;
    }
    return 1;
}

// Prepares everything that can fail locally before the C-STORE-RQ leaves, and stores the stream
// and writer in the members last. A throw on the way therefore leaves this object with no
// transmission in progress, while the local unique_ptrs release what was built.
OutputTransferSyntax& StandardStorage::GetDatasetOutputTransferSyntax(PDU_Service& association,
                                                                      unsigned char presentationContextID,
                                                                      const UID& sopClass, const UID& sopInstance,
                                                                      unsigned short moveOriginatorMessageID,
                                                                      const AETitle& moveOriginator) {
    UsablePresentationContext context;
    if (!association.GetUsablePresentationContextInfo(presentationContextID, context)) {
        association.SetResultCode(TCInternalError);
        association.SetSystemErrorCode(0);
        throw StreamIOException("StandardStorage::GetDatasetOutputTransferSyntax: invalid presentation context ID",
                                TCInternalError, 0);
    }
    // Ends an earlier data set first; the members are overwritten below, and its stream and writer
    // would otherwise be lost.
    FinishDatasetTransmission();

    DICOMMessageOutputStream* stream = nullptr;
    try {
        stream = association.CreateDICOMMessageOutputStream();
    } catch (const StreamIOException& caught) {
        association.SetResultCode(caught.GetResultCode());
        association.SetSystemErrorCode(caught.GetSystemErrorCode());
        RWCString text("StandardStorage::GetDatasetOutputTransferSyntax: caught exception while creating "
                       "DICOMMessageOutputStream: ");
        text += caught.why();
        throw StreamIOException(text.data(), caught.GetResultCode(), caught.GetSystemErrorCode());
    }
    std::unique_ptr<DICOMMessageOutputStream> owned(stream);

    const RWCString transferSyntax = CServiceCommand::Text(context.GetTransferSyntaxUID());
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(transferSyntax);
    if (!type) {
        // The stream is destroyed before the codes are set, so nothing its destruction does can
        // replace them.
        owned.reset();
        association.SetResultCode(TCTransferSyntaxNotSupported);
        association.SetSystemErrorCode(0);
        RWCString text("StandardStorage::GetDatasetOutputTransferSyntax: requested transfer syntax ");
        text += transferSyntax;
        text += " not supported by this application";
        throw StreamIOException(text.data(), TCTransferSyntaxNotSupported, 0);
    }

    association.SetCurrentPresentationContextID(presentationContextID);
    // This stream carries only the data set; the command travels separately through
    // association.Write, on the same presentation context.
    owned->SetMessageType(PDVOutputStream::DataSet);
    owned->SetPresentationContextID(presentationContextID);
    // Declared after the stream it writes to, so that on an exception the writer is destroyed
    // first.
    std::unique_ptr<OutputTransferSyntax> writer(type->CreateOutputTransferSyntax(*owned));

    // From here the peer expects a data set, which is why the syntax lookup and the writer's
    // creation come earlier.
    WriteRequestCommand(association, presentationContextID, sopClass, sopInstance, moveOriginatorMessageID,
                        moveOriginator);

    // Counted only once the command has been written, so failed attempts do not add to the use
    // count.
    PresentationContextUsageManager::GetInstance().IncrementUseCount(
        association.GetRemoteAddress(), CServiceCommand::Text(context.GetAbstractSyntaxUID()), transferSyntax);

    itsMessageStream = owned.release();
    itsOutputTransferSyntax = writer.release();
    return *itsOutputTransferSyntax;
}

void StandardStorage::WriteRequestCommand(PDU_Service& association, unsigned char presentationContextID,
                                          const UID& sopClass, const UID& sopInstance,
                                          unsigned short moveOriginatorMessageID, const AETitle& moveOriginator) {
    DICOMCommandObject command(TCEndian::LittleEndian);
    if (!Compose(command, association, sopClass, sopInstance, moveOriginatorMessageID, moveOriginator))
        throw StreamIOException("StandardStorage::WriteRequestCommand(): CStoreRQ::Compose() failed",
                                association.GetResultCode(), association.GetSystemErrorCode());
    CServiceCommand::Trace(kWriteCommandPrefix, "CStoreRQ Request Command Written", &command);
    // The finish flag stays clear so that the data set's first fragments share the command's PDU.
    if (!association.Write(command, presentationContextID, 0)) {
        CServiceCommand::Trace(kWriteCommandPrefix, "Error while writing CStoreRQ Request Command");
        throw StreamIOException("StandardStorage::WriteRequestCommand(): error while writing CStoreRQ command message",
                                association.GetResultCode(), association.GetSystemErrorCode());
    }
}

void StandardStorage::FinishDatasetTransmission() {
    // The writer was created on the message stream, so it has to go before the stream does.
    delete itsOutputTransferSyntax;
    itsOutputTransferSyntax = nullptr;
    if (!itsMessageStream)
        return;
    // Ownership moves to a local and the member is cleared before the finishing calls. If one of
    // them throws, the stream is still deleted and the object counts as idle, so a second call,
    // for instance from the destructor, returns at once instead of finishing twice.
    std::unique_ptr<DICOMMessageOutputStream> stream(itsMessageStream);
    itsMessageStream = nullptr;
    stream->FinishMessage();
    stream->FinishPDU();
}

void StandardStorage::AbandonDatasetTransmission(PDU_Service& association) {
    // Saved because the abort and the closing below may change the codes; the caller should find
    // the ones that describe the original failure.
    const TCResultCode code = association.GetResultCode();
    const int systemError = association.GetSystemErrorCode();
    // The A-ABORT takes the place of the PDU being built. Finishing the message on the closed transport
    // then fails, which is what is wanted here.
    try {
        association.Abort(AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified);
    } catch (const ExceptionBase&) {
    }
    // Has to come before FinishDatasetTransmission, which would otherwise send the last fragment
    // and make a partial data set look complete to the peer.
    if (DULStream* transport = association.GetDULStream())
        transport->Close();
    try {
        FinishDatasetTransmission();
    } catch (const ExceptionBase&) {
    }
    association.Close();
    // Set after Close, so that the final status tells of a local abort whatever Close leaves
    // behind.
    association.SetAssociationStatus(PDU_Service::AssociationAbortedLocally);
    association.SetResultCode(code);
    association.SetSystemErrorCode(systemError);
}

// Works in two phases divided by started. Until the request is sent, a failure only sets codes and
// returns 0, leaving the association open; afterwards an exception aborts it, because the peer is
// waiting for the rest of a data set that cannot be completed.
int StandardStorage::WriteFile(PDU_Service& association, const RWCString& path, DICOMCommandObject& response) {
    if (!association.Connected()) {
        association.SetResultCode(TCTransportNotConnected);
        association.SetSystemErrorCode(0);
        return 0;
    }
    int started = 0;
    // Filled by the catch blocks and copied to the association at the end, after any abort.
    TCResultCode code = TCNoError;
    int systemError = 0;
    try {
        Part10FileInputStream file(path, 0, 0);
        const Part10Header* header = file.GetPart10Header();
        if (!header) {
            association.SetResultCode(TCNoSOPClassUID);
            return 0;
        }
        const RWCString fileSyntax = file.GetTransferSyntaxUID();
        const TransferSyntaxType* fileType = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(fileSyntax);
        if (!fileType) {
            association.SetResultCode(TCTransferSyntaxNotSupported);
            return 0;
        }
        // The context is chosen by the class in the file's header and the file's own syntax, but
        // it may have been accepted with a different syntax; hence the pixel data check below.
        const UsablePresentationContext* context =
            association.GetBestPresentationContext(header->GetSOPClassUID(), fileSyntax, true);
        if (!context) {
            association.SetResultCode(TCNoContextForSyntaxes);
            return 0;
        }
        const unsigned char id = context->GetPresentationContextID();
        std::unique_ptr<InputTransferSyntax> reader(fileType->CreateInputTransferSyntax(file));
        // The file's pixel data is taken to be as its transfer syntax says. When the context cannot carry
        // that form, the elements up to the Pixel Data are read first: a file that holds none, or holds it
        // in a form the context takes, still goes; any other is refused before the request leaves, and the
        // association serves on.
        std::unique_ptr<DICOMDataObject> ahead;
        std::unique_ptr<VR> pixels;
        // Remembers that the reader has already reported its end, so that the copy loop does not
        // ask it for another element.
        bool ended = false;
        if (!association.CanWriteDataSet(fileType->IsEncapsulated() ? PDU_Service::EncapsulatedPixelData
                                                                    : PDU_Service::NativePixelData,
                                         id)) {
            // Created in the file's byte order, matching the values the reader puts into it.
            ahead = std::make_unique<DICOMDataObject>(fileType->GetEndian());
            for (;;) {
                VR* element = reader->NextVR();
                if (!element) {
                    ended = true;
                    break;
                }
                // Pixel Data (7FE0,0010) is kept out of ahead, and reading stops here. In a file
                // with (0008,0016), (0010,0010) and (7FE0,0010), ahead receives the first two,
                // pixels the third, and anything later is still unread.
                if (element->GetGroup() == 0x7FE0 && element->GetElement() == 0x0010) {
                    pixels.reset(element);
                    break;
                }
                ahead->PushReading(element);
            }
            // This second check looks at the actual element; the pointer is null when the file
            // ended without pixel data. A refusal returns before started is set, so nothing has
            // been sent.
            if (!association.CanWriteDataSet(pixels.get(), id))
                return 0;
        }
        OutputTransferSyntax& writer = GetDatasetOutputTransferSyntax(
            association, id, UID(header->GetSOPClassUID()), UID(header->GetSOPInstanceUID()), 0, AETitle());
        // GetDatasetOutputTransferSyntax has returned, so the command is out and a data set is
        // open; a later exception must go through AbandonDatasetTransmission.
        started = 1;
        // The elements read ahead go first, then the pixel data, then the loop below copies the
        // remainder, which keeps the file's element order.
        if (ahead) {
            writer.SaveDICOMObject(*ahead);
            if (pixels)
                writer.SaveVR(pixels.release());
        }
        // Without a read-ahead this loop copies the whole file, one element at a time. A reader or
        // writer that throws here leaves through the catch blocks with started set.
        for (VR* element = ended ? nullptr : reader->NextVR(); element; element = reader->NextVR())
            writer.SaveVR(element);
        // The data set must be complete before waiting, since the peer answers after receiving its
        // last fragment.
        FinishDatasetTransmission();
        return ReadResponse(association, response);
    } catch (const StreamIOException& caught) {
        code = caught.GetResultCode();
        systemError = caught.GetSystemErrorCode();
    } catch (const ExceptionBase&) {
        // Exceptions other than StreamIOException bring no stream codes here, so they are reported
        // as a parse failure with system error 0.
        code = TCParseFailed;
    }
    if (started)
        AbandonDatasetTransmission(association);
    // Placed after the abandon call, which restores the association's older codes; those of the
    // caught exception replace them.
    association.SetResultCode(code);
    association.SetSystemErrorCode(systemError);
    return 0;
}

// ---- Provider --------------------------------------------------------------------------------------

int StandardStorage::Read(PDU_Service& association, DICOMCommandObject& request, DICOMDataObject& dataSet) {
    RWCString requestClass;
    // (0000,0002) is the Affected SOP Class UID. Without it, or when it differs from this object's
    // class, the method returns 0 before the data set is opened and writes no response.
    if (!request.GetString(0x0000, 0x0002, requestClass)) {
        association.SetResultCode(TCSOPClassMismatch);
        return 0;
    }
    UID service;
    // When GetUID returns 0 there is no class to compare with, and the request's class is accepted
    // as it is.
    if (GetUID(service) && !CServiceCommand::SameUID(CServiceCommand::Text(service), requestClass)) {
        association.SetResultCode(TCSOPClassMismatch);
        return 0;
    }
    std::unique_ptr<InputTransferSyntax> source(GetDatasetInputTransferSyntax(request, association));
    if (!source)
        return 0;

    // The values the hook reads into the data set keep the byte order they arrive in; the typed getters
    // read them in it.
    dataSet.SetEndian(source->GetTransferSyntaxType().GetEndian());
    unsigned short status = 0;
    RWCString comment;
    RWTValOrderedVector<MAttributeTag> offending;
    try {
        // On success the hook's status, comment and offending elements are discarded, so a stored
        // instance is answered with plain 0x0000.
        if (DoStore(dataSet, *source, association.GetRemoteAddress(), association.GetPeerName(), status, comment,
                    offending)) {
            comment = RWCString();
            offending.clear();
            status = 0x0000;
        } else if (status == 0) {
            comment = "Storage error.";
            offending.clear();
            status = 0xC006;
        }
    } catch (...) {
        comment = "Storage error - exception occurred in DoStore.";
        status = 0xC006;
    }
    source.reset();
    return CStoreRSP::Write(association, request, status, comment, offending);
}
