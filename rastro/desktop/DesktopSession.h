#pragma once

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rastro/desktop/DesktopStandIn.h"
#include "rastro/desktop/DesktopTypes.h"

// The process-wide state of the stand-in desktop: thread message queues, the low-level hook chain, the
// recorded cursor clip and the shutdown path. One lock guards it all; a thread waiting in GetMessageA
// sleeps on its own queue's condition.
class DesktopSession {
public:
    static DesktopSession& instance();

    // One event handed to a hook chain, answered by the hook's thread.
    struct HookCall {
        WPARAM message = 0;
        MSLLHOOKSTRUCT event{};
        LRESULT result = 0;
        bool passedOn = false;
        bool done = false;
    };

    void ensureQueue(DWORD thread);
    void dropThread(DWORD thread);
    bool post(DWORD thread, const MSG& message);
    // Waits for the next posted message of the calling thread, answering hook calls meanwhile.
    MSG next(DWORD thread);

    HHOOK installHook(DWORD thread, HOOKPROC procedure, DWORD& error);
    bool removeHook(HHOOK hook);
    // The procedure after the hook in the chain, or null at its end (the event then passes to the system).
    HOOKPROC nextHook(HHOOK hook);
    DesktopStandIn::HookOutcome inject(DWORD caller, WPARAM message, const MSLLHOOKSTRUCT& event);
    // The hook call the calling thread is answering, or null.
    static HookCall*& currentCall();
    int hookCount();
    void failNextHookInstall(DWORD error);

    DesktopStandIn::WindowFromPointFunction windowFromPoint();
    DesktopStandIn::PostMessageFunction postMessage();
    void setWindowFromPoint(DesktopStandIn::WindowFromPointFunction function);
    void setPostMessage(DesktopStandIn::PostMessageFunction function);

    void clip(const RECT* rect);
    std::optional<RECT> clip();

    bool tokenAvailable();
    bool privilegeHeld();
    BOOL exitWindows(UINT flags, DWORD reason);
    void setTokenAvailable(bool available);
    void setPrivilegeHeld(bool held);
    void setExitAnswer(BOOL answer);
    std::vector<DesktopStandIn::ExitRequest> exitRequests();

    void reset();

private:
    struct Item {
        MSG message{};
        std::shared_ptr<HookCall> call;
    };
    struct Queue {
        std::deque<Item> items;
        std::condition_variable ready;
    };
    struct Hook {
        DWORD thread;
        HOOKPROC procedure;
    };

    void answer(HookCall& call);

    std::mutex itsLock;
    std::condition_variable itsCallsDone;
    std::map<DWORD, std::shared_ptr<Queue>> itsQueues;
    std::list<std::unique_ptr<Hook>> itsHooks;
    DWORD itsNextInstallError = 0;
    DesktopStandIn::WindowFromPointFunction itsWindowFromPoint = nullptr;
    DesktopStandIn::PostMessageFunction itsPostMessage = nullptr;
    std::optional<RECT> itsClip;
    bool itsTokenAvailable = true;
    bool itsPrivilegeHeld = false;
    BOOL itsExitAnswer = TRUE;
    std::vector<DesktopStandIn::ExitRequest> itsExitRequests;
};
