#include "rastro/natives/QNRendererRegistry.h"

#include <unordered_map>

#include "rastro/java/JavaHandle.h"
#include "rastro/renderer/QNBufferRenderer.h"

struct QNRendererRegistry::Slot {
    explicit Slot(std::unique_ptr<QNBufferRenderer> theRenderer) : renderer(std::move(theRenderer)) {}
    std::unique_ptr<QNBufferRenderer> renderer;
    std::recursive_mutex lock;
};

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<jlong, std::shared_ptr<void>> slots;
};

// Never destroyed: renderers Java still holds when the process ends are not torn down behind its back.
Registry& TheRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

} // namespace

QNRendererRegistry::Held::Held(std::shared_ptr<Slot> theSlot)
    : itsSlot(std::move(theSlot)), itsLock(itsSlot->lock) {}

// The lock goes before the slot (members go in reverse order): the renderer may go with the slot.
QNRendererRegistry::Held::~Held() = default;

QNBufferRenderer* QNRendererRegistry::Held::get() const { return itsSlot ? itsSlot->renderer.get() : nullptr; }

jlong QNRendererRegistry::add(std::unique_ptr<QNBufferRenderer> theRenderer) {
    const jlong handle = toJavaHandle(theRenderer.get());
    auto slot = std::make_shared<Slot>(std::move(theRenderer));
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.slots[handle] = std::move(slot);
    return handle;
}

QNRendererRegistry::Held QNRendererRegistry::find(jlong theHandle) {
    std::shared_ptr<Slot> slot;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> hold(registry.lock);
        auto found = registry.slots.find(theHandle);
        if (found == registry.slots.end())
            return Held();
        slot = std::static_pointer_cast<Slot>(found->second);
    }
    // Locked outside the registry's lock: a long call on one renderer never holds up the others.
    return Held(std::move(slot));
}

bool QNRendererRegistry::remove(jlong theHandle) {
    std::shared_ptr<void> removed;
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> hold(registry.lock);
        auto found = registry.slots.find(theHandle);
        if (found == registry.slots.end())
            return false;
        removed = std::move(found->second);
        registry.slots.erase(found);
    }
    // The renderer goes here, outside the registry's lock, unless a call still holds it.
    return true;
}

std::size_t QNRendererRegistry::count() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.slots.size();
}
