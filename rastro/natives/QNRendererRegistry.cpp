#include "rastro/natives/QNRendererRegistry.h"

#include <mutex>
#include <unordered_map>

#include "rastro/java/JavaHandle.h"
#include "rastro/renderer/QNBufferRenderer.h"

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<jlong, std::shared_ptr<QNBufferRenderer>> renderers;
};

// Never destroyed: renderers Java still holds when the process ends are not torn down behind its back.
Registry& TheRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

} // namespace

jlong QNRendererRegistry::add(std::unique_ptr<QNBufferRenderer> theRenderer) {
    const jlong handle = toJavaHandle(theRenderer.get());
    std::shared_ptr<QNBufferRenderer> shared(std::move(theRenderer));
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.renderers[handle] = std::move(shared);
    return handle;
}

std::shared_ptr<QNBufferRenderer> QNRendererRegistry::find(jlong theHandle) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.renderers.find(theHandle);
    return found == registry.renderers.end() ? nullptr : found->second;
}

std::shared_ptr<QNBufferRenderer> QNRendererRegistry::remove(jlong theHandle) {
    std::shared_ptr<QNBufferRenderer> removed;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.renderers.find(theHandle);
    if (found != registry.renderers.end()) {
        removed = std::move(found->second);
        registry.renderers.erase(found);
    }
    return removed;
}

std::size_t QNRendererRegistry::count() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.renderers.size();
}
