/*
 * An open key holds just a path and a flag; each Query fetches the current store and looks the
 * value up under that path, and ReadText is a Query into a fixed stack buffer.
 */
#include "tergum/registry/SettingsKey.h"

#include <cstring>

#include "tergum/registry/SettingsRegistry.h"

namespace tergum {

bool SettingsKey::Open(std::string_view keyPath) {
    Close();
    const auto store = SettingsRegistry::Current();
    if (!store || !store->HasKey(keyPath))
        return false;
    path_ = std::string(keyPath);
    open_ = true;
    return true;
}

void SettingsKey::Close() {
    open_ = false;
    path_.clear();
}

SettingsKey::Status SettingsKey::Query(std::string_view name, SettingType& type, char* data,
                                       std::size_t& size) const {
    if (!open_)
        return Status::NotFound;
    // This shared pointer must live as long as value is used, since a reload on another thread may
    // replace the registry's store meanwhile.
    const auto store = SettingsRegistry::Current();
    const SettingsStore::Value* value = store ? store->Find(path_, name) : nullptr;
    if (value == nullptr)
        return Status::NotFound;
    type = value->type;
    const std::size_t capacity = size;
    size = value->bytes.size();
    if (data == nullptr)
        return Status::Ok; // a size query
    if (size > capacity)
        return Status::MoreData;
    std::memcpy(data, value->bytes.data(), size);
    return Status::Ok;
}

bool SettingsKey::ReadText(std::string_view name, std::string& text) const {
    char buffer[kValueBufferBytes];
    std::size_t size = sizeof buffer;
    SettingType type = SettingType::Text;
    if (Query(name, type, buffer, size) != Status::Ok || type != SettingType::Text)
        return false;
    // The bound matters for a value stored without a NUL, which is then taken whole; "ab", NUL,
    // "cd" gives "ab".
    text.assign(buffer, strnlen(buffer, size));
    return true;
}

} // namespace tergum
