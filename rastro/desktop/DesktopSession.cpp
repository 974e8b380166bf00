/*
 * Runs per-thread message queues and a chain of mouse hooks under one mutex, beside the recorded
 * and adjustable answers of the other desktop calls. An injected event becomes a HookCall shared
 * by two threads: inject queues it for the thread owning the newest hook and sleeps on
 * itsCallsDone, while next on that thread takes it, runs the procedure and marks it done. Hook
 * procedures run with the lock released, because they call back into the session.
 */
#include "rastro/desktop/DesktopSession.h"

#include <algorithm>
#include <chrono>

#include "platform/gdi/Gdi.h"

namespace {

// How long an injected event waits for a hook's answer before the system passes it on without it.
constexpr std::chrono::seconds kHookTimeout{5};

// Removes the thread's queue and hooks when the thread ends.
class ThreadQueueOwner {
public:
    // The id is still 0 in a thread for which ensureQueue created no queue, and there is then
    // nothing to drop.
    ~ThreadQueueOwner() {
        if (itsThread != 0)
            DesktopSession::instance().dropThread(itsThread);
    }
    void own(DWORD thread) { itsThread = thread; }

private:
    DWORD itsThread = 0;
};

thread_local ThreadQueueOwner tQueueOwner;

} // namespace

DesktopSession& DesktopSession::instance() {
    // Never destroyed: threads may still end (and drop their queues) while the process exits.
    static DesktopSession* session = new DesktopSession();
    return *session;
}

// Returned by reference so that answer can set and restore the calling thread's slot in place.
DesktopSession::HookCall*& DesktopSession::currentCall() {
    thread_local HookCall* call = nullptr;
    return call;
}

// The thread must be the caller's own: tQueueOwner is thread-local, so with another id the
// caller's exit would drop that other thread's queue.
void DesktopSession::ensureQueue(DWORD thread) {
    std::lock_guard<std::mutex> hold(itsLock);
    if (itsQueues.count(thread) == 0) {
        itsQueues[thread] = std::make_shared<Queue>();
        tQueueOwner.own(thread);
    }
}

// The system may reuse a thread id, and a later thread must not inherit this one's queue or hooks.
// An event still queued here goes unanswered, and its injector waits out kHookTimeout.
void DesktopSession::dropThread(DWORD thread) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsQueues.erase(thread);
    itsHooks.remove_if([thread](const std::unique_ptr<Hook>& hook) { return hook->thread == thread; });
}

bool DesktopSession::post(DWORD thread, const MSG& message) {
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = itsQueues.find(thread);
    if (found == itsQueues.end())
        return false;
    // The null call marks a posted message; next tells it from a hook call by that.
    found->second->items.push_back(Item{message, nullptr});
    found->second->ready.notify_one();
    return true;
}

MSG DesktopSession::next(DWORD thread) {
    ensureQueue(thread);
    std::unique_lock<std::mutex> hold(itsLock);
    // This extra reference keeps the queue and its condition alive during the wait, when the lock
    // is free and the map may change.
    std::shared_ptr<Queue> queue = itsQueues[thread];
    for (;;) {
        queue->ready.wait(hold, [&] { return !queue->items.empty(); });
        Item item = queue->items.front();
        queue->items.pop_front();
        if (!item.call)
            return item.message;
        // CallNextHookEx, and installing or removing a hook, take this same non-recursive mutex;
        // holding it across the procedure would deadlock.
        hold.unlock();
        answer(*item.call);
        hold.lock();
        // Set under the lock, so an injector cannot miss it between testing and falling asleep.
        // All waiters are woken because injectors share one condition and each tests its own call.
        item.call->done = true;
        itsCallsDone.notify_all();
    }
}

// Call without the lock held. The head of the chain is read afresh, so the event goes to the hook
// that is newest now, which may differ from the one at injection; if none is left, it passes to
// the system.
void DesktopSession::answer(HookCall& call) {
    HOOKPROC first = nullptr;
    {
        std::lock_guard<std::mutex> hold(itsLock);
        if (!itsHooks.empty())
            first = itsHooks.front()->procedure;
    }
    if (!first) {
        call.passedOn = true;
        return;
    }
    HookCall*& current = currentCall();
    // A hook may inject another event from inside its procedure. Restoring the outer call
    // afterwards lets a later CallNextHookEx mark the right one as passed on.
    HookCall* outer = current;
    current = &call;
    call.result = first(HC_ACTION, call.message, reinterpret_cast<LPARAM>(&call.event));
    current = outer;
}

HHOOK DesktopSession::installHook(DWORD thread, HOOKPROC procedure, DWORD& error) {
    ensureQueue(thread);
    std::lock_guard<std::mutex> hold(itsLock);
    // The forced failure works once: it is cleared as it is reported, and the next install
    // succeeds.
    if (itsNextInstallError != 0) {
        error = itsNextInstallError;
        itsNextInstallError = 0;
        return nullptr;
    }
    // Each hook has its own allocation, so its address can serve as a handle that stays put while
    // other hooks come and go.
    itsHooks.push_front(std::make_unique<Hook>(Hook{thread, procedure}));
    return reinterpret_cast<HHOOK>(itsHooks.front().get());
}

bool DesktopSession::removeHook(HHOOK hook) {
    std::lock_guard<std::mutex> hold(itsLock);
    auto found = std::find_if(itsHooks.begin(), itsHooks.end(), [hook](const std::unique_ptr<Hook>& entry) {
        return reinterpret_cast<HHOOK>(entry.get()) == hook;
    });
    if (found == itsHooks.end())
        return false;
    itsHooks.erase(found);
    return true;
}

// With hooks installed in the order A, B, C the chain is C, B, A: C's handle gives B's procedure
// and A's gives null. A handle not in the chain also gives null, so a hook that removes itself
// first skips the older hooks.
HOOKPROC DesktopSession::nextHook(HHOOK hook) {
    std::lock_guard<std::mutex> hold(itsLock);
    for (auto entry = itsHooks.begin(); entry != itsHooks.end(); ++entry) {
        if (reinterpret_cast<HHOOK>(entry->get()) != hook)
            continue;
        ++entry;
        return entry == itsHooks.end() ? nullptr : (*entry)->procedure;
    }
    return nullptr;
}

DesktopStandIn::HookOutcome DesktopSession::inject(DWORD caller, WPARAM message, const MSLLHOOKSTRUCT& event) {
    // Shared ownership lets the injector time out and return while the queue or the hook's thread
    // still uses the call.
    auto call = std::make_shared<HookCall>();
    call->message = message;
    call->event = event;
    std::unique_lock<std::mutex> hold(itsLock);
    if (itsHooks.empty())
        return {false, 0, true};
    const DWORD owner = itsHooks.front()->thread;
    // The injector owns the first hook itself. Queuing the event and waiting would only time out,
    // since this thread could not reach GetMessageA, so the hook is run in place.
    if (owner == caller) {
        hold.unlock();
        answer(*call);
        return {true, call->result, call->passedOn};
    }
    auto queue = itsQueues.find(owner);
    if (queue == itsQueues.end())
        return {false, 0, true};
    queue->second->items.push_back(Item{MSG{}, call});
    queue->second->ready.notify_one();
    // The wait frees the lock so that the hook's thread can take the event. After a timeout the
    // procedure may still run later, but its answer is discarded.
    if (!itsCallsDone.wait_for(hold, kHookTimeout, [&] { return call->done; }))
        return {false, 0, true};
    return {true, call->result, call->passedOn};
}

int DesktopSession::hookCount() {
    std::lock_guard<std::mutex> hold(itsLock);
    return static_cast<int>(itsHooks.size());
}

void DesktopSession::failNextHookInstall(DWORD error) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsNextInstallError = error;
}

DesktopStandIn::WindowFromPointFunction DesktopSession::windowFromPoint() {
    std::lock_guard<std::mutex> hold(itsLock);
    return itsWindowFromPoint;
}

DesktopStandIn::PostMessageFunction DesktopSession::postMessage() {
    std::lock_guard<std::mutex> hold(itsLock);
    return itsPostMessage;
}

void DesktopSession::setWindowFromPoint(DesktopStandIn::WindowFromPointFunction function) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsWindowFromPoint = function;
}

void DesktopSession::setPostMessage(DesktopStandIn::PostMessageFunction function) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsPostMessage = function;
}

void DesktopSession::clip(const RECT* rect) {
    std::lock_guard<std::mutex> hold(itsLock);
    if (rect)
        itsClip = *rect;
    else
        itsClip.reset();
}

std::optional<RECT> DesktopSession::clip() {
    std::lock_guard<std::mutex> hold(itsLock);
    return itsClip;
}

bool DesktopSession::tokenAvailable() {
    std::lock_guard<std::mutex> hold(itsLock);
    return itsTokenAvailable;
}

bool DesktopSession::privilegeHeld() {
    std::lock_guard<std::mutex> hold(itsLock);
    return itsPrivilegeHeld;
}

BOOL DesktopSession::exitWindows(UINT flags, DWORD reason) {
    std::lock_guard<std::mutex> hold(itsLock);
    // Recorded before the privilege check, so refused requests are listed too.
    itsExitRequests.push_back({flags, reason});
    if (!itsPrivilegeHeld) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    return itsExitAnswer;
}

void DesktopSession::setTokenAvailable(bool available) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsTokenAvailable = available;
}

void DesktopSession::setPrivilegeHeld(bool held) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsPrivilegeHeld = held;
}

void DesktopSession::setExitAnswer(BOOL answer) {
    std::lock_guard<std::mutex> hold(itsLock);
    itsExitAnswer = answer;
}

std::vector<DesktopStandIn::ExitRequest> DesktopSession::exitRequests() {
    std::lock_guard<std::mutex> hold(itsLock);
    return itsExitRequests;
}

// Queues are kept because a thread may be asleep in next on its own; with the map emptied, post
// could no longer reach it.
void DesktopSession::reset() {
    std::lock_guard<std::mutex> hold(itsLock);
    itsNextInstallError = 0;
    itsWindowFromPoint = nullptr;
    itsPostMessage = nullptr;
    itsClip.reset();
    itsTokenAvailable = true;
    itsPrivilegeHeld = false;
    itsExitAnswer = TRUE;
    itsExitRequests.clear();
}
