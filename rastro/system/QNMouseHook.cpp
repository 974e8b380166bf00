#include "rastro/system/QNMouseHook.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/desktop/Desktop.h"

namespace {

// The process-wide hook: its handle and the thread that runs its message loop (null and 0 when off).
std::atomic<HHOOK> gHook{nullptr};
std::atomic<DWORD> gHookThread{0};
// Makes the test for a running hook and the installation one step.
std::mutex gRegistration;

void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    QNLog::vwrite(level, "QNMouseHook", format, arguments);
    va_end(arguments);
}

LRESULT lowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == WM_MOUSEWHEEL &&
        forwardMouseWheelMessage(*reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam)))
        return 1; // delivered to the window under the pointer: the system must not deliver it again
    return CallNextHookEx(gHook.load(), code, wParam, lParam);
}

} // namespace

QNMouseHook::~QNMouseHook() = default;

void registerAndMonitor() {
    HHOOK hook = nullptr;
    {
        std::lock_guard<std::mutex> hold(gRegistration);
        if (gHook.load()) {
            Log(QNR_LOG_WARNING, "registerAndMonitor: Mouse Hook is already registered.");
            return;
        }
        hook = SetWindowsHookExA(WH_MOUSE_LL, lowLevelMouseProc, GetModuleHandleA(nullptr), 0);
        if (!hook) {
            Log(QNR_LOG_WARNING, "registerAndMonitor: Failed to install the mouse hook. Error Code %d",
                static_cast<int>(GetLastError()));
            return;
        }
        gHook.store(hook);
        gHookThread.store(GetCurrentThreadId());
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (!UnhookWindowsHookEx(hook))
        Log(QNR_LOG_WARNING, "registerAndMonitor: Failed to uninstall the mouse hook. Error Code %d",
            static_cast<int>(GetLastError()));
    std::lock_guard<std::mutex> hold(gRegistration);
    gHook.store(nullptr);
    gHookThread.store(0);
}

int unRegisterMouseHook() {
    const DWORD thread = gHookThread.load();
    if (thread == 0)
        return 0;
    return PostThreadMessageA(thread, WM_QUIT, 0, 0);
}

bool forwardMouseWheelMessage(const MSLLHOOKSTRUCT& theEvent) {
    HWND window = WindowFromPoint(theEvent.pt);
    if (!window) {
        Log(QNR_LOG_WARNING, "forwardMouseWheelMessage: Failed to get the Hover window.");
        return false;
    }
    // The event's mouse data holds the wheel delta in its high word (its low word, the key state, is 0);
    // the point is packed as x in the low and y in the high 16 bits.
    PostMessageA(window, WM_MOUSEWHEEL, static_cast<WPARAM>(theEvent.mouseData),
                 MAKELPARAM(static_cast<WORD>(theEvent.pt.x), static_cast<WORD>(theEvent.pt.y)));
    return true;
}

bool clipCursor(int theLeft, int theTop, int theRight, int theBottom) {
    if (theLeft == 0 && theTop == 0 && theRight == 0 && theBottom == 0)
        return ClipCursor(nullptr) != FALSE;
    const RECT rect{theLeft, theTop, theRight, theBottom};
    return ClipCursor(&rect) != FALSE;
}

bool exitWindowsEx(int theFlags, int theReason) {
    HANDLE token = nullptr;
    try {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            throw QNException("Failed to get the Token for this process.");
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        const BOOL found = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
        // The adjustment succeeds for a token without the privilege too: only the last error tells.
        if (!found || !AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) ||
            GetLastError() != ERROR_SUCCESS)
            throw QNException("Failed to get the shutdown privilege for this process.");
        CloseHandle(token);
        return ExitWindowsEx(static_cast<UINT>(theFlags), static_cast<DWORD>(theReason)) != FALSE;
    } catch (const QNException& e) {
        const DWORD error = GetLastError();
        if (token)
            CloseHandle(token);
        Log(QNR_LOG_ERROR, "exitWindowsEx: Caught exception %s. Error Code: %d", e.why(), static_cast<int>(error));
        return false;
    }
}
