#pragma once

#include "platform/gdi/GdiObject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gdi {

class DeviceContext;

// Every live object by handle. A handle holds a slot number and the slot's generation under a tag, so
// that a deleted handle, a handle of another kind or a stray pointer is recognised and refused. Stock
// objects are made with the table and live as long as the process.
class HandleTable {
public:
    static HandleTable& instance();

    // The lock for calls that must change several objects at once (selection, deletion).
    std::mutex& mutex() { return mutex_; }
    void* addLocked(std::shared_ptr<GdiObject> object);
    std::shared_ptr<GdiObject> findLocked(const void* handle) const;
    void removeLocked(const void* handle);

    void* add(std::shared_ptr<GdiObject> object);
    std::shared_ptr<GdiObject> find(const void* handle);
    template <typename T> std::shared_ptr<T> find(const void* handle, ObjectKind kind) {
        auto object = find(handle);
        return object && object->kind() == kind ? std::static_pointer_cast<T>(object) : nullptr;
    }

    void* stock(int which) const;
    void* defaultBitmap() const { return defaultBitmap_; }
    // A new device context with the default objects selected.
    std::shared_ptr<DeviceContext> newDeviceContext(bool screen);
    std::size_t liveObjects();

private:
    struct Slot {
        std::shared_ptr<GdiObject> object;
        std::uint32_t generation = 0;
    };
    HandleTable();
    bool decode(const void* handle, std::size_t& index) const;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
    std::size_t stockCount_ = 0;
    void* stock_[18] = {};
    void* defaultBitmap_ = nullptr;
};

} // namespace gdi
