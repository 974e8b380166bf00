/*
 * Keeps one shared atomic counter per fault kind, which tests arm and drawing calls spend through
 * take().
 */
#include "platform/gdi/GdiFaults.h"

#include <atomic>

namespace {

constexpr int kinds = 7;
std::atomic<int> remaining[kinds]; // 0 disarmed, > 0 that many failures, < 0 until cleared

std::atomic<int>& slot(GdiFault fault) { return remaining[static_cast<int>(fault)]; }

} // namespace

void GdiFaults::arm(GdiFault fault, int times) { slot(fault).store(times < 0 ? -1 : times); }

void GdiFaults::clear(GdiFault fault) { slot(fault).store(0); }

void GdiFaults::clearAll() {
    for (auto& r : remaining)
        r.store(0);
}

bool GdiFaults::take(GdiFault fault) {
    auto& r = slot(fault);
    int now = r.load();
    while (now != 0) {
        if (now < 0)
            return true;
        // A failed exchange reloads now, so competing threads never spend the same failure and the
        // count stops at 0.
        if (r.compare_exchange_weak(now, now - 1))
            return true;
    }
    return false;
}
