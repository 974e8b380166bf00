// The natives of com.quorin.dicomproxy.StandardStorageProxy: the storage class of one SOP class, a whole
// object in one C-STORE. Failures are reported through the results.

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
        return ToHandle(static_cast<StandardStorage*>(new RunTimeClassStorage(text.Text())));
    } catch (...) {
        return 0;
    }
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_StandardStorageProxy_nativeFreeInstance(JNIEnv*, jclass,
                                                                                              jlong handle) {
    if (handle != 0) {
        try {
            delete FromHandle<StandardStorage>(handle);
        } catch (...) {
        }
    }
    return JNI_TRUE;
}

JNIEXPORT jint JNICALL Java_com_quorin_dicomproxy_StandardStorageProxy_nativeWrite(JNIEnv* env, jclass, jlong storage,
                                                                                   jlong association, jlong object) {
    StandardStorage* service = Required<StandardStorage>(env, storage, "StandardStorage");
    PDU_Service* peer = service ? Required<PDU_Service>(env, association, "PDU_Service") : nullptr;
    DICOMObject* data = peer ? Required<DICOMObject>(env, object, "DICOMObject") : nullptr;
    if (!data)
        return 0;
    // Only a data object is sent: a command object or a cluster is no data set.
    DICOMDataObject* dataSet = dynamic_cast<DICOMDataObject*>(data);
    if (!dataSet)
        return 0;
    try {
        return service->Write(*peer, *dataSet);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
