#pragma once

#include "platform/gdi/Gdi.h"
#include "rastro/desktop/DesktopTypes.h"

// The window-manager and security calls of the renderer's desktop services, with the classic Windows
// shapes and results, over a stand-in desktop that never acts on the machine's real one:
//
// - Message queues: every thread that installs a hook or waits for a message gets a queue of its own;
//   PostThreadMessageA adds to it, GetMessageA blocks on it and answers 0 for WM_QUIT.
// - Low-level mouse hooks are kept in a process-wide chain (the newest first). No real input reaches them:
//   events are injected (DesktopStandIn) and handed to the first hook on the thread that installed it,
//   inside its GetMessageA, as the system does; CallNextHookEx passes an event down the chain and past
//   its end to the system. No input is grabbed.
// - There are no windows: WindowFromPoint finds none and PostMessageA fails, unless a test supplies them.
// - ClipCursor records the rectangle (or its release) and succeeds; the pointer is never confined.
// - The process token lacks the shutdown privilege: AdjustTokenPrivileges succeeds with the last error
//   ERROR_NOT_ALL_ASSIGNED, as it does for a token without it, and ExitWindowsEx never shuts anything
//   down or logs anyone off.
//
// The last error is the raster layer's per-thread value (GetLastError, SetLastError).

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// 1 for a message, 0 for WM_QUIT, -1 for a null message pointer.
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetCurrentThreadId();
HMODULE GetModuleHandleA(const char* moduleName);

HWND WindowFromPoint(POINT point);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Null releases the cursor.
BOOL ClipCursor(const RECT* rect);

HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength);
BOOL CloseHandle(HANDLE handle);
BOOL ExitWindowsEx(UINT flags, DWORD reason);
