// The C-STORE sub-operations of the retrieve provider and the second association they travel on.

#include <memory>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/StandardRetrieve.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/DULStreamFactory.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"
#include "tagcore/network/UsablePresentationContext.h"

namespace {

const char* const kApplicationContext = "1.2.840.10008.3.1.1.1";
// These texts reach the application through CMoveServiceProgressCallback; they are not put into
// the C-MOVE responses.
const char* const kHeaderFailed = "Retrieval of image file \"header\" failed. Check error log.";
const char* const kHeaderWithoutUIDs = "Retrieved image file \"header\" is missing SOPInstanceUID or SOPClassUID.";
const char* const kNoContext = "Unable to find usable presentation context.";
const char* const kNotCarried = "Pixel data cannot travel on the accepted presentation context: ";
const char* const kCaughtException = "Caught exception while creating output transfer syntax: ";
const char* const kReconstCreator = "QUORIN0";
const char* const kReconstKeyword = "ReconstImageFlag";
// Presentation context IDs are the odd numbers from 1 to 255, so an association has room for at
// most 128.
const int kMaximumProposedContexts = 128;

// A connected transport to the destination and the association requested over it.
int Associate(PDU_Service& association, const RWCString& host, const RWCString& port) {
    DULStream* stream = association.GetDULStreamFactory().GetConnectedDULStream(host, port);
    if (!stream)
        return 0;
    // Both conditions count: the request must succeed and the association must still stand
    // afterwards.
    return association.RequestAssociation(stream) && association.Connected() ? 1 : 0;
}

// Whether pixel data of the image's syntax can go under the accepted syntax: the image's own, or an
// uncompressed one (compressed pixel data is then decompressed on the way). Compressed data is never
// labelled with another compressed syntax, nor native data with a compressed one.
bool CarriesImage(const RWCString& imageSyntax, const RWCString& acceptedSyntax) {
    // A JPEG 2000 image passes with its own syntax or with explicit VR little endian, but not with
    // RLE.
    return CServiceCommand::SameUID(imageSyntax, acceptedSyntax) || TransferSyntaxType::IsUncompressed(acceptedSyntax);
}

void TraceHeader(const DICOMDataObject& header, const char* pixelText) {
    gTCTracer << startentry << "StandardRetrieve::Read(): " << "CStoreRQ \"Header\" of Dataset Written:";
    gTCTracer.Dump(header);
    gTCTracer << pixelText << endentry;
}

void TraceTrailing(const VR& element, const DICOMDataObject& header) {
    gTCTracer << startentry << "StandardRetrieve::Read: "
              << "CStoreRQ Attribute Following \"Header\" and PixelData (if any) of Dataset Written:";
    gTCTracer.DumpVR(element, header.GetEndian(), header.GetDataDictionary());
    gTCTracer << endentry;
}

// Other elements of group 0x7FE0 do not match and are handled like ordinary elements.
bool IsPixelData(const VR& element) { return element.GetGroup() == 0x7FE0 && element.GetElement() == 0x0010; }

} // namespace

// Makes up to three attempts: the open association, a new one with fresh proposals, and one more
// association with the same proposals if the first new one offered no suitable context.
TCResultCode StandardRetrieve::GetConnected(PDU_Service& subAssociation, const RWCString& host, const RWCString& port,
                                            const RWCString& callingTitle, const RWCString& calledTitle,
                                            const RWCString& abstractSyntax, const RWCString& transferSyntax,
                                            int forceNew, const UsablePresentationContext*& context) {
    // Cleared first, so the caller finds null after a failure or an exception.
    context = nullptr;
    if (!forceNew && subAssociation.Connected()) {
        context = subAssociation.GetBestPresentationContext(abstractSyntax, transferSyntax, true);
        if (context)
            return TCNoError;
    }
    // Contexts are fixed when an association is negotiated. One that lacks a context for this
    // image has to be closed before another can be proposed.
    subAssociation.Close();
    if (!subAssociation.Connected()) {
        subAssociation.ClearProposedPresentationContexts();
        PDU_Service::ProposalList* proposals = new PDU_Service::ProposalList(64);
        // Until the list is handed to the association it belongs to this function. The vector does
        // not delete what its pointers refer to, so the handler frees the proposals one by one and
        // then the list.
        try {
            PresentationContextUsageManager::GetInstance().GetBestProposals(*proposals, kMaximumProposedContexts,
                                                                           calledTitle, abstractSyntax,
                                                                           transferSyntax);
        } catch (...) {
            for (size_t i = 0; i < proposals->entries(); ++i)
                delete (*proposals)(i);
            delete proposals;
            throw;
        }
        subAssociation.SetProposedPresentationContexts(proposals);
        subAssociation.SetApplicationContext(UID(kApplicationContext));
        // The addresses set here are the application entity titles; the network location goes
        // separately to Associate as host and port.
        subAssociation.SetLocalAddress(callingTitle);
        subAssociation.SetRemoteAddress(calledTitle);
        if (!Associate(subAssociation, host, port))
            return TCTransportNotConnected;
    }
    context = subAssociation.GetBestPresentationContext(abstractSyntax, transferSyntax, true);
    if (context)
        return TCNoError;
    subAssociation.Close();
    if (!Associate(subAssociation, host, port))
        return TCTransportNotConnected;
    context = subAssociation.GetBestPresentationContext(abstractSyntax, transferSyntax, true);
    return context ? TCNoError : TCNoContextForSyntaxes;
}

// Opens the image, finds a context, reads up to the pixel data, checks that it can be carried,
// then sends and waits for the answer. Failures found by the checks before sending give
// OutcomeFailed, and Read goes on with the next image. A stream exception, an unreadable response
// or a refusing status gives OutcomeFailedAndStop, after which Read attempts no further image.
StandardRetrieve::SubOperationOutcome StandardRetrieve::RunSubOperation(PDU_Service& subAssociation,
                                                                        const DICOMDataObject& match,
                                                                        const RWCString& moveDestination,
                                                                        const RWCString& callingTitle,
                                                                        const RWCString& host, const RWCString& port) {
    CMoveServiceProgressCallback(subAssociation, match, 0, 0, RWCString(), SubOperationStarted);
    DICOMDataObject header(TCEndian::LittleEndian);
    // The reader, the storage object and the transmitting flag are declared outside the try block
    // because the handlers need them to clean up.
    std::unique_ptr<InputTransferSyntax> reader;
    std::unique_ptr<RunTimeClassStorage> storage;
    unsigned int value = 0;
    bool transmitting = false;
    try {
        InputTransferSyntax* opened = nullptr;
        const TransferSyntaxType* imageSyntax = nullptr;
        const int code = DoRetrieveHeader(match, header, opened, imageSyntax, value);
        // Taken over before the code is checked, so a reader that the hook opened is deleted even
        // if it then reported a failure.
        reader.reset(opened);
        if (code != 0 || !imageSyntax) {
            // The reader is deleted before the callback runs, here and on the other failure paths,
            // so the application is called with the image's reader already gone.
            reader.reset();
            CMoveServiceProgressCallback(subAssociation, match, 0, 0, kHeaderFailed, SubOperationFailed);
            return OutcomeFailed;
        }
        RWCString sopClass, sopInstance;
        if (!header.GetString(0x0008, 0x0016, sopClass) || sopClass.isNull() ||
            !header.GetString(0x0008, 0x0018, sopInstance) || sopInstance.isNull()) {
            reader.reset();
            CMoveServiceProgressCallback(subAssociation, match, 0, 0, kHeaderWithoutUIDs, SubOperationFailed);
            return OutcomeFailed;
        }
        storage.reset(new RunTimeClassStorage(sopClass));

        RWCString matchClass;
        match.GetString(0x0008, 0x0016, matchClass);
        const RWCString& imageSyntaxUID = imageSyntax->GetUID();
        const UsablePresentationContext* context = nullptr;
        const TCResultCode connected = GetConnected(subAssociation, host, port, callingTitle, moveDestination,
                                                    matchClass, imageSyntaxUID, 0, context);
        // No connection, no context and a context that cannot take this image's pixel data share
        // one exit and one text. The outcome is not a stop, so the next match tries to connect
        // again.
        if (connected != TCNoError || !context ||
            !CarriesImage(imageSyntaxUID, CServiceCommand::Text(context->GetTransferSyntaxUID()))) {
            reader.reset();
            CMoveServiceProgressCallback(subAssociation, match, 0, 0, kNoContext, SubOperationFailed);
            return OutcomeFailed;
        }
        const int tracing = gTCTracer.Trace(TCTrace::TCTraceDimsecDicomObjects);
        const RWCString acceptedSyntax = CServiceCommand::Text(context->GetTransferSyntaxUID());
        // May be null for a syntax the manager does not know; the image is then not decompressed.
        const TransferSyntaxType* acceptedType =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(acceptedSyntax);

        // The header and the pixel data, decompressed when the destination takes only uncompressed
        // syntaxes, are known before the request leaves: pixel data the context cannot carry (a hook that
        // gave nothing or left it compressed) fails this image, and the next goes on the same association.
        std::unique_ptr<VR> pixels;
        // Stops right at the pixel data, leaving later elements in the reader. They cannot be
        // fetched yet, because compressed pixel data is still in the same stream and has to be
        // consumed first.
        while (reader) {
            VR* element = reader->NextVR();
            if (!element)
                break;
            if (IsPixelData(*element)) {
                pixels.reset(element);
                break;
            }
            header.PushReading(element);
        }
        // A JPEG 2000 image on an explicit VR little endian context is decompressed; on a context
        // of its own syntax its fragments go out as they are. The last condition makes sure the
        // element really is a fragment stream, which the conversion below depends on.
        const bool decompress = pixels && imageSyntax->IsCompressed() && acceptedType && !acceptedType->IsCompressed() &&
                                pixels->GetAsPixelDataFragmentInputStreamVR();
        if (decompress) {
            // JPEG 2000 Lossless and RLE restore the exact pixels, so they get no flag. The flag
            // is set before the hook runs, so the hook sees the header with it.
            if (!CServiceCommand::SameUID(imageSyntaxUID, TransferSyntaxType::TSJPEG2KLosslessUID) &&
                !CServiceCommand::SameUID(imageSyntaxUID, TransferSyntaxType::TSRLEUID)) {
                MVRFactory<VR> factory(header);
                header.ReplaceVR(RWCString(kReconstCreator),
                                 factory.GetPrivateVR(RWCString(kReconstCreator), RWCString(kReconstKeyword),
                                                      static_cast<unsigned short>(1)));
            }
            VR* decompressed = nullptr;
            // Ownership leaves pixels before the hook is called, so an exception from the hook
            // cannot lead to a second deletion here.
            PixelDataFragmentInputStreamVR* fragments = pixels.release()->GetAsPixelDataFragmentInputStreamVR();
            DoStreamingDecompression(header, *imageSyntax, fragments, decompressed);
            pixels.reset(decompressed);
        }
        const unsigned char id = context->GetPresentationContextID();
        // If the hook gave no pixels, a null pointer would look like an image that has no pixel
        // data at all. Asking about encapsulated data instead makes the check fail, and the image
        // is not sent without its pixels.
        const int carried = decompress && !pixels ? subAssociation.CanWriteDataSet(PDU_Service::EncapsulatedPixelData, id)
                                                  : subAssociation.CanWriteDataSet(pixels.get(), id);
        // Nothing of this image has been sent yet, so the association stays usable and the outcome
        // is a plain failure.
        if (!carried) {
            reader.reset();
            RWCString text(kNotCarried);
            text += TCResult::Describe(subAssociation.GetResultCode());
            CMoveServiceProgressCallback(subAssociation, match, 0, 0, text, SubOperationFailed);
            return OutcomeFailed;
        }

        OutputTransferSyntax& out =
            storage->GetDatasetOutputTransferSyntax(subAssociation, id, UID(sopClass), UID(sopInstance), 0, AETitle());
        // From here until the data set is finished, an exception has to abandon the transmission.
        transmitting = true;
        CMoveServiceProgressCallback(subAssociation, header, 0, 0, RWCString(), SubOperationRequestSent);
        if (tracing)
            TraceHeader(header, !pixels    ? "No Pixel data is present"
                                : decompress ? "Pixel data is being decompressed and immediately follows header"
                                             : "Pixel data immediately follows header");
        // A data set is encoded in ascending tag order: first the gathered header, then the pixel
        // data, then what followed it in the image.
        out.SaveDICOMObject(header);
        if (pixels)
            out.SaveVR(pixels.release());
        while (reader) {
            VR* element = reader->NextVR();
            if (!element)
                break;
            // Holds the element while it is traced, so an exception from the trace does not leak
            // it; SaveVR then takes it over.
            std::unique_ptr<VR> trailing(element);
            if (tracing)
                TraceTrailing(*trailing, header);
            out.SaveVR(trailing.release());
        }
        reader.reset();
        storage->FinishDatasetTransmission();
        // The data set is complete, so an error while reading the response must no longer abandon
        // it.
        transmitting = false;

        DICOMCommandObject response(TCEndian::LittleEndian);
        if (!storage->ReadResponse(subAssociation, response)) {
            RWCString text("CStore error: ");
            text += TCResult::Describe(subAssociation.GetResultCode());
            // The system error number is added only for a failed system call, the case it belongs
            // to.
            if (subAssociation.GetResultCode() == TCSystemCallFailed) {
                text += " (System error code ";
                text += RWCString(std::to_string(subAssociation.GetSystemErrorCode()).c_str());
                text += ")";
            }
            CMoveServiceProgressCallback(subAssociation, header, value, 0xC000, text, SubOperationResponseUnreadable);
            return OutcomeFailedAndStop;
        }
        unsigned short status = 0;
        // A response without a status is treated as 0xC000 and so takes the failure path below.
        if (!response.GetUINT16(0x0000, 0x0900, status)) {
            status = 0xC000;
            subAssociation.SetResultCode(TCNoStatus);
        }
        // The three 0xB0xx values are C-STORE warnings: the image was stored, with data elements
        // changed, discarded or not matching the SOP class. They count as completed, and the
        // callback receives status 0 for them.
        if (status == 0x0000 || status == 0xB000 || status == 0xB006 || status == 0xB007) {
            CMoveServiceProgressCallback(subAssociation, header, value, 0, RWCString(), SubOperationCompleted);
            return OutcomeCompleted;
        }
        RWCString comment;
        response.GetString(0x0000, 0x0902, comment);
        RWCString text("DICOM Error Comment: ");
        text += comment;
        CMoveServiceProgressCallback(subAssociation, header, value, status, text, SubOperationFailureStatus);
        // A refusal such as 0xA700, out of resources, ends the sub-operations for the remaining
        // matches too.
        return OutcomeFailedAndStop;
    } catch (const StreamIOException& caught) {
        reader.reset();
        // A data set that cannot be completed never reaches the destination as a whole one.
        if (transmitting && storage)
            storage->AbandonDatasetTransmission(subAssociation);
        RWCString text(kCaughtException);
        text += caught.ToString();
        CMoveServiceProgressCallback(subAssociation, match, 0, 0, text, SubOperationFailed);
        return OutcomeFailedAndStop;
    } catch (...) {
        // Other exceptions, including those thrown by the application's hooks, get the same
        // cleanup but travel on through Read to its caller, so no final response is written.
        reader.reset();
        if (transmitting && storage)
            storage->AbandonDatasetTransmission(subAssociation);
        throw;
    }
}
