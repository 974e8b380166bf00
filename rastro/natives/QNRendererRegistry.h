#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>

#include "tagcore/foundation/HandleRegistry.h"

class QNBufferRenderer;

// The renderers Java holds, by handle, in the process's handle registry (kind Renderer). A handle is the
// renderer's whole address in a Java long; it is answered only while the renderer is registered, so a stale,
// random or foreign handle is refused without being read. Each call holds its renderer: kept alive (a renderer
// deleted by one thread while another still uses it goes when the other is done) and locked, so that calls on
// one renderer from several threads run one after another while calls on different renderers run side by
// side. Thread-safe.
class QNRendererRegistry {
public:
    // A registered renderer held for one call: alive and locked until the holder goes. A thread may hold its
    // renderer again while it holds it (a call that reaches Java and comes back).
    using Held = HeldObject<QNBufferRenderer>;

    // Registers the renderer and answers its handle.
    static jlong add(std::unique_ptr<QNBufferRenderer> theRenderer);
    // The registered renderer of the handle, held (empty when none is registered, or when it was deleted while
    // this call waited). Waits while another thread holds it.
    static Held find(jlong theHandle);
    // Unregisters the handle's renderer; it goes when no call holds it any more. False when none is registered.
    static bool remove(jlong theHandle);
    // The number of registered renderers.
    static std::size_t count();
};
