// DICOMObjectProxy.nativeCStoreDICOMObject: the viewer's road for every send. The object's header part is in
// memory, its pixel data and whatever follows still in its file (a pending pixel stream); every failure
// reaches Java as a DICOMProxyException, and the pending pixel stream is gone whatever the outcome.

#include "com_quorin_dicomproxy_DICOMObjectProxy.h"
#include "platform/rw/RWCString.h"
#include "tagbridge/src/BridgeElements.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagbridge/src/PendingCStore.h"
#include "tagbridge/src/PendingPixelStream.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/network/PDU_Service.h"

using namespace tagbridge;

namespace {

// Throws a DICOMProxyException made from the text as a Java string (a peer's error comment may hold any
// bytes; they never reach the VM as malformed modified UTF-8).
void ThrowText(JNIEnv* env, const RWCString& text) {
    if (env->ExceptionCheck())
        return;
    jclass type = env->FindClass(kDICOMProxyException);
    if (!type) {
        env->ExceptionClear();
        throwJavaExceptionWithFallback(env, kDICOMProxyException, text.data());
        return;
    }
    jmethodID constructor = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    jstring message = constructor ? ToJavaString(env, text) : nullptr;
    jobject exception = message ? env->NewObject(type, constructor, message) : nullptr;
    if (exception)
        env->Throw(static_cast<jthrowable>(exception));
    else if (!env->ExceptionCheck())
        env->ThrowNew(type, "Failed to send object to target");
    if (exception)
        env->DeleteLocalRef(exception);
    if (message)
        env->DeleteLocalRef(message);
    env->DeleteLocalRef(type);
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeCStoreDICOMObject(
    JNIEnv* env, jclass, jlong associationHandle, jstring host, jstring port, jint retryCount, jint retryPause,
    jlong objectHandle, jlong streamHandle, jlong readerHandle, jlong pixelHandle, jobjectArray modifications) {
    const jlong handles[3] = {streamHandle, readerHandle, pixelHandle};
    bool valid = false;
    const HandleRegistry::Hold pending = PendingPixelStream::Find(handles, valid);
    // The pending pixel stream is gone when the native returns, whatever the outcome.
    struct Consume {
        const HandleRegistry::Hold& pending;
        ~Consume() { PendingPixelStream::Consume(pending); }
    } consume{pending};

    JavaUTF hostText(env, host);
    JavaUTF portText(env, port);
    try {
        HeldObject<PDU_Service> association = Required<PDU_Service>(env, associationHandle, "PDU_Service");
        if (!association)
            return;
        HeldObject<DICOMObject> object = Required<DICOMObject>(env, objectHandle, "DICOMObject");
        if (!object)
            return;
        if (!streamHandle || !readerHandle) {
            ThrowText(env, RWCString("The pending pixel stream is missing"));
            return;
        }
        if (!valid) {
            ThrowText(env, RWCString(PendingPixelStream::kInvalid));
            return;
        }
        if (modifications) {
            ApplyModifications(env, *object, modifications);
            if (env->ExceptionCheck())
                return;
        }
        CStorePendingObject(*association, hostText.Text(), portText.Text(), retryCount, retryPause, *object,
                            PendingPixelStream::Of(pending));
    } catch (const CStoreFailure& failure) {
        ThrowText(env, failure.text);
    } catch (const ExceptionBase& e) {
        ThrowText(env, RWCString(e.why()));
    } catch (...) {
        ThrowText(env, RWCString("Failed to send object to target due to unknown exception"));
    }
}

} // extern "C"
