// libRenderableSupport.so: the decoded-pixel records that the viewer takes from its decompression library,
// made here for the renderer's Java tests and the render road from a data object of the DICOM bridge
// (through the decoding library, first frame). Not part of the product. Natives of
// com.quorin.testing.renderer.Renderables.
#include <jni.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "rastro/model/RenderableFiller.h"
#include "tagcore/datamodel/DICOMDataObject.h"

namespace {

// The fillers behind the records handed out, by record address.
struct Records {
    std::mutex lock;
    std::map<std::uintptr_t, std::unique_ptr<RenderableFiller>> fillers;
};

Records& TheRecords() {
    static Records* records = new Records();
    return *records;
}

void Throw(JNIEnv* env, const char* message) {
    if (env->ExceptionCheck())
        return;
    if (jclass type = env->FindClass("java/lang/IllegalArgumentException")) {
        env->ThrowNew(type, message);
        env->DeleteLocalRef(type);
    }
}

// Fills a record for the data object and keeps its filler; the record's address, or 0 with an exception.
jlong Create(JNIEnv* env, jlong dataObject, int claimedRows) {
    if (!dataObject) {
        Throw(env, "no data object");
        return 0;
    }
    auto filler = std::make_unique<RenderableFiller>();
    if (!filler->fill(*reinterpret_cast<const DICOMDataObject*>(static_cast<std::uintptr_t>(dataObject)))) {
        Throw(env, filler->getFailure());
        return 0;
    }
    if (claimedRows >= 0)
        filler->getRenderable()->rows = claimedRows;
    const auto address = reinterpret_cast<std::uintptr_t>(filler->getRenderable());
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    records.fillers[address] = std::move(filler);
    return static_cast<jlong>(address);
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_testing_renderer_Renderables_create(JNIEnv* env, jclass, jlong dataObject) {
    return Create(env, dataObject, -1);
}

JNIEXPORT jlong JNICALL Java_com_quorin_testing_renderer_Renderables_createClaimingRows(JNIEnv* env, jclass,
                                                                                       jlong dataObject, jint rows) {
    return Create(env, dataObject, rows < 0 ? 0 : rows);
}

JNIEXPORT void JNICALL Java_com_quorin_testing_renderer_Renderables_free(JNIEnv*, jclass, jlong renderable) {
    std::unique_ptr<RenderableFiller> gone;
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    auto found = records.fillers.find(static_cast<std::uintptr_t>(renderable));
    if (found != records.fillers.end()) {
        gone = std::move(found->second);
        records.fillers.erase(found);
    }
}

} // extern "C"
