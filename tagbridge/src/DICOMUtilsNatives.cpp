// The native of com.quorin.dicomproxy.DICOMUtils: a DICOM file made of a header-only file and a JPEG or
// JPEG 2000 file.

#include <memory>

#include "com_quorin_dicomproxy_DICOMUtils.h"
#include "platform/rw/RWCString.h"
#include "tagbridge/src/BridgeElements.h"
#include "tagbridge/src/BridgeFiles.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagbridge/src/DGDatabase.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileOutputStream.h"
#include "tagcore/files/Part10Header.h"

using namespace tagbridge;

namespace {

// The identity written into a file whose header file had no meta information to copy.
const char* const kImplementationClassUID = "1.2.840.987654.7.7.2000";
const char* const kImplementationVersionName = "2.5WIN32-22SEP00";

RWCString UIDText(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    if (!object.GetString(group, element, value))
        return RWCString();
    return value.strip(RWCString::both, '\0').strip(RWCString::both, ' ');
}

// Meta information for a header file that had none: the object's SOP class and instance.
Part10Header* NewHeader(const DICOMObject& object) {
    RWCString sopClass = UIDText(object, 0x0008, 0x0016);
    if (sopClass.isNull())
        throw StreamIOException("Input file has no SOP Class UID!", TCNoSOPClassUID, 0);
    RWCString sopInstance = UIDText(object, 0x0008, 0x0018);
    if (sopInstance.isNull())
        throw StreamIOException("Input file has no SOP Instance UID!", TCNoSOPInstanceUID, 0);
    return new Part10Header(sopClass, sopInstance, RWCString("1.2.840.10008.1.2.1"), RWCString(kImplementationClassUID),
                            RWCString(kImplementationVersionName));
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMUtils_nativeConstructDICOMFile(
    JNIEnv* env, jclass, jstring headerPath, jstring imagePath, jstring outputPath, jstring transferSyntaxUID,
    jobjectArray modifications) {
    JavaUTF headerText(env, headerPath);
    JavaUTF imageText(env, imagePath);
    JavaUTF outputText(env, outputPath);
    JavaUTF syntaxText(env, transferSyntaxUID);
    if (headerText.IsNull() || imageText.IsNull() || outputText.IsNull() || syntaxText.IsNull()) {
        throwDICOMProxyException(env, RWCString("A file path or the transfer syntax UID is null"));
        return;
    }

    DICOMDataObject object(TCEndian::LittleEndian);
    std::unique_ptr<InputTransferSyntax> pixelReader;
    std::unique_ptr<Part10FileOutputStream> output;
    std::unique_ptr<OutputTransferSyntax> writer;
    // After a failure nothing of the new file is left: the earlier file at the output path stays as it was.
    auto discard = [&]() {
        writer.reset();
        if (output)
            output->Discard();
        output.reset();
        pixelReader.reset();
    };
    auto fail = [&](const RWCString& message) {
        discard();
        throwDICOMProxyException(env, message);
    };
    try {
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(syntaxText.Text());
        if (!type)
            throw StreamIOException("Unknown transfer syntax type", TCTransferSyntaxNotSupported, 0);
        // A codestream can only be carried as encapsulated pixel data.
        if (!type->IsEncapsulated())
            throw StreamIOException("The transfer syntax does not carry compressed pixel data", TCEncapsulatedOverNative, 0);

        InputTransferSyntax* reader = nullptr;
        Part10Header* copied = nullptr;
        unsigned int headerFileSize = 0;
        TCResultCode result = TCNoError;
        int systemError = 0;
        int retrieved = DGDatabase::RetrieveFromCompressedFile(headerText.Text(), imageText.Text(), object, *type, reader,
                                                               copied, headerFileSize, result, systemError);
        pixelReader.reset(reader);
        std::unique_ptr<Part10Header> header(copied);
        if (!retrieved)
            throw StreamIOException("Failed to open demo and/or compressed file!", result, systemError);

        if (!header)
            header.reset(NewHeader(object));
        header->SetTransferSyntaxUID(type->GetUID());
        // The sources stay open and locked while the new file is written: it must be another file.
        if (IsSameExistingFile(outputText.Text(), headerText.Text()) || IsSameExistingFile(outputText.Text(), imageText.Text()))
            throw StreamIOException("Unable to open output file!", TCInvalidFileHandle, 0);
        try {
            output.reset(new Part10FileOutputStream(outputText.Text(), header.release()));
        } catch (const StreamIOException& e) {
            StreamIOException failure("Unable to open output file!", TCInvalidFileHandle, e.GetSystemErrorCode());
            failure.SetException(e);
            throw failure;
        }

        if (modifications) {
            ApplyModifications(env, object, modifications);
            if (env->ExceptionCheck()) {
                discard();
                return;
            }
        }

        const TransferSyntaxType* outputType =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(output->GetTransferSyntaxUID());
        if (!outputType)
            throw StreamIOException("Failed to get output transfer syntax type", TCTransferSyntaxNotSupported, 0);
        writer.reset(outputType->CreateOutputTransferSyntax(*output));
        writer->SetDataDictionary(object.GetDataDictionary());

        VR* pixels = pixelReader->NextVR();
        if (!pixels || pixels->GetGroup() != 0x7FE0 || pixels->GetElement() != 0x0010) {
            delete pixels;
            throw StreamIOException("The compressed image file gave no pixel data", TCInvalidEncoding, 0);
        }
        // The pixel data goes where its tag belongs: before the header file's first element at or after it.
        WriteObjectAndRest(object, *writer, pixels, nullptr);

        writer.reset();
        pixelReader.reset();
        output->Close();
        output.reset();
    } catch (...) {
        fail(CurrentExceptionText("Failed to construct the DICOM file due to unknown exception"));
    }
}

} // extern "C"
