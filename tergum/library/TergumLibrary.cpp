/*
 * Resets the diagnostics before the settings are loaded and the key is opened; unloading only
 * closes that key.
 */
#include "tergum/library/TergumLibrary.h"

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/registry/SettingsRegistry.h"
#include "tergum/settings/Settings.h"

namespace tergum {

void TergumLibrary::Load() {
    Diagnostics::Reset();
    SettingsRegistry::LoadFromEnvironment();
    Settings::OpenKey();
}

void TergumLibrary::Unload() { Settings::CloseKey(); }

} // namespace tergum
