#pragma once

#include <fstream>
#include <string>

// This process's memory figures from /proc/self/status, in kB: "VmHWM" (the peak resident size), "VmRSS"
// (the resident size now); -1 when the field is missing.
inline long OwnKilobytes(const char* field) {
    const std::string prefix = std::string(field) + ":";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// Resets the peak resident size to the current size; false when the system does not let it.
inline bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}
