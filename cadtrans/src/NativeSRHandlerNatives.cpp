// The natives of com.quorin.structuredreporting.NativeSRHandler and the library's console entry. Nothing is
// reported to Java: every failure ends quietly, with no Java exception and no native one.

#include <cstdint>
#include <memory>

#include "cadtrans/src/Cadtrans.h"
#include "cadtrans/src/CadtransApi.h"
#include "com_quorin_structuredreporting_NativeSRHandler.h"
#include "platform/rw/RWCString.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/HandleRegistry.h"

namespace {

// The path's modified UTF-8 bytes; a null path (or one the VM cannot hand over) is empty.
RWCString PathText(JNIEnv* env, jstring path) {
    if (!path)
        return RWCString();
    const char* chars = env->GetStringUTFChars(path, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return RWCString();
    }
    RWCString text(chars);
    env->ReleaseStringUTFChars(path, chars);
    return text;
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_quorin_structuredreporting_NativeSRHandler_isMGCADSRFile(JNIEnv* env, jclass,
                                                                                             jstring path) {
    try {
        RWCString file = PathText(env, path);
        std::unique_ptr<Cadtrans> exporter(new Cadtrans);
        return exporter->IsMGCADSRFile(file) ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

JNIEXPORT void JNICALL Java_com_quorin_structuredreporting_NativeSRHandler_createCADSRXML(JNIEnv* env, jclass,
                                                                                          jstring path) {
    try {
        RWCString file = PathText(env, path);
        std::unique_ptr<Cadtrans> exporter(new Cadtrans);
        exporter->WriteFileAsXML(file);
    } catch (...) {
    }
}

JNIEXPORT void JNICALL Java_com_quorin_structuredreporting_NativeSRHandler_createCADSRXMLDDO(JNIEnv* env, jclass,
                                                                                             jlong dataObject,
                                                                                             jstring path) {
    if (dataObject == 0)
        return;
    try {
        // A data object of the Java bridge (one it made or a sequence's item), held for the call; any other
        // handle (freed, foreign, of another kind) writes nothing and is not read.
        const HeldObject<DICOMDataObject> object(
            HandleRegistry::Find(reinterpret_cast<const void*>(static_cast<std::intptr_t>(dataObject)),
                                 HandleRegistry::DataObject | HandleRegistry::SequenceItem));
        if (!object)
            return;
        RWCString file = PathText(env, path);
        std::unique_ptr<Cadtrans> exporter(new Cadtrans);
        exporter->WriteObjectAsXML(*object, file);
    } catch (...) {
    }
}

// Dumps each file named by the arguments after the first, up to a null one, as createCADSRXML does; 0.
CADTRANS_API int ExportFilesFromArguments(int count, char** arguments) {
    try {
        Cadtrans exporter;
        for (int i = 1; i < count && arguments && arguments[i]; ++i)
            exporter.WriteFileAsXML(RWCString(arguments[i]));
    } catch (...) {
    }
    return 0;
}

} // extern "C"
