// The native of com.quorin.dicomproxy.DICOMHeaderReader: the header of a Part 10 stream copied from a Java
// input stream to a Java output stream, element by element, up to a stop tag.

#include <memory>
#include <new>

#include "com_quorin_dicomproxy_DICOMHeaderReader.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagbridge/src/JavaBufferedOutputStream.h"
#include "tagbridge/src/JavaInputStream.h"
#include "tagbridge/src/JavaThrownStreamIOException.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/files/Part10InputStreamInputStream.h"
#include "tagcore/files/Part10OutputStreamOutputStream.h"

using namespace tagbridge;

namespace {

const char* const kWho = "Native Pixthaw DICOMHeaderReader::nativeReadDICOMHeader: ";
const char* const kHeaderReaderException = "com/quorin/dicomproxy/DICOMHeaderReaderException";
const char* const kMediaStorageDirectory = "1.2.840.10008.1.3.10";

RWCString Text(const char* tail) {
    RWCString text(kWho);
    text += tail;
    return text;
}

// True when the first item of the sequence holds pixel data in encapsulated (compressed) form.
bool FirstItemHasEncapsulatedPixels(const SequenceVR& sequence) {
    const RWTPtrOrderedVector<DICOMDataObject>* items = sequence.GetSequenceArray();
    if (!items || items->entries() == 0 || !(*items)[0])
        return false;
    VR* pixels = (*items)[0]->GetVR(0x7FE0, 0x0010);
    return pixels && pixels->GetAsEncapsulatedPixelVR();
}

// Throws DICOMHeaderReaderException with the text, or RuntimeException when that class is missing; without
// either the VM cannot go on.
void ThrowHeaderReaderException(JNIEnv* env, const RWCString& text) {
    jclass type = env->FindClass(kHeaderReaderException);
    if (!type) {
        env->ExceptionClear();
        type = env->FindClass(kRuntimeException);
        if (!type) {
            env->ExceptionClear();
            RWCString fatal(kWho);
            fatal += "theEnv->FindClass(\"java/lang/RuntimeException\") failed while throwing: ";
            fatal += text;
            env->FatalError(fatal.data());
            return;
        }
    }
    // The text may hold any byte of the data read: it goes to Java as a proper string.
    jmethodID constructor = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    jstring message = constructor ? ToJavaString(env, text) : nullptr;
    if (constructor && message) {
        jobject exception = env->NewObject(type, constructor, message);
        if (exception) {
            env->Throw(static_cast<jthrowable>(exception));
            env->DeleteLocalRef(exception);
        }
    }
    if (message)
        env->DeleteLocalRef(message);
    env->DeleteLocalRef(type);
}

// The streams and codecs of one copy, released in order whatever happened.
struct HeaderCopy {
    std::unique_ptr<JavaInputStream> source;
    std::unique_ptr<JavaBufferedOutputStream> destination;
    std::unique_ptr<Part10InputStreamInputStream> input;
    std::unique_ptr<Part10OutputStreamOutputStream> output;
    std::unique_ptr<InputTransferSyntax> reader;
    std::unique_ptr<OutputTransferSyntax> writer;
    // Once the Part 10 streams have the Java streams, closing them closes the Java streams (once).
    bool sourceHandedOver = false;
    bool destinationHandedOver = false;

    // The Java source is closed; the destination gets the rest of the buffer, is flushed and closed. Failures
    // of the closes are not reported here: a Java exception of the destination's stays pending.
    void Finish() {
        // The writer borrows the reader's dictionary.
        writer.reset();
        reader.reset();
        try {
            if (input && sourceHandedOver)
                input->Close();
            else if (source)
                source->Close();
        } catch (...) {
        }
        input.reset();
        source.reset();
        try {
            if (output && destinationHandedOver)
                output->Close();
            if (destination)
                destination->Close();
        } catch (...) {
        }
        output.reset();
        destination.reset();
    }

    void Copy(JNIEnv* env, jobject javaSource, jbyteArray buffer, long stopGroup, long stopElement,
              jobject javaDestination, bool toExplicit) {
        source.reset(new JavaInputStream(env, javaSource));
        destination.reset(new JavaBufferedOutputStream(env, javaDestination, buffer));

        input.reset(new Part10InputStreamInputStream());
        sourceHandedOver = true;
        input->Open(*source, 1, 0);
        const Part10Header* header = input->GetPart10Header();
        if (!header)
            throw StreamIOException(Text("Part 10 header missing").data(), TCParseFailed, 0);

        const TransferSyntaxManager& syntaxes = TransferSyntaxManager::GetDefaultInstance();
        const RWCString& inputUID = input->GetTransferSyntaxUID();
        const TransferSyntaxType* inputType = syntaxes.GetTransferSyntaxType(inputUID);
        if (!inputType)
            throw StreamIOException((Text("Unknown input transfer syntax: ") + inputUID).data(),
                                    TCTransferSyntaxNotSupported, 0);
        reader.reset(inputType->CreateInputTransferSyntax(static_cast<InputStream&>(*input)));

        toExplicit = toExplicit && inputType->IsCompressed();
        RWCString outputUID = toExplicit ? TransferSyntaxType::TSLEExplicitUID : inputType->GetUID();
        std::unique_ptr<Part10Header> outputHeader(new Part10Header(*header));
        outputHeader->SetTransferSyntaxUID(outputUID);
        const Part10Header written(*outputHeader);
        output.reset(new Part10OutputStreamOutputStream(outputHeader.release()));
        destinationHandedOver = true;
        output->Open(*destination);
        const TransferSyntaxType* outputType = syntaxes.GetTransferSyntaxType(outputUID);
        if (!outputType)
            throw StreamIOException((Text("Unknown output transfer syntax: ") + outputUID).data(),
                                    TCTransferSyntaxNotSupported, 0);
        writer.reset(outputType->CreateOutputTransferSyntax(*output));
        writer->SetDataDictionary(reader->GetDataDictionary());

        if (toExplicit && stopGroup >= 0x7FE0) {
            stopGroup = 0x7FE0;
            if (stopElement >= 0x0010)
                stopElement = 0x0010;
        }
        // The reader applies the stop rule (group and element number each at least the stop's) before it
        // reads the stop element's value. Stop values beyond 16 bits stop at nothing.
        if (stopGroup > 0 && stopElement > 0 && stopGroup <= 0xFFFF && stopElement <= 0xFFFF) {
            reader->SetStopAtGroup(static_cast<unsigned short>(stopGroup));
            reader->SetStopAtElement(static_cast<unsigned short>(stopElement));
        }

        if (header->GetSOPClassUID() == kMediaStorageDirectory) {
            // A directory is read whole and its record links made to name where the records land here.
            DICOMDataObject directory(inputType->GetEndian());
            directory.SetDataDictionary(reader->GetDataDictionary());
            while (VR* next = reader->NextVR())
                directory.PushReading(next);
            DICOMDirUtilities::RelinkDirectoryRecords(directory, written, *outputType);
            DICOMObjectIterator walk(directory, ExplicitGroups0To2);
            for (VR* element = walk.First(); element; element = walk.Next())
                if (element->GetElement() != 0x0000)
                    writer->SaveVR(*element);
            return;
        }
        while (VR* next = reader->NextVR()) {
            std::unique_ptr<VR> element(next);
            // Compressed pixel data cannot be written in explicit VR little endian: rewriting a compressed
            // header ends at the pixel data, whatever the stop values.
            if (toExplicit && element->GetGroup() == 0x7FE0 && element->GetElement() == 0x0010)
                break;
            if (toExplicit && element->GetGroup() == 0x0088 && element->GetElement() == 0x0200) {
                if (DICOMDataObjectInputStreamVR* streamed = element->GetAsDICOMDataObjectInputStreamVR()) {
                    std::unique_ptr<SequenceVR> icon(streamed->GetVR());
                    element.reset();
                    // An icon image that is itself compressed is left out.
                    if (icon && !FirstItemHasEncapsulatedPixels(*icon))
                        writer->SaveVR(icon.release());
                    continue;
                }
            }
            writer->SaveVR(element.release());
        }
    }
};

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMHeaderReader_nativeReadDICOMHeader(
    JNIEnv* env, jclass, jobject source, jbyteArray buffer, jint stopGroup, jint stopElement,
    jobject destination, jboolean toExplicitLittleEndian) {
    const long group = stopGroup > 0 ? stopGroup : -1;
    const long element = stopElement > 0 ? stopElement : -1;
    const bool toExplicit = toExplicitLittleEndian == 1;

    HeaderCopy copy;
    bool failed = false;
    RWCString failure;
    jthrowable pending = nullptr;
    auto failedWith = [&](const RWCString& text) {
        failed = true;
        // A Java exception of one of the streams passes to the caller as it was thrown.
        if (env->ExceptionCheck()) {
            pending = env->ExceptionOccurred();
            env->ExceptionClear();
        } else {
            failure = text;
        }
    };
    try {
        copy.Copy(env, source, buffer, group, element, destination, toExplicit);
    } catch (const JavaThrownStreamIOException& e) {
        failedWith(env->ExceptionCheck() ? RWCString() : e.ToString(env));
    } catch (const ExceptionBase& e) {
        failedWith(e.ToString());
    } catch (const std::bad_alloc&) {
        failedWith(Text("out of memory"));
    } catch (...) {
        failedWith(Text("unknown exception"));
    }

    if (!failed) {
        // A failure to write or close the destination stays pending and reaches the caller.
        copy.Finish();
        return;
    }
    copy.Finish();
    if (env->ExceptionCheck())
        env->ExceptionClear();
    if (pending) {
        env->Throw(pending);
        env->DeleteLocalRef(pending);
        return;
    }
    ThrowHeaderReaderException(env, failure);
}

} // extern "C"
