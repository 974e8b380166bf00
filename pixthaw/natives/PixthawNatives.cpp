// The natives of com.quorin.pixthaw.Pixthaw: records of decoded frames handed to Java by address, owned by the
// process's handle registry (kind Record), so that a handle is freed once and only when it names a record, and
// a record in use by another thread (a renderer taking it) goes when that call is done. A record that borrows
// its data object's pixels keeps that data object alive.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>

#include "com_quorin_pixthaw_Pixthaw.h"
#include "pixthaw/image/PixthawImage.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/HandleRegistry.h"

namespace {

void Throw(JNIEnv* env, const char* type, const std::string& message) {
    if (env->ExceptionCheck())
        return;
    if (jclass found = env->FindClass(type)) {
        env->ThrowNew(found, message.c_str());
        env->DeleteLocalRef(found);
    }
}

// The data object of a handle the DICOM bridge handed out (one it made or a sequence's item), held for the
// call; empty with IllegalArgumentException for 0 ("no data object") or any other handle ("data object handle
// is invalid", nothing read).
HeldObject<const DICOMDataObject> DataObject(JNIEnv* env, jlong handle) {
    if (!handle) {
        Throw(env, "java/lang/IllegalArgumentException", "no data object");
        return {};
    }
    HeldObject<const DICOMDataObject> held(
        HandleRegistry::Find(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(handle)),
                             HandleRegistry::DataObject | HandleRegistry::SequenceItem));
    if (!held)
        Throw(env, "java/lang/IllegalArgumentException", "data object handle is invalid");
    return held;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_pixthaw_Pixthaw_decodeFrame(JNIEnv* env, jclass, jlong dataObject,
                                                                    jint frame) {
    const auto object = DataObject(env, dataObject);
    if (!object)
        return 0;
    std::string error;
    std::unique_ptr<PixthawImage> image;
    jlong handle = 0;
    try {
        // Java numbers frames from 1, in the texts too.
        image = PixthawImage::decode(*object, frame, error, 1);
        if (image) {
            // A record that borrows the data object's pixels keeps it alive; none is made from a data object
            // another thread freed meanwhile.
            const Renderable* record = image->getRenderable();
            if (!HandleRegistry::AddOwned(record, HandleRegistry::Record, image.get(),
                                          [](void* owned) { delete static_cast<PixthawImage*>(owned); }, false,
                                          image->borrowsDataSet() ? object.get() : nullptr)) {
                Throw(env, "java/lang/IllegalArgumentException", "data object handle is invalid");
                return 0;
            }
            image.release();
            handle = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(record));
        }
    } catch (const ExceptionBase& e) {
        error = e.why();
    } catch (const std::bad_alloc&) {
        error = "not enough memory to decode the frame";
    }
    if (!handle)
        Throw(env, "com/quorin/pixthaw/PixthawException", error);
    return handle;
}

JNIEXPORT jint JNICALL Java_com_quorin_pixthaw_Pixthaw_getFrameCount(JNIEnv* env, jclass, jlong dataObject) {
    const auto object = DataObject(env, dataObject);
    return object ? PixthawImage::getFrameCount(*object) : 0;
}

JNIEXPORT jboolean JNICALL Java_com_quorin_pixthaw_Pixthaw_free(JNIEnv*, jclass, jlong renderable) {
    return HandleRegistry::Free(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(renderable)),
                                HandleRegistry::Record)
               ? JNI_TRUE
               : JNI_FALSE;
}

} // extern "C"
