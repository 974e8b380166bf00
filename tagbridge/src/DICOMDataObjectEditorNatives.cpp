// The native of com.quorin.dicomproxy.DICOMDataObjectEditor: a copy of a DICOM file with its attributes
// before the pixel data edited.

#include <memory>

#include "com_quorin_dicomproxy_DICOMDataObjectEditor.h"
#include "platform/rw/RWCString.h"
#include "tagbridge/src/BridgeElements.h"
#include "tagbridge/src/BridgeFiles.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/Part10FileInputStream.h"
#include "tagcore/encoding/Part10FileOutputStream.h"
#include "tagcore/encoding/Part10Header.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/encoding/TransferSyntaxType.h"
#include "tagcore/foundation/InstanceSpecificDataDictionary.h"

using namespace tagbridge;

namespace {

// The meta information of a file made from a source without any.
const char* const kEditorImplementationClassUID = "1.2.840.987654.2001.5.10.9999";
const char* const kEditorImplementationVersionName = "QUORIN-DICOM-EDITOR";
const char* const kEditorSourceAETitle = "QUORIN";
const char* const kExplicitLittleEndian = "1.2.840.10008.1.2.1";

RWCString UIDText(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    if (!object.GetString(group, element, value))
        return RWCString();
    return value.strip(RWCString::both, '\0').strip(RWCString::both, ' ');
}

bool BelowPixelData(const VR& element) { return element.GetTag() < 0x7FE00010u; }

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMDataObjectEditor_nativeApplyChanges(JNIEnv* env, jclass,
                                                                                           jstring sourcePath,
                                                                                           jstring outputPath,
                                                                                           jobjectArray modifications) {
    JavaUTF sourceText(env, sourcePath);
    JavaUTF outputText(env, outputPath);
    if (sourceText.IsNull() || outputText.IsNull()) {
        throwDICOMProxyException(env, RWCString("A file path is null"));
        return;
    }

    DICOMDataObject object(TCEndian::LittleEndian);
    std::unique_ptr<Part10FileInputStream> source;
    std::unique_ptr<InputTransferSyntax> reader;
    std::unique_ptr<VR> held;
    std::unique_ptr<Part10FileOutputStream> output;
    std::unique_ptr<OutputTransferSyntax> writer;
    // After a failure nothing of the new file is left: the earlier file at the output path stays as it was.
    auto discard = [&]() {
        writer.reset();
        if (output)
            output->Discard();
        output.reset();
        held.reset();
        reader.reset();
        if (source) {
            try {
                source->Close();
            } catch (...) {
            }
        }
        source.reset();
    };
    auto fail = [&](const RWCString& message) {
        discard();
        throwDICOMProxyException(env, message);
    };
    try {
        source.reset(new Part10FileInputStream(sourceText.Text(), 1, 0));
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(source->GetTransferSyntaxUID());
        if (!type)
            throw StreamIOException("Unknown transfer syntax type", TCSOPClassNotSupported, 0);
        reader.reset(type->CreateInputTransferSyntax(static_cast<InputStream&>(*source)));
        object.SetDataDictionary(new InstanceSpecificDataDictionary(reader->GetDataDictionary()));

        // The attributes before the pixel data; the first element at or after it is held back.
        while (VR* element = reader->NextVR()) {
            if (!BelowPixelData(*element)) {
                held.reset(element);
                break;
            }
            object.PushReading(element);
        }

        if (modifications) {
            ApplyModifications(env, object, modifications);
            if (env->ExceptionCheck()) {
                discard();
                return;
            }
        }

        std::unique_ptr<Part10Header> header;
        if (const Part10Header* own = source->GetPart10Header()) {
            header.reset(new Part10Header(*own));
        } else {
            RWCString sopClass = UIDText(object, 0x0008, 0x0016);
            if (sopClass.isNull())
                throw StreamIOException("Input file has no SOP Class UID!", TCSOPClassNotSupported, 0);
            RWCString sopInstance = UIDText(object, 0x0008, 0x0018);
            if (sopInstance.isNull())
                throw StreamIOException("Input file has no SOP Instance UID!", TCSOPClassNotSupported, 0);
            header.reset(new Part10Header(sopClass, sopInstance, RWCString(kExplicitLittleEndian),
                                          RWCString(kEditorImplementationClassUID),
                                          RWCString(kEditorImplementationVersionName)));
            header->SetSourceAETitle(RWCString(kEditorSourceAETitle));
        }

        // The source stays open and locked while the new file is written: it must be another file.
        if (IsSameExistingFile(outputText.Text(), sourceText.Text()))
            throw StreamIOException("Unable to open output file", TCInvalidFileHandle, 0);
        try {
            output.reset(new Part10FileOutputStream(outputText.Text(), header.release()));
        } catch (const StreamIOException& e) {
            StreamIOException failure("Unable to open output file", TCInvalidFileHandle, e.GetSystemErrorCode());
            failure.SetException(e);
            throw failure;
        }
        const TransferSyntaxType* outputType =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(output->GetTransferSyntaxUID());
        if (!outputType)
            throw StreamIOException("Unknown transfer syntax type", TCSOPClassNotSupported, 0);
        writer.reset(outputType->CreateOutputTransferSyntax(*output));
        writer->SetDataDictionary(object.GetDataDictionary());

        // The edited attributes, then the held-back element and everything after it in the source, copied as
        // read (pixel data or not: no element of the source is lost).
        WriteObjectAndRest(object, *writer, held.release(), reader.get());

        writer.reset();
        source->Close();
        reader.reset();
        source.reset();
        output->Close();
        output.reset();
    } catch (const StreamIOException& e) {
        fail(RWCString(e.why()));
    } catch (const BadAllocException& e) {
        fail(RWCString(e.why()));
    } catch (const ExceptionBase& e) {
        fail(RWCString(e.why()));
    } catch (const std::bad_alloc&) {
        fail(RWCString("Out of memory"));
    } catch (...) {
        fail(RWCString("Failed to edit the DICOM file due to unknown exception"));
    }
}

} // extern "C"
