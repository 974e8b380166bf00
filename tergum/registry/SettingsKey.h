#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tergum/registry/SettingsStore.h"

namespace tergum {

// The detector's settings key under the local machine.
inline constexpr std::string_view kTergumKeyPath = "Software\\Lumeta\\Tergum";

// An open key of the process-wide settings store (SettingsRegistry), used as a registry key handle:
// open for reading, query values by name (type and bytes), close. An open key reads the store as it
// is at each query, so changes to a file-backed store are seen without opening it again.
class SettingsKey {
public:
    // The buffer the detector reads every value into, terminating NUL included.
    static constexpr std::size_t kValueBufferBytes = 260;

    enum class Status { Ok, NotFound, MoreData };

    SettingsKey() = default;
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    // False (and not open) when the store has no such key.
    bool Open(std::string_view keyPath);
    void Close();
    bool IsOpen() const { return open_; }

    // As a registry query: size holds the buffer's size and receives the value's size; the bytes are
    // copied only when they fit (MoreData otherwise); type is set whenever the value exists. A null
    // data pointer asks for the size alone.
    Status Query(std::string_view name, SettingType& type, char* data, std::size_t& size) const;

    // A text value that fits in the detector's 260-byte buffer, up to its first NUL. False when the
    // key is not open, the value is missing, is not text or does not fit.
    bool ReadText(std::string_view name, std::string& text) const;

private:
    bool open_ = false;
    std::string path_;
};

} // namespace tergum
