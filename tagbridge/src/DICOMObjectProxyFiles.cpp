// The file and buffer natives of com.quorin.dicomproxy.DICOMObjectProxy: loading and saving files, the pending
// pixel stream, and loading a Part 10 image held in native memory.

#include <memory>
#include <string>

#include "com_quorin_dicomproxy_DICOMObjectProxy.h"
#include "mediaindex/logbridge/NativeLogBridge.h"
#include "platform/rw/RWCString.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagbridge/src/ClusterObject.h"
#include "tagbridge/src/PendingPixelStream.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10FileOutputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/files/Part10MemoryInputStream.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/io/NullOutputStream.h"

using namespace tagbridge;

namespace {

const char* const kObject = "DICOMObject";
// Opens the RuntimeException texts of nativeLoadFromNativeBuffer, so a search for these messages
// must use this string and not the native's name.
const char* const kBufferLoad = "DICOMObjectProxy_nativeLoadFromByteArray";

// The translating handler of the file natives: the exception's message for StreamIOException (its full
// text when fullStreamText) and BadAllocException, the fixed text for anything else.
template <class R, class Body>
R FileGuarded(JNIEnv* env, R failure, const char* otherText, bool fullStreamText, Body&& body) {
    // No C++ exception may cross into the VM, so each one becomes a pending Java exception.
    // Raising it does not leave the native: the body's caller still gets the failure value and
    // must return it.
    try {
        return body();
    } catch (const StreamIOException& e) {
        throwDICOMProxyException(env, fullStreamText ? e.ToString() : RWCString(e.why()));
    } catch (const BadAllocException& e) {
        throwDICOMProxyException(env, RWCString(e.why()));
    } catch (...) {
        throwDICOMProxyException(env, RWCString(otherText));
    }
    return failure;
}

// "Error in native <operation>: File = <path> ResultCode = <the result's sentence>", with the system error
// code after a failed system call.
RWCString FileFailure(const char* operation, const RWCString& path, TCResultCode result, int systemError) {
    // Example: operation SaveToFile, path /tmp/a.dcm and a failed system call with code 13 give
    // "Error in native SaveToFile: File = /tmp/a.dcm ResultCode = ", the result's sentence, then "
    // System Error Code = 13".
    RWCString message("Error in native ");
    message += operation;
    message += ": File = ";
    message += path;
    message += " ResultCode = ";
    message += TCResult::Describe(result);
    // For other results the system error says nothing, so it is left out.
    if (result == TCSystemCallFailed) {
        message += " System Error Code = ";
        message += RWCString(std::to_string(systemError).c_str());
    }
    return message;
}

// The failure of a load with what the reader itself said of it.
RWCString LoadFailure(const char* operation, const RWCString& path, TCResultCode result, int systemError,
                      const RWCString& explanation) {
    RWCString message = FileFailure(operation, path, result, systemError);
    if (!explanation.isNull()) {
        message += " Message = ";
        message += explanation;
    }
    return message;
}

// Compares group first and number second, as data sets are ordered. Against (7FE0,0010), both
// (0028,0100) and (7FE0,0008) are below, while (7FE0,0010) itself is not.
bool Below(const VR& element, unsigned short group, unsigned short number) {
    return element.GetGroup() < group || (element.GetGroup() == group && element.GetElement() < number);
}

} // namespace

extern "C" {

// Java sees two kinds of failure here. A load that LoadFromFile itself reports as failed is logged
// and answers false without an exception; a null path or a C++ exception raises
// DICOMProxyException. nativeLoadFromFileEx raises in both cases.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeLoadFromFile(JNIEnv* env, jclass, jlong handle,
                                                                                          jstring path) {
    JavaUTF pathText(env, path);
    return FileGuarded<jboolean>(env, JNI_FALSE, "Failed to open DICOM file due to unknow exception", false, [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return JNI_FALSE;
        if (pathText.IsNull()) {
            throwDICOMProxyException(env, RWCString("The file path is null"));
            return JNI_FALSE;
        }
        unsigned fileSize = 0;
        TCResultCode result = TCNoError;
        int systemError = 0;
        RWCString explanation;
        if (object->LoadFromFile(pathText.Text(), fileSize, result, systemError, 0, 0, 0, nullptr, explanation))
            return JNI_TRUE;
        // The answer stays false, as the viewer expects; why goes to the viewer's log.
        LogError(LoadFailure("LoadFromFile", pathText.Text(), result, systemError, explanation).data(), env);
        return JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeLoadFromFileEx(JNIEnv* env, jclass,
                                                                                            jlong handle, jstring path,
                                                                                            jint stopGroup, jint stopElement,
                                                                                            jboolean knownTagsOnly,
                                                                                            jlong cluster) {
    JavaUTF pathText(env, path);
    return FileGuarded<jboolean>(env, JNI_FALSE, "Failed to load file due to unknown exception.", false, [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object)
            return JNI_FALSE;
        if (pathText.IsNull()) {
            throwDICOMProxyException(env, RWCString("The file path is null"));
            return JNI_FALSE;
        }
        unsigned fileSize = 0;
        TCResultCode result = TCNoError;
        int systemError = 0;
        RWCString explanation;
        // A cluster handle that names no live cluster loads without one.
        const HandleRegistry::Hold clusterObject =
            HandleRegistry::Find(FromHandle<const void>(cluster), HandleRegistry::DataObject);
        int loaded = object->LoadFromFile(pathText.Text(), fileSize, result, systemError,
                                          static_cast<unsigned short>(stopGroup), static_cast<unsigned short>(stopElement),
                                          knownTagsOnly ? 1 : 0, ClusterObject::Of(clusterObject.get()), explanation);
        if (loaded)
            return JNI_TRUE;
        throwDICOMProxyException(env,
                                 LoadFailure("LoadFromFileEx", pathText.Text(), result, systemError, explanation));
        return JNI_FALSE;
    });
}

// Only a failed write is explained by an exception from this body. A null path or a format name
// outside the four below answers false with no exception raised here, so the caller must check the
// result too.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeSaveToFile(JNIEnv* env, jclass, jlong handle,
                                                                                        jstring path, jstring format,
                                                                                        jstring sourceAETitle) {
    JavaUTF pathText(env, path);
    JavaUTF formatText(env, format);
    JavaUTF titleText(env, sourceAETitle);
    return FileGuarded<jboolean>(env, JNI_FALSE, "Failed to save DICOM file due to unknown exception", false, [&]() -> jboolean {
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
        if (!object || pathText.IsNull())
            return JNI_FALSE;
        // The names are compared exactly, including case. They are the contract with the Java
        // side: changing one here makes saves in that format answer false.
        RWCString name = formatText.Text();
        int type;
        if (name == "ACRNEMA_VR_DUMP")
            type = 0;
        else if (name == "DICOM_CHAPTER_10_IMPLICIT")
            type = DICOMFileImplicitLittleEndian;
        else if (name == "DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN")
            type = DICOMFileExplicitLittleEndian;
        else if (name == "DICOM_CHAPTER_10_EXPLICIT_BIG_ENDIAN")
            type = DICOMFileExplicitBigEndian;
        else
            return JNI_FALSE;
        TCResultCode result = TCNoError;
        int systemError = 0;
        if (object->SaveToFile(pathText.c_str(), static_cast<DICOMFileType>(type), titleText.Text(), result,
                               systemError, 0u, nullptr))
            return JNI_TRUE;
        // The caller hears why nothing was written.
        throwDICOMProxyException(env, FileFailure("SaveToFile", pathText.Text(), result, systemError));
        return JNI_FALSE;
    });
}

// Reads the file up to the pixel data into the object and leaves the stream, the reader and the
// pixel element alive behind handles. The first three values returned are what
// nativeSaveToFileWithPendingPixelStream and the C-STORE native expect back, in the order stream,
// reader, pixel element. Both of those use the pending stream up.
JNIEXPORT jlongArray JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeLoadFromFileWithPendingPixelStream(
    JNIEnv* env, jclass, jlong handle, jstring path) {
    JavaUTF pathText(env, path);
    HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
    if (!object)
        return nullptr;
    if (pathText.IsNull()) {
        throwDICOMProxyException(env, RWCString("The file path is null"));
        return nullptr;
    }
    // The array is made before the file is opened, so running out of Java memory here leaves
    // nothing to release.
    jlongArray handles = env->NewLongArray(4);
    if (!handles)
        return nullptr;
    auto made = std::make_unique<PendingPixelStream>();
    PendingPixelStream& pending = *made;
    jlong values[4] = {0, 0, 0, 0};
    // Used after a Java exception has been raised. made is tested because HandOut may already have
    // taken it over; before that point, Free releases whatever had been created, even if only the
    // stream.
    auto failed = [&]() -> jlongArray {
        // What was made is freed; no handle of it may reach Java.
        if (made)
            made->Free();
        env->DeleteLocalRef(handles);
        return nullptr;
    };
    try {
        pending.stream = new Part10FileInputStream(pathText.Text(), 1, 1);
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(pending.stream->GetTransferSyntaxUID());
        if (!type)
            throw StreamIOException("Unknown transfer syntax type!", TCTransferSyntaxNotSupported, 0);
        pending.reader = type->CreateInputTransferSyntax(static_cast<InputStream&>(*pending.stream));
        if (!pending.reader)
            throw StreamIOException("Failed to create transfer syntax from input stream", TCInternalError, 0);
        pending.reader->SetDataDictionary(object->GetDataDictionary());
        bool found = false;
        while (VR* element = pending.reader->NextVR()) {
            // Elements below the pixel data tag go into the object. The first one at or past it
            // that is no VRInputStreamVR ends the loop and becomes the pending element, so a file
            // without pixel data but with, say, a (7FE1,0010) element also stops there. It is not
            // pushed, and everything after it remains unread in the file.
            found = found || element->GetElement() != 0x0000;
            // An item outside any sequence fails here as it fails a whole load (the push refuses it).
            if (!Below(*element, 0x7FE0, 0x0010) && !element->GetAsVRInputStreamVR()) {
                pending.pixelElement = element;
                break;
            }
            object->PushReading(element);
        }
        // found is true once some element other than a group length (number 0000) has been read,
        // so a data set of group lengths alone counts as empty.
        pending.stream->FinishDataSet(*object, *pending.reader, found);
        // Handles are given out last, when nothing further in the loading can fail. A refusal
        // still goes through failed, so Java gets null and no half-made handles.
        if (!PendingPixelStream::HandOut(std::move(made), *object, values)) {
            throwDICOMProxyException(env, RWCString("DICOMObject handle is invalid"));
            return failed();
        }
    } catch (const StreamIOException& e) {
        throwDICOMProxyException(env, e.ToString());
        return failed();
    } catch (const BadAllocException& e) {
        throwDICOMProxyException(env, RWCString(e.why()));
        return failed();
    } catch (...) {
        throwDICOMProxyException(env, RWCString("Failed to save the file due to unknown exception"));
        return failed();
    }
    // The array is filled only on success; until then it holds the zeros that the VM put there.
    env->SetLongArrayRegion(handles, 0, 4, values);
    return handles;
}

// Writes the object's header part followed by the pixel data and the rest of the source file,
// which are copied straight from the pending stream. Once the handles have been accepted, both
// success and failure consume the pending stream, so a failed save cannot be retried with the same
// handles: the file has to be loaded again.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeSaveToFileWithPendingPixelStream(
    JNIEnv* env, jclass, jlong handle, jlongArray pendingHandles, jstring path) {
    JavaUTF pathText(env, path);
    HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
    if (!object)
        return JNI_FALSE;
    jlong handles[3];
    PendingPixelStream::FromJava(env, pendingHandles, handles);
    bool valid = false;
    const HandleRegistry::Hold held = PendingPixelStream::Find(handles, valid);
    // Only the stream and the reader are required. The third handle may be 0, which is the normal
    // case for a file where loading met nothing at or past the pixel data tag.
    if (!handles[0] || !handles[1]) {
        throwDICOMProxyException(env, RWCString("The pending pixel stream is missing"));
        return JNI_FALSE;
    }
    if (!valid) {
        throwDICOMProxyException(env, RWCString(PendingPixelStream::kInvalid));
        return JNI_FALSE;
    }
    PendingPixelStream& pending = PendingPixelStream::Of(held);
    std::unique_ptr<Part10FileOutputStream> output;
    std::unique_ptr<OutputTransferSyntax> writer;
    auto cleanUp = [&](bool written) {
        // The order matters: the writer was made on the output and works with the reader's
        // dictionary, so it goes first, then the output, and the pending stream with its reader
        // last.
        writer.reset();
        if (output && !written) {
            try {
                // A failure while discarding is swallowed so that the first error is the one
                // reported and the pending stream is still consumed.
                output->Discard();
            } catch (...) {
            }
        }
        output.reset();
        PendingPixelStream::Consume(held);
    };
    // The pending stream is gone after a failure too: its handles are cleared before Java hears of it.
    auto fail = [&](const RWCString& message) -> jboolean {
        cleanUp(false);
        // This must come before the throw, since JNI does not allow array calls while an exception
        // is pending. The length is checked because writing three values into a shorter array
        // would raise an exception of its own.
        if (pendingHandles && env->GetArrayLength(pendingHandles) >= 3) {
            jlong zeros[3] = {0, 0, 0};
            env->SetLongArrayRegion(pendingHandles, 0, 3, zeros);
        }
        throwDICOMProxyException(env, message);
        return JNI_FALSE;
    };
    try {
        if (pathText.IsNull())
            throw StreamIOException("The output file path is null", TCInvalidArgument, 0);
        const Part10Header* source = pending.stream->GetPart10Header();
        if (!source)
            throw StreamIOException("The source DICOM object file does not have a Part 10 header.", TCParseFailed, 0);
        std::unique_ptr<Part10Header> header(new Part10Header(*source));
        // The source file's header wins; only blank fields are filled, the two SOP identifiers
        // from the object when it has them.
        if (header->GetTransferSyntaxUID().isNull())
            header->SetTransferSyntaxUID(RWCString("1.2.840.10008.1.2.1"));
        RWCString uid;
        if (header->GetSOPClassUID().isNull() && object->GetString(0x0008, 0x0016, uid))
            header->SetSOPClassUID(uid);
        if (header->GetSOPInstanceUID().isNull() && object->GetString(0x0008, 0x0018, uid))
            header->SetSOPInstanceUID(uid);
        if (header->GetImplementationClassUID().isNull())
            header->SetImplementationClassUID(RWCString("2.16.124.987650.9"));
        // This uses the header before it is handed to the output stream below, and has to stay
        // ahead of that. An unknown transfer syntax only skips the relinking here; the save then
        // fails at the later lookup.
        const TransferSyntaxType* written =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(header->GetTransferSyntaxUID());
        // A directory's record links name where its records land in this file (all of it is in the object).
        if (written && !pending.pixelElement && DICOMDirUtilities::HoldsDirectoryRecords(*object))
            DICOMDirUtilities::RelinkDirectoryRecords(*object, *header, *written);
        try {
            // release gives the header to the output stream, so header is null from here on.
            output.reset(new Part10FileOutputStream(pathText.Text(), header.release()));
        } catch (const StreamIOException& e) {
            // The new exception carries a plain message for Java but keeps the system error code
            // and the original exception, so the cause is not lost.
            StreamIOException failure("Unable to open output file!", TCInvalidFileHandle, e.GetSystemErrorCode());
            failure.SetException(e);
            throw failure;
        }
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(output->GetTransferSyntaxUID());
        // The output file is already open at this point, so this failure and later ones go through
        // fail, which discards it.
        if (!type)
            throw StreamIOException("Unknown transfer syntax type!", TCTransferSyntaxNotSupported, 0);
        writer.reset(type->CreateOutputTransferSyntax(*output));
        if (!writer)
            throw StreamIOException("Failed to create transfer syntax for the output stream", TCInternalError, 0);
        // Reader and writer work with one dictionary. A private creator registered while copying
        // the tail of the file is therefore known when the elements of its block are written. It
        // belongs to the pending reader, which must outlive the writer.
        InstanceSpecificDataDictionary& dictionary = pending.reader->GetDataDictionary();
        writer->SetDataDictionary(dictionary);

        // The header part in tag order; the object is emptied once the file is written.
        {
            object->Lock();
            struct Unlock {
                DICOMObject& o;
                ~Unlock() { o.Unlock(); }
            } unlock{*object};
            DICOMObjectIterator walk(*object, ExplicitGroups0To2);
            for (VR* element = walk.First(); element; element = walk.Next()) {
                // Group lengths are not copied: they count the bytes of the source encoding and
                // need not fit what is written here.
                if (element->GetElement() == 0x0000)
                    continue;
                if (element->GetTypeCode() == 0)
                    dictionary.TypeVR(*element);
                // Passed by reference, so the element stays with the object. The pointer form used
                // for the pixel data below hands the element over to the writer.
                writer->SaveVR(*element);
            }
        }
        // The pixel data, copied from the source file, and whatever follows it there.
        if (pending.pixelElement) {
            VR* pixels = pending.pixelElement;
            // Cleared before the call, because SaveVR takes the element over; otherwise consuming
            // the pending stream would still find a pointer to it.
            pending.pixelElement = nullptr;
            // The pixel value is still in the source file, on the same stream the reader uses. It
            // has to be copied before NextVR is called, or the reader would go on from the wrong
            // place.
            writer->SaveVR(pixels);
            while (VR* element = pending.reader->NextVR()) {
                if (element->GetElement() == 0x0000) {
                    delete element;
                    continue;
                }
                // Private blocks of the rest are known to the writer before their elements.
                if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element))
                    dictionary.RegisterPrivateCreator(*element);
                if (element->GetTypeCode() == 0)
                    dictionary.TypeVR(*element);
                writer->SaveVR(element);
            }
        }
        pending.stream->Close();
        writer.reset();
        // Flushing and closing are done here and not left to the destructor, so that a write
        // error, such as a full disk, still reaches the catch blocks and is reported.
        output->Flush();
        output->Close();
        // Emptied only after the output has closed without error. After a failure the object keeps
        // its elements.
        object->Reset();
        cleanUp(true);
        if (pendingHandles) {
            jlong zeros[3] = {0, 0, 0};
            if (env->GetArrayLength(pendingHandles) >= 3)
                env->SetLongArrayRegion(pendingHandles, 0, 3, zeros);
        }
        return JNI_TRUE;
    } catch (const StreamIOException& e) {
        return fail(e.ToString());
    } catch (const BadAllocException& e) {
        return fail(RWCString(e.why()));
    } catch (...) {
        return fail(RWCString("Failed to save the file due to unknown exception"));
    }
}

// Replaces the object's content with a Part 10 image read from raw memory. Its own errors are
// raised as RuntimeException, not DICOMProxyException. The address must point to at least length
// readable bytes throughout the call, since nothing here can check that.
JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeLoadFromNativeBuffer(
    JNIEnv* env, jclass, jlong handle, jlong address, jint length, jint stopGroup, jint stopElement,
    jboolean knownPrivateOnly) {
    HeldObject<DICOMObject> object = Required<DICOMObject>(env, handle, kObject);
    if (!object)
        return;
    if (address == 0 || length < 0) {
        RWCString message(kBufferLoad);
        message += ": error: no buffer (address 0 or a negative length)";
        throwJavaException(env, kRuntimeException, message.data());
        return;
    }
    std::unique_ptr<Part10MemoryInputStream> stream;
    std::unique_ptr<InputTransferSyntax> reader;
    std::unique_ptr<OutputTransferSyntax> sink;
    NullOutputStream discard;
    try {
        // From here on the old content is gone, even if the parse then fails. A missing buffer is
        // refused earlier and leaves the object as it was.
        object->Reset();
        const unsigned char* bytes = FromHandle<const unsigned char>(address);
        try {
            stream.reset(new Part10MemoryInputStream(static_cast<unsigned int>(length), bytes, 1, 0));
        } catch (const StreamIOException&) {
            // Passed on to the outer handler, which adds the result code and errno to the message;
            // other exceptions get the fixed text below.
            throw;
        } catch (...) {
            throwJavaException(env, kRuntimeException, "Error creating Part10MemoryInputStream");
            return;
        }
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(stream->GetTransferSyntaxUID());
        if (!type) {
            RWCString message("Unsupported transfer syntax:");
            message += stream->GetTransferSyntaxUID();
            throwJavaException(env, kRuntimeException, message.data());
            return;
        }
        reader.reset(type->CreateInputTransferSyntax(static_cast<InputStream&>(*stream)));
        if (!reader) {
            throwJavaException(env, kRuntimeException, "Error creating InputTransferSyntax");
            return;
        }
        // The stop tag and the dictionary have to be set before the first NextVR, as they govern
        // how elements are read.
        reader->SetStopAtGroup(static_cast<unsigned short>(stopGroup));
        reader->SetStopAtElement(static_cast<unsigned short>(stopElement));
        reader->SetDataDictionary(object->GetDataDictionary());
        sink.reset(type->CreateOutputTransferSyntax(discard));
        const InstanceSpecificDataDictionary& dictionary = object->GetDataDictionary();
        bool found = false;
        while (VR* element = reader->NextVR()) {
            found = found || element->GetElement() != 0x0000;
            // Odd groups are private in DICOM. With knownPrivateOnly set, (0028,0010) is kept
            // without further tests, while (0029,1001) has to be known to the dictionary.
            bool keep = !knownPrivateOnly || (element->GetGroup() & 1) == 0;
            if (!keep) {
                if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(MAttributeTag(element->GetGroup(), element->GetElement())) &&
                    element->GetData() && element->GetLength() != VR::UndefinedLength) {
                    // A private creator element: kept when the creator's dictionary is known.
                    RWCString creator(reinterpret_cast<const char*>(element->GetData()), element->GetLength());
                    // Values are padded to an even length. Taking NULs off first and spaces second
                    // turns "ABC", a space and a NUL into "ABC", which the catalog can find.
                    creator = creator.strip(RWCString::both, '\0').strip(RWCString::both, ' ');
                    keep = dictionary.GetCatalog().Find(creator) != nullptr;
                } else {
                    // Covers ordinary private elements, and also creator elements that have no
                    // value or an undefined length.
                    keep = dictionary.Find(MAttributeTag(element->GetGroup(), element->GetElement())) != nullptr;
                }
            }
            // A kept element belongs to the object. A dropped one whose value is still buffered in
            // the stream is written to the sink, which draws the value through and throws it away,
            // so that the reader goes on at the next element. Any other dropped element is simply
            // deleted.
            if (keep)
                object->PushReading(element);
            else if (element->IsStreamBuffered())
                sink->SaveVR(element);
            else
                delete element;
        }
        stream->FinishDataSet(*object, *reader, found);
    } catch (const StreamIOException& e) {
        // There is no return after this message: control goes on to the cleanup below, as it does
        // after a successful load.
        RWCString message(kBufferLoad);
        message += ": error: ";
        message += e.Why();
        message += "; ";
        message += TCResult::Describe(e.GetResultCode());
        if (e.GetResultCode() == TCSystemCallFailed) {
            message += "; errno = ";
            message += RWCString(std::to_string(e.GetSystemErrorCode()).c_str());
        }
        throwJavaException(env, kRuntimeException, message.data());
    } catch (...) {
        RWCString message("Unknown Exception in ");
        message += kBufferLoad;
        throwJavaException(env, kRuntimeException, message.data());
    }
    try {
        // Not left to the destructors: discard is declared last and so would be destroyed first,
        // while the sink still refers to it. The reader likewise goes before the stream it reads
        // from.
        sink.reset();
        reader.reset();
        // stream is still empty when its constructor threw a StreamIOException, hence the test.
        // Closing inside the try turns a failing close into a Java exception.
        if (stream)
            stream->Close();
        stream.reset();
    } catch (...) {
        RWCString message("Exception in ");
        message += kBufferLoad;
        message += " while cleaning up";
        throwJavaException(env, kRuntimeException, message.data());
    }
}

} // extern "C"
