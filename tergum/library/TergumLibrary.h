#pragma once

namespace tergum {

// What the library does when it is loaded into a process and unloaded from it. Tests call Load to
// start again from another settings file or store: it reads QN_TERGUM_SETTINGS again, opens the
// settings key again and resets the diagnostics (settings not yet read, picture number 0).
class TergumLibrary {
public:
    static void Load();
    static void Unload();
};

} // namespace tergum
