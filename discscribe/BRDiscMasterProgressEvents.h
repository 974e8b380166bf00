#pragma once

#include <atomic>

#include "platform/disc/DiscMaster.h"

class CBurner;

// The progress sink the burner advises to its disc master: add and block progress go to the burner's
// UpdateProgress; the other notifications are logged or ignored.
class BRDiscMasterProgressEvents : public DiscProgressEvents {
public:
    // Makes a sink for the burner (which may be none) with one reference in the out pointer: kPointer
    // without an out pointer, kOutOfMemory when it cannot be made.
    static DiscResult Create(CBurner* burner, DiscProgressEvents** events);

    DiscResult QueryInterface(DiscInterface which, void** object) override;
    unsigned long AddRef() override;
    unsigned long Release() override;
    DiscResult QueryCancel(bool* cancel) override;
    DiscResult NotifyPnPActivity() override;
    DiscResult NotifyAddProgress(std::int32_t done, std::int32_t total) override;
    DiscResult NotifyBlockProgress(std::int32_t done, std::int32_t total) override;
    DiscResult NotifyTrackProgress(std::int32_t current, std::int32_t total) override;
    DiscResult NotifyPreparingBurn(std::int32_t seconds) override;
    DiscResult NotifyClosingDisc(std::int32_t seconds) override;
    DiscResult NotifyBurnComplete(DiscResult status) override;
    DiscResult NotifyEraseComplete(DiscResult status) override;

private:
    explicit BRDiscMasterProgressEvents(CBurner* burner) : itsBurner(burner) {}
    ~BRDiscMasterProgressEvents() override = default;
    void report(const char* message, std::int32_t done, std::int32_t total);

    CBurner* itsBurner;
    std::atomic<long> itsReferences{0};
};
