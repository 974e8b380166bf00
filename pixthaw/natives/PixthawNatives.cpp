// The natives of com.quorin.pixthaw.Pixthaw: records of decoded frames handed to Java by address, kept in a
// registry so that a handle is freed once and only when this library made it.
#include <jni.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "com_quorin_pixthaw_Pixthaw.h"
#include "pixthaw/image/PixthawImage.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::uintptr_t, std::unique_ptr<PixthawImage>> images;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

void Throw(JNIEnv* env, const char* type, const std::string& message) {
    if (env->ExceptionCheck())
        return;
    if (jclass found = env->FindClass(type)) {
        env->ThrowNew(found, message.c_str());
        env->DeleteLocalRef(found);
    }
}

const DICOMDataObject* DataObject(jlong handle) {
    return reinterpret_cast<const DICOMDataObject*>(static_cast<std::uintptr_t>(handle));
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_pixthaw_Pixthaw_decodeFrame(JNIEnv* env, jclass, jlong dataObject,
                                                                    jint frame) {
    if (!dataObject) {
        Throw(env, "java/lang/IllegalArgumentException", "no data object");
        return 0;
    }
    std::string error = "frame " + std::to_string(frame) + " is not a frame number (the first is 1)";
    std::unique_ptr<PixthawImage> image;
    try {
        if (frame >= 1)
            image = PixthawImage::decode(*DataObject(dataObject), frame - 1, error);
    } catch (const ExceptionBase& e) {
        error = e.why();
    } catch (const std::bad_alloc&) {
        error = "not enough memory to decode the frame";
    }
    if (!image) {
        Throw(env, "com/quorin/pixthaw/PixthawException", error);
        return 0;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(image->getRenderable());
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.images[address] = std::move(image);
    return static_cast<jlong>(address);
}

JNIEXPORT jint JNICALL Java_com_quorin_pixthaw_Pixthaw_getFrameCount(JNIEnv* env, jclass, jlong dataObject) {
    if (!dataObject) {
        Throw(env, "java/lang/IllegalArgumentException", "no data object");
        return 0;
    }
    return PixthawImage::getFrameCount(*DataObject(dataObject));
}

JNIEXPORT jboolean JNICALL Java_com_quorin_pixthaw_Pixthaw_free(JNIEnv*, jclass, jlong renderable) {
    std::unique_ptr<PixthawImage> gone;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.images.find(static_cast<std::uintptr_t>(renderable));
    if (found == registry.images.end())
        return JNI_FALSE;
    gone = std::move(found->second);
    registry.images.erase(found);
    return JNI_TRUE;
}

} // extern "C"
