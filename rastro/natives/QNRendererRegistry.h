#pragma once

#include <jni.h>

#include <memory>

class QNBufferRenderer;

// The renderers Java holds, by handle. A handle is the renderer's whole address in a Java long; it is
// answered only while the renderer is registered, so a stale, random or foreign handle is refused without
// being read. Each call works on a shared reference: a renderer deleted by one thread while another still
// uses it goes when the other is done. Thread-safe.
class QNRendererRegistry {
public:
    // Registers the renderer and answers its handle.
    static jlong add(std::unique_ptr<QNBufferRenderer> theRenderer);
    // The registered renderer of the handle, or null.
    static std::shared_ptr<QNBufferRenderer> find(jlong theHandle);
    // Unregisters the handle's renderer and hands it over (null when none is registered).
    static std::shared_ptr<QNBufferRenderer> remove(jlong theHandle);
    // The number of registered renderers.
    static std::size_t count();
};
