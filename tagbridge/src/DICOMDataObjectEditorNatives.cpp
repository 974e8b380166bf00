// The native of com.quorin.dicomproxy.DICOMDataObjectEditor: a copy of a DICOM file with its attributes
// before the pixel data edited.

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

#include "com_quorin_dicomproxy_DICOMDataObjectEditor.h"
#include "platform/rw/RWCString.h"
#include "tagbridge/src/BridgeElements.h"
#include "tagbridge/src/BridgeFiles.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10FileOutputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/io/OutputStream.h"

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

// Where each element read before the pixel data lies in the source, so that an element no modification
// touched can be copied as its bytes: a sequence keeps the length form it had, every value its padding.
class SourceBytes {
public:
    explicit SourceBytes(const RWCString& path) : itsFile(::open(path.data(), O_RDONLY | O_CLOEXEC)) {}
    ~SourceBytes() {
        if (itsFile >= 0)
            ::close(itsFile);
    }
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    bool Usable() const { return itsFile >= 0; }

    void Note(const VR* element, unsigned int start, unsigned int end) {
        if (element && end > start)
            itsPlaces[element->GetTag()] = Place{element, start, end};
    }

    // Copies the element's source bytes to the output when the element is still the one read there.
    bool CopyTo(OutputStream& output, const VR& element) {
        auto found = itsPlaces.find(element.GetTag());
        if (found == itsPlaces.end() || found->second.element != &element)
            return false;
        const Place& place = found->second;
        std::vector<unsigned char> bytes(place.end - place.start);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t got = ::pread(itsFile, bytes.data() + done, bytes.size() - done, static_cast<off_t>(place.start + done));
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        // The bytes must begin with the element's tag, in either byte order; anything else is written anew.
        const unsigned short group = element.GetGroup(), number = element.GetElement();
        const unsigned char little[4] = {static_cast<unsigned char>(group), static_cast<unsigned char>(group >> 8),
                                         static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8)};
        const unsigned char big[4] = {little[1], little[0], little[3], little[2]};
        if (bytes.size() < 8 || (!std::equal(little, little + 4, bytes.begin()) && !std::equal(big, big + 4, bytes.begin())))
            return false;
        output.Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
        return true;
    }

private:
    struct Place {
        const VR* element;
        unsigned int start;
        unsigned int end;
    };
    int itsFile;
    std::map<unsigned int, Place> itsPlaces;
};

// The tags that the modifications name; any private modification names every private element, since its
// block is known only to the object. False when the array cannot be read (then every element counts).
bool ModifiedTags(JNIEnv* env, jobjectArray modifications, std::set<unsigned int>& tags, bool& anyPrivate) {
    anyPrivate = false;
    if (!modifications)
        return true;
    jclass type = env->FindClass("com/quorin/dicomproxy/DICOMAttributeModification");
    if (!type) {
        env->ExceptionClear();
        return false;
    }
    jmethodID creator = env->GetMethodID(type, "getPrivateCreatorID", "()Ljava/lang/String;");
    jmethodID group = creator ? env->GetMethodID(type, "getGroup", "()I") : nullptr;
    jmethodID number = group ? env->GetMethodID(type, "getElement", "()I") : nullptr;
    env->DeleteLocalRef(type);
    if (!number) {
        env->ExceptionClear();
        return false;
    }
    const jsize count = env->GetArrayLength(modifications);
    for (jsize i = 0; i < count; ++i) {
        jobject entry = env->GetObjectArrayElement(modifications, i);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return false;
        }
        if (!entry)
            continue;
        jobject name = nullptr;
        jint g = 0, e = 0;
        bool failed = false;
        name = env->CallObjectMethod(entry, creator);
        failed = env->ExceptionCheck();
        if (!failed) {
            g = env->CallIntMethod(entry, group);
            failed = env->ExceptionCheck();
        }
        if (!failed) {
            e = env->CallIntMethod(entry, number);
            failed = env->ExceptionCheck();
        }
        if (failed)
            env->ExceptionClear();
        if (name)
            env->DeleteLocalRef(name);
        env->DeleteLocalRef(entry);
        if (failed)
            return false;
        if (name)
            anyPrivate = true;
        else
            tags.insert((static_cast<unsigned int>(g & 0xFFFF) << 16) | static_cast<unsigned int>(e & 0xFFFF));
    }
    return true;
}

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
            throw StreamIOException("Unknown transfer syntax type", TCTransferSyntaxNotSupported, 0);
        reader.reset(type->CreateInputTransferSyntax(static_cast<InputStream&>(*source)));
        object.SetDataDictionary(new InstanceSpecificDataDictionary(reader->GetDataDictionary()));
        // Elements are copied as their bytes only into a file of the source's own encoding.
        SourceBytes sourceBytes(sourceText.Text());
        const bool copying = source->GetPart10Header() != nullptr && sourceBytes.Usable();

        // The attributes before the pixel data; the first element at or after it is held back.
        for (;;) {
            const unsigned int start = source->GetStreamPosition();
            VR* element = reader->NextVR();
            if (!element)
                break;
            if (!BelowPixelData(*element)) {
                held.reset(element);
                break;
            }
            const unsigned short group = element->GetGroup(), number = element->GetElement();
            object.PushReading(element);
            if (copying)
                sourceBytes.Note(object.GetVR(group, number), start, source->GetStreamPosition());
        }

        std::set<unsigned int> modified;
        bool anyPrivateModified = false;
        const bool modifiedKnown = ModifiedTags(env, modifications, modified, anyPrivateModified);
        auto copied = [&](VR& element) {
            if (!copying || !modifiedKnown || modified.count(element.GetTag()) ||
                (anyPrivateModified && (element.GetGroup() & 1)))
                return false;
            return sourceBytes.CopyTo(*output, element);
        };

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
                throw StreamIOException("Input file has no SOP Class UID!", TCNoSOPClassUID, 0);
            RWCString sopInstance = UIDText(object, 0x0008, 0x0018);
            if (sopInstance.isNull())
                throw StreamIOException("Input file has no SOP Instance UID!", TCNoSOPInstanceUID, 0);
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
            throw StreamIOException("Unknown transfer syntax type", TCTransferSyntaxNotSupported, 0);
        writer.reset(outputType->CreateOutputTransferSyntax(*output));
        writer->SetDataDictionary(object.GetDataDictionary());

        // The edited attributes, then the held-back element and everything after it in the source, copied as
        // read (pixel data or not: no element of the source is lost).
        WriteObjectAndRest(object, *writer, held.release(), reader.get(), copied);

        writer.reset();
        source->Close();
        reader.reset();
        source.reset();
        output->Close();
        output.reset();
    } catch (...) {
        fail(CurrentExceptionText("Failed to edit the DICOM file due to unknown exception"));
    }
}

} // extern "C"
