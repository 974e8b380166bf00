/*
 * Gives tests a static front to the same DesktopSession the desktop calls use, so a setting made
 * here affects those calls on other threads too. It keeps no state and relies on the session's
 * lock. Settings last until changed or reset, except a forced install failure, which one install
 * uses up.
 */
#include "rastro/desktop/DesktopStandIn.h"

#include "rastro/desktop/Desktop.h"
#include "rastro/desktop/DesktopSession.h"

DesktopStandIn::HookOutcome DesktopStandIn::injectLowLevelMouseEvent(WPARAM message, const MSLLHOOKSTRUCT& event) {
    // The caller's thread id lets the session notice that the injector owns the first hook and run
    // it directly.
    return DesktopSession::instance().inject(GetCurrentThreadId(), message, event);
}

int DesktopStandIn::installedHookCount() { return DesktopSession::instance().hookCount(); }

void DesktopStandIn::failNextHookInstall(DWORD error) { DesktopSession::instance().failNextHookInstall(error); }

void DesktopStandIn::setWindowFromPoint(WindowFromPointFunction function) {
    DesktopSession::instance().setWindowFromPoint(function);
}

void DesktopStandIn::setPostMessage(PostMessageFunction function) { DesktopSession::instance().setPostMessage(function); }

// Without a clip, rect keeps whatever the caller had in it.
bool DesktopStandIn::cursorClip(RECT& rect) {
    std::optional<RECT> clip = DesktopSession::instance().clip();
    if (clip)
        rect = *clip;
    return clip.has_value();
}

void DesktopStandIn::setProcessTokenAvailable(bool available) {
    DesktopSession::instance().setTokenAvailable(available);
}

void DesktopStandIn::setShutdownPrivilegeHeld(bool held) { DesktopSession::instance().setPrivilegeHeld(held); }

void DesktopStandIn::setExitWindowsAnswer(BOOL answer) { DesktopSession::instance().setExitAnswer(answer); }

std::vector<DesktopStandIn::ExitRequest> DesktopStandIn::exitRequests() {
    return DesktopSession::instance().exitRequests();
}

void DesktopStandIn::reset() { DesktopSession::instance().reset(); }
