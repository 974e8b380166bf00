/*
 * Joins a header-only DICOM file and a separate compressed image into one readable data set. The
 * header's elements go into the caller's object first; then the image is opened, locked and
 * measured, its codestream located, and a chain of streams built that presents it as encapsulated
 * pixel data. Each stream takes over the one beneath it, so the reader handed back at the end
 * keeps the image file open. Failures raised along the way as StreamIOException end in one
 * handler, which logs them and returns 0.
 */
#include "tagbridge/src/DGDatabase.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/EncapsulatedPixelDataWrapperInputStream.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/JP2FileInputStream.h"
#include "tagcore/encoding/JPEGFileInputStream.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/LFInputStream.h"

namespace {

const char* const kJPEG2000Lossless = "1.2.840.10008.1.2.4.90";
const char* const kJPEG2000 = "1.2.840.10008.1.2.4.91";

// The open mode of the image file: in, nocreate; shared with everybody.
const int kImageOpenMode = 0x01 | 0x20;
const int kImageShare = 0x40;
const unsigned int kImageBufferSize = 4096;

// The code given here travels in the exception and does not set the caller's resultCode; the
// handler in RetrieveFromCompressedFile does that.
[[noreturn]] void Fail(const char* text, int code, int systemError) {
    RWCString message("DGDatabase::RetrieveFromCompressedFile(): ");
    message += text;
    throw StreamIOException(message.data(), static_cast<TCResultCode>(code), systemError);
}

} // namespace

int DGDatabase::RetrieveFromCompressedFile(const RWCString& headerPath, const RWCString& imagePath,
                                           DICOMDataObject& object, const TransferSyntaxType& type,
                                           InputTransferSyntax*& pixelReader, Part10Header*& header,
                                           unsigned int& headerFileSize, TCResultCode& resultCode, int& systemError) {
    // The outputs are set before anything can fail, so both pointers are null after a failure.
    // Elements already pushed into the object and a header size already read are not undone.
    resultCode = TCNoError;
    systemError = 0;
    pixelReader = nullptr;
    header = nullptr;
    headerFileSize = 0;
    std::unique_ptr<Part10FileInputStream> headerStream;
    std::unique_ptr<InputTransferSyntax> headerReader;
    std::unique_ptr<Part10Header> headerCopy;
    try {
        headerStream.reset(new Part10FileInputStream(headerPath, 0, 0));
        headerFileSize = headerStream->GetFileSize();
        const TransferSyntaxType* headerType =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(headerStream->GetTransferSyntaxUID());
        if (!headerType) {
            headerStream->Close();
            if (resultCode == TCNoError)
                resultCode = TCEncodeFailed;
            return 0;
        }
        // Copied because the stream, and its meta information with it, is gone before the caller
        // gets the header.
        if (const Part10Header* own = headerStream->GetPart10Header())
            headerCopy.reset(new Part10Header(*own));

        // The reader owns the stream from here on.
        const Part10FileInputStream& headerSource = *headerStream;
        headerReader.reset(headerType->CreateInputTransferSyntax(static_cast<InputStream*>(headerStream.release())));
        headerReader->SetDataDictionary(object.GetDataDictionary());
        bool found = false;
        while (VR* element = headerReader->NextVR()) {
            if (element->GetGroup() == 0x7FE0 && element->GetElement() == 0x0010) {
                // The element has no owner yet, so it must be deleted before Fail throws.
                delete element;
                Fail("Error: encountered PixelData unexpected in a .demo file", TCInternalError, 0);
            }
            // Group lengths (element number 0000) do not count: a header holding nothing else
            // leaves found false.
            found = found || element->GetElement() != 0x0000;
            object.PushReading(element);
        }
        headerSource.RequireDataSet(found);
        // Destroys the header stream along with the reader, before the image file is opened.
        headerReader.reset();

        std::unique_ptr<LFInputStream> image(new LFInputStream(imagePath.data(), kImageOpenMode, kImageShare, kImageBufferSize));
        if (!image->is_open())
            Fail("Error: unable to find image file", TCInvalidFileHandle, 0);
        if (!image->Lock(static_cast<int>(LFStream::itsDefaultLockWaitTime), LFStream::Shared)) {
            // errno is saved at once, before a later call can change it. Setting resultCode here
            // keeps the handler from replacing it with TCEncodeFailed.
            systemError = errno;
            resultCode = TCFileLockTimedOut;
            Fail("File locking failed", TCFileLockTimedOut, systemError);
        }
        struct stat status;
        // Asks the open descriptor rather than the path, so the size is that of the very file that
        // was locked.
        if (::fstat(image->fd(), &status) != 0) {
            systemError = errno;
            Fail("Error: unable to get file size using stat()", TCSystemCallFailed, systemError);
        }
        const long long fileSize = status.st_size;

        std::unique_ptr<InputStream> locator;
        long long position = -1;
        long long length = 0;
        // The two formats bound the codestream differently. The JP2 stream reports a length of its
        // own, while a JPEG is taken from its SOI marker to the end of the file: with 5000 bytes
        // and SOI at 100, length is 4900.
        if (type.GetUID() == kJPEG2000Lossless || type.GetUID() == kJPEG2000) {
            auto* jp2 = new JP2FileInputStream(static_cast<InputStream*>(image.release()), fileSize);
            locator.reset(jp2);
            position = jp2->seekToStartOfCodestream(length);
        } else {
            auto* jpeg = new JPEGFileInputStream(static_cast<InputStream*>(image.release()));
            locator.reset(jpeg);
            position = jpeg->seekToCodestreamPosition(JPEGFileInputStream::M_SOI);
            length = fileSize - position;
        }
        // Must come before the range check, since a JPEG without SOI has already given length the
        // meaningless value fileSize + 1.
        if (position == -1)
            Fail("Error: unable to locate compressed codestream in image file", TCInvalidEncoding, 0);
        // A box that claims more than the file holds, or a codestream that no fragment can carry, is refused
        // before anything is written.
        if (position < 0 || length <= 0 || position + length > fileSize || length > 0xFFFFFFFELL)
            Fail("Error: the compressed codestream in the image file has an impossible length", TCInvalidEncoding, 0);

        std::unique_ptr<InputStream> wrapper(
            new EncapsulatedPixelDataWrapperInputStream(locator.release(), static_cast<unsigned int>(length)));
        // The wrapper is released only once the reader exists, so if its creation throws, the
        // wrapper is still freed and pixelReader stays null.
        pixelReader = type.CreateInputTransferSyntax(wrapper.get());
        wrapper.release();
        // Handed over last, when no step that can fail remains; until then headerCopy frees the
        // copy on every early exit.
        header = headerCopy.release();
        return 1;
    } catch (const StreamIOException& e) {
        headerReader.reset();
        headerStream.reset();
        // A failed lock has already set its code; every other failure caught here is reported as
        // TCEncodeFailed, and its own code and text go no further than the exception logged below.
        if (resultCode == TCNoError)
            resultCode = TCEncodeFailed;
        startentry(gTCErrorLog);
        gTCErrorLog << "DGDatabase::RetrieveFromCompressedFile(): header file \"" << headerPath.data()
                    << "\", image file \"" << imagePath.data() << "\": " << e.ToString().data();
        endentry(gTCErrorLog);
        return 0;
    }
}
