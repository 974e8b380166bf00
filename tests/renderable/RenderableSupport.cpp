// libRenderableSupport.so: the decoded-pixel records that the viewer takes from its decompression library,
// made here for the renderer's Java tests and the render road from a data object of the DICOM bridge
// (through the decoding library, first frame). Not part of the product. Natives of
// com.quorin.testing.renderer.Renderables.
#include <jni.h>

#include <cstdint>
#include <memory>

#include "rastro/model/RenderableFiller.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/HandleRegistry.h"

namespace {

void Throw(JNIEnv* env, const char* message) {
    if (env->ExceptionCheck())
        return;
    if (jclass type = env->FindClass("java/lang/IllegalArgumentException")) {
        env->ThrowNew(type, message);
        env->DeleteLocalRef(type);
    }
}

// Fills a record for the data object; the record's address, or 0 with an exception. The record is registered
// as the decoding library registers its own (HandleRegistry::Record), its filler owned by the registry and the
// data object kept alive while the record borrows its pixels.
jlong Create(JNIEnv* env, jlong dataObject, int claimedRows) {
    const HeldObject<const DICOMDataObject> object(HandleRegistry::Find(
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(dataObject)),
        HandleRegistry::DataObject | HandleRegistry::SequenceItem));
    if (!object) {
        Throw(env, "no data object");
        return 0;
    }
    auto filler = std::make_unique<RenderableFiller>();
    if (!filler->fill(*object)) {
        Throw(env, filler->getFailure());
        return 0;
    }
    if (claimedRows >= 0)
        filler->getRenderable()->rows = claimedRows;
    const Renderable* record = filler->getRenderable();
    if (!HandleRegistry::AddOwned(record, HandleRegistry::Record, filler.get(),
                                  [](void* owned) { delete static_cast<RenderableFiller*>(owned); }, false,
                                  filler->borrowsDataSet() ? object.get() : nullptr)) {
        Throw(env, "no data object");
        return 0;
    }
    filler.release();
    return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(record));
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
    HandleRegistry::Free(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(renderable)), HandleRegistry::Record);
}

} // extern "C"
