// The natives of com.quorin.dicomproxy.StandardStorageProxy: the storage class of one SOP class, a whole
// object in one C-STORE. Failures are reported through the results.

#include <memory>

#include "com_quorin_dicomproxy_StandardStorageProxy.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/network/PDU_Service.h"

using namespace tagbridge;

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_StandardStorageProxy_nativeCreateInstance(JNIEnv* env, jclass,
                                                                                             jstring sopClass) {
    JavaUTF text(env, sopClass);
    try {
        std::unique_ptr<StandardStorage> storage(new RunTimeClassStorage(text.Text()));
        HandleRegistry::AddOwned(storage.get(), HandleRegistry::Storage);
        return ToHandle(storage.release());
    } catch (...) {
        return 0;
    }
}

// A handle of no live storage class is refused ("StandardStorage handle is invalid") and answers false.
JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_StandardStorageProxy_nativeFreeInstance(JNIEnv* env, jclass,
                                                                                              jlong handle) {
    return FreeHandle(env, handle, HandleRegistry::Storage, "StandardStorage handle is invalid") ? JNI_TRUE
                                                                                                : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_StandardStorageProxy_nativeWrite(JNIEnv* env, jclass, jlong storage,
                                                                                   jlong association, jlong object) {
    HeldObject<StandardStorage> service = Required<StandardStorage>(env, storage, "StandardStorage");
    HeldObject<PDU_Service> peer = service ? Required<PDU_Service>(env, association, "PDU_Service") : HeldObject<PDU_Service>();
    HeldObject<DICOMObject> data = peer ? Required<DICOMObject>(env, object, "DICOMObject") : HeldObject<DICOMObject>();
    if (!data)
        return 0;
    // Only a data object is sent: a command object or a cluster is no data set.
    DICOMDataObject* dataSet = dynamic_cast<DICOMDataObject*>(data.get());
    if (!dataSet)
        return 0;
    try {
        return service->Write(*peer, *dataSet);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
