#pragma once

#include "rastro/desktop/DesktopTypes.h"

// The renderer's desktop services for the Java viewer: a process-wide low-level mouse hook that sends every
// wheel turn to the window under the pointer (so the pane under it scrolls, not the one with the focus),
// confining the cursor to a rectangle, and shutting down or logging off with the shutdown privilege.
// Their lines are logged with the prefix "QNMouseHook::".
class QNMouseHook {
public:
    virtual ~QNMouseHook();
};

// Installs the hook and runs the message loop on the calling thread until unRegisterMouseHook; returns
// only then. A second registration while one runs only logs a warning.
void registerAndMonitor();
// Posts WM_QUIT to the loop's thread and answers that call's result; 0 when no loop runs.
int unRegisterMouseHook();
// Posts the wheel event to the window under its point; false (with a warning) when there is none.
bool forwardMouseWheelMessage(const MSLLHOOKSTRUCT& theEvent);
// Confines the cursor to the rectangle in screen coordinates; four zeros release it.
bool clipCursor(int theLeft, int theTop, int theRight, int theBottom);
// Enables the shutdown privilege and calls ExitWindowsEx with the flags and reason as given; false, with
// the failure logged, when the privilege cannot be had. Never throws.
bool exitWindowsEx(int theFlags, int theReason);
