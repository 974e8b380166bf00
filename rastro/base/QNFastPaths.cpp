/*
 * Keeps one process-wide switch that takes its first value from the environment and can be changed
 * at run time.
 */
#include "rastro/base/QNFastPaths.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool FromEnvironment() {
    const char* general = std::getenv("QN_RENDER_GENERAL");
    // Only the exact text 1 turns the shortcuts off; unset, 0 or true leave them on.
    return !(general && std::strcmp(general, "1") == 0);
}

std::atomic<bool>& Switch() {
    static std::atomic<bool> on{FromEnvironment()};
    return on;
}

} // namespace

namespace QNFastPaths {

bool enabled() { return Switch().load(std::memory_order_relaxed); }

void setEnabled(bool theEnabled) { Switch().store(theEnabled, std::memory_order_relaxed); }

} // namespace QNFastPaths
