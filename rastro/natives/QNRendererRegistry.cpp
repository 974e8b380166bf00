/*
 * Passes each call to the process-wide handle registry under the kind Renderer, turning addresses
 * into Java longs and back.
 */
#include "rastro/natives/QNRendererRegistry.h"

#include "rastro/java/JavaHandle.h"
#include "rastro/renderer/QNBufferRenderer.h"

jlong QNRendererRegistry::add(std::unique_ptr<QNBufferRenderer> theRenderer) {
    const jlong handle = toJavaHandle(theRenderer.get());
    HandleRegistry::AddOwned(theRenderer.get(), HandleRegistry::Renderer, true);
    // Ownership is given up only after AddOwned has returned, so a renderer whose registration
    // throws is still deleted by the unique_ptr.
    theRenderer.release();
    return handle;
}

QNRendererRegistry::Held QNRendererRegistry::find(jlong theHandle) {
    return Held(HandleRegistry::Find(fromJavaHandle<const void>(theHandle), HandleRegistry::Renderer));
}

bool QNRendererRegistry::remove(jlong theHandle) {
    return HandleRegistry::Free(fromJavaHandle<const void>(theHandle), HandleRegistry::Renderer);
}

std::size_t QNRendererRegistry::count() { return HandleRegistry::Count(HandleRegistry::Renderer); }
