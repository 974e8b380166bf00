/*
 * Copies the state of a print object and blocks while its in-use counter is not 0.
 */
#include "tagcore/dimse/PrintObjectState.h"

#include <chrono>
#include <thread>

// Written out because std::atomic cannot be copied; the counter's value is loaded instead.
PrintObjectState::PrintObjectState(const PrintObjectState& other)
    : itsInUse(other.itsInUse.load()), itsInstanceUID(other.itsInstanceUID), itsClassUID(other.itsClassUID),
      itsMeta(other.itsMeta) {}

PrintObjectState& PrintObjectState::operator=(const PrintObjectState& other) {
    if (this != &other) {
        itsInUse.store(other.itsInUse.load());
        itsInstanceUID = other.itsInstanceUID;
        itsClassUID = other.itsClassUID;
        itsMeta = other.itsMeta;
    }
    return *this;
}

// There is no timeout: a counter that never returns to 0 blocks the caller for good.
void PrintObjectState::WaitWhileInUse() const {
    while (itsInUse.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}
