/*
 * One atomic count, shared by all threads, decides whether take() reports a failure: a positive
 * count drops by one each time, a negative one stays.
 */
#include "rastro/natives/QNNativeFaults.h"

#include <atomic>

namespace {

std::atomic<int> gArmed{0};

} // namespace

void QNNativeFaults::arm(int times) { gArmed.store(times); }

void QNNativeFaults::clear() { gArmed.store(0); }

bool QNNativeFaults::take() {
    int armed = gArmed.load();
    while (armed != 0) {
        const int next = armed > 0 ? armed - 1 : armed;
        if (gArmed.compare_exchange_weak(armed, next))
            return true;
    }
    return false;
}
