#pragma once

#include <vector>

#include "rastro/desktop/DesktopTypes.h"

// What tests see and change of the stand-in desktop behind the desktop calls (Desktop.h).
class DesktopStandIn {
public:
    // What became of an injected low-level mouse event.
    struct HookOutcome {
        bool hookCalled; // a hook received the event
        LRESULT result;  // the first hook's answer (non-zero: the system does not deliver the event)
        bool passedOn;   // the event went past the last hook to the system
    };

    // Hands the event to the hook chain on the first hook's thread and waits for its answer (up to 5 s;
    // a hook that does not answer in time is skipped, as the system skips it). Without hooks the event
    // goes straight to the system.
    static HookOutcome injectLowLevelMouseEvent(WPARAM message, const MSLLHOOKSTRUCT& event);
    static int installedHookCount();
    // The next SetWindowsHookExA fails with this last error.
    static void failNextHookInstall(DWORD error);

    using WindowFromPointFunction = HWND (*)(POINT point);
    using PostMessageFunction = BOOL (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Replace how windows are found and messages posted to them; null restores the window-less desktop.
    static void setWindowFromPoint(WindowFromPointFunction function);
    static void setPostMessage(PostMessageFunction function);

    // True, with the rectangle, while ClipCursor has the cursor confined.
    static bool cursorClip(RECT& rect);

    // The shutdown path: whether the process token can be opened, whether it holds the shutdown privilege,
    // and what ExitWindowsEx answers once the privilege is held.
    static void setProcessTokenAvailable(bool available);
    static void setShutdownPrivilegeHeld(bool held);
    static void setExitWindowsAnswer(BOOL answer);
    struct ExitRequest {
        UINT flags;
        DWORD reason;
    };
    // Every ExitWindowsEx call so far, in order.
    static std::vector<ExitRequest> exitRequests();

    // Back to the defaults: no windows, no clip, the token without the privilege, nothing recorded.
    // Installed hooks and queues stay.
    static void reset();
};
