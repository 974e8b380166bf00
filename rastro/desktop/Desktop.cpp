/*
 * Answers Windows-style desktop calls by checking arguments, leaving shared state to the
 * process-wide DesktopSession, and reporting refusals through the return value and the last error.
 * Two sequences run through it. A mouse hook is installed, served while its thread waits in
 * GetMessageA, and removed by its handle; a process token is opened, adjusted and closed around a
 * request to exit.
 */
#include "rastro/desktop/Desktop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "rastro/desktop/DesktopSession.h"

namespace {

// The handles the stand-in hands out for the module, the process and its token.
char gModule;
// Neither read nor written: its address is the token handle, which later calls recognise by
// comparison.
char gToken;
// A reinterpret_cast is not allowed in a constant expression, so this is const and not constexpr.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr DWORD kShutdownPrivilege = 19;

} // namespace

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
    // Only a low-level mouse hook for all threads (thread id 0) is accepted. The checks run in
    // order, so a call with several bad arguments reports the first one.
    if (idHook != WH_MOUSE_LL || threadId != 0) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!module) {
        SetLastError(ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    DWORD error = 0;
    HHOOK hook = DesktopSession::instance().installHook(GetCurrentThreadId(), proc, error);
    if (!hook)
        SetLastError(error);
    return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    if (!DesktopSession::instance().removeHook(hook)) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Runs the next procedure directly on the calling thread, whichever thread installed it. Its
// result returns to the calling hook, which decides whether to hand it further up.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    if (HOOKPROC next = DesktopSession::instance().nextHook(hook))
        return next(code, wParam, lParam);
    // Past the last hook the event goes to the system, which delivers it.
    if (DesktopSession::HookCall* call = DesktopSession::currentCall())
        call->passedOn = true;
    return 0;
}

// The window and filter arguments are ignored: the thread's messages come out in the order they
// were posted.
BOOL GetMessageA(MSG* message, HWND, UINT, UINT) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // This is non-zero, so a message loop must test for a result above 0, not merely for
        // truth.
        return -1;
    }
    *message = DesktopSession::instance().next(GetCurrentThreadId());
    return message->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG*) { return 0; }

// A thread without a queue is refused, so the receiver must have installed a hook or entered
// GetMessageA first. The window, time and point of the message stay zero.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG posted{};
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    if (!DesktopSession::instance().post(threadId, posted)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

HMODULE GetModuleHandleA(const char* moduleName) { return moduleName ? nullptr : &gModule; }

// The session returns a copy of the pointer and releases its lock before the call, so the supplied
// function may itself use the desktop calls.
HWND WindowFromPoint(POINT point) {
    if (auto function = DesktopSession::instance().windowFromPoint())
        return function(point);
    return nullptr;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto function = DesktopSession::instance().postMessage())
        return function(window, message, wParam, lParam);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL ClipCursor(const RECT* rect) {
    DesktopSession::instance().clip(rect);
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
    if (!token || process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!DesktopSession::instance().tokenAvailable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *token = &gToken;
    return TRUE;
}

BOOL LookupPrivilegeValueA(const char*, const char* name, LUID* luid) {
    if (!name || !luid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (std::strcmp(name, SE_SHUTDOWN_NAME) != 0) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    luid->LowPart = kShutdownPrivilege;
    luid->HighPart = 0;
    return TRUE;
}

// The requested privileges are not examined and nothing is changed; the session's flag alone
// decides which last error is set. A caller must therefore check the last error even after TRUE.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL, TOKEN_PRIVILEGES* newState, DWORD, TOKEN_PRIVILEGES*, DWORD*) {
    if (token != &gToken) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!newState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Succeeds either way; a privilege the token does not hold is reported only by the last error.
    SetLastError(DesktopSession::instance().privilegeHeld() ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

// The token is a static address, so closing it releases nothing.
BOOL CloseHandle(HANDLE handle) {
    if (handle != &gToken) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD reason) { return DesktopSession::instance().exitWindows(flags, reason); }
