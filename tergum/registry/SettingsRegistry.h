#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tergum/registry/SettingsStore.h"

namespace tergum {

// The process-wide settings store that the detector's keys are opened in.
//
// When the library loads, LoadFromEnvironment reads the file named by QN_TERGUM_SETTINGS. Without the
// variable, or when the file cannot be read, there is no store: every key fails to open and every
// value takes its default. A file-backed store is read again whenever the file changes (time, size or
// identity), so that a changed value takes effect at the next detection, as with a live registry; a
// file that disappears leaves an empty store. Tests put an in-memory store in place with Install.
class SettingsRegistry {
public:
    static constexpr const char* kFileVariable = "QN_TERGUM_SETTINGS";
    // Files larger than this are not read as settings.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    static void LoadFromEnvironment();
    static void Install(SettingsStore store);
    static void Clear();

    // The store to read now; null when there is none.
    static std::shared_ptr<const SettingsStore> Current();

    // What was wrong with the settings file at its last reading (unreadable, lines skipped).
    static std::vector<std::string> Problems();
};

} // namespace tergum
