#include "tagcore/foundation/HandleRegistry.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, unsigned> kinds;
};

// Never destroyed: objects freed while the process ends still find it.
Registry& TheRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

} // namespace

void HandleRegistry::Add(const void* object, unsigned kinds) {
    if (!object)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.kinds[object] |= kinds;
}

void HandleRegistry::Remove(const void* object) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.kinds.erase(object);
}

bool HandleRegistry::Has(const void* object, unsigned kinds) {
    if (!object)
        return false;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.kinds.find(object);
    return found != registry.kinds.end() && (found->second & kinds) != 0;
}

unsigned long HandleRegistry::Count() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.kinds.size();
}
