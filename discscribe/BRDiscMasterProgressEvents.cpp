/*
 * Carries a disc master's progress notifications to the burner. The object is reference counted:
 * Create hands out the first reference through QueryInterface, and the last Release deletes it.
 * Staging and block progress pass through report to the burner's UpdateProgress, or to the debug
 * log when there is no burner. The burner pointer is neither counted nor owned, so the burner has
 * to outlive the notifications.
 */
#include "discscribe/BRDiscMasterProgressEvents.h"

#include <new>

#include "discscribe/BRLogger.h"
#include "discscribe/CBurner.h"

DiscResult BRDiscMasterProgressEvents::Create(CBurner* burner, DiscProgressEvents** events) {
    if (!events)
        return disc_result::kPointer;
    *events = nullptr;
    auto* made = new (std::nothrow) BRDiscMasterProgressEvents(burner);
    if (!made)
        return disc_result::kOutOfMemory;
    // The count starts at 0 and this call raises it to 1, which becomes the caller's reference.
    // When it fails no reference was taken, so the object is deleted directly instead of through
    // Release.
    const DiscResult result = made->QueryInterface(DiscInterface::ProgressEvents, reinterpret_cast<void**>(events));
    if (disc_result::Failed(result))
        delete made;
    return result;
}

DiscResult BRDiscMasterProgressEvents::QueryInterface(DiscInterface which, void** object) {
    if (!object)
        return disc_result::kPointer;
    if (which == DiscInterface::Unknown || which == DiscInterface::ProgressEvents) {
        *object = static_cast<DiscProgressEvents*>(this);
        AddRef();
        return disc_result::kOk;
    }
    *object = nullptr;
    return disc_result::kNoInterface;
}

unsigned long BRDiscMasterProgressEvents::AddRef() { return static_cast<unsigned long>(++itsReferences); }

unsigned long BRDiscMasterProgressEvents::Release() {
    // The decrement's own result is kept: only the call that brings the count to 0 deletes, and
    // the member cannot be read again after that.
    const long left = --itsReferences;
    if (left == 0)
        delete this;
    return static_cast<unsigned long>(left);
}

DiscResult BRDiscMasterProgressEvents::QueryCancel(bool*) { return disc_result::kNotImplemented; }
DiscResult BRDiscMasterProgressEvents::NotifyPnPActivity() { return disc_result::kNotImplemented; }

void BRDiscMasterProgressEvents::report(const char* message, std::int32_t done, std::int32_t total) {
    if (itsBurner)
        itsBurner->UpdateProgress(message, static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total));
    else
        TheBRLogger().debug("%s: %d/%d", message, done, total);
}

DiscResult BRDiscMasterProgressEvents::NotifyAddProgress(std::int32_t done, std::int32_t total) {
    report("Burn Staging in-progress", done, total);
    return disc_result::kOk;
}

DiscResult BRDiscMasterProgressEvents::NotifyBlockProgress(std::int32_t done, std::int32_t total) {
    report("Burning in-progress", done, total);
    return disc_result::kOk;
}

DiscResult BRDiscMasterProgressEvents::NotifyTrackProgress(std::int32_t current, std::int32_t total) {
    TheBRLogger().debug("Track progress %d/%d)", current, total);
    return disc_result::kNotImplemented;
}

DiscResult BRDiscMasterProgressEvents::NotifyPreparingBurn(std::int32_t seconds) {
    TheBRLogger().debug("ClosingDisc Estimated Seconds: %d", seconds);
    return disc_result::kNotImplemented;
}

DiscResult BRDiscMasterProgressEvents::NotifyClosingDisc(std::int32_t seconds) {
    TheBRLogger().debug("ClosingDisc Estimated Seconds: %d", seconds);
    return disc_result::kNotImplemented;
}

// The status is not read here; BurnCD takes the outcome from RecordDisc's result.
DiscResult BRDiscMasterProgressEvents::NotifyBurnComplete(DiscResult) { return disc_result::kNotImplemented; }
DiscResult BRDiscMasterProgressEvents::NotifyEraseComplete(DiscResult) { return disc_result::kNotImplemented; }
