/*
 * Keeps one process-wide flag; relaxed access makes it atomic but orders no other memory.
 */
#include "rastro/drawing/QNShadowMode.h"

#include <atomic>

namespace {

std::atomic<bool> gShadowMode{false};

} // namespace

bool QNShadowMode::isOn() { return gShadowMode.load(std::memory_order_relaxed); }

void QNShadowMode::set(bool theOn) { gShadowMode.store(theOn, std::memory_order_relaxed); }
