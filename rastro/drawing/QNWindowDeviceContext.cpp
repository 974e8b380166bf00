/*
 * Obtains device contexts from GDI and keeps at most one at a time, giving up the held one before
 * asking for the next.
 */
#include "rastro/drawing/QNWindowDeviceContext.h"

#include "platform/gdi/Gdi.h"

QNWindowDeviceContext::QNWindowDeviceContext() : QNWindowDeviceContext(nullptr) {}

QNWindowDeviceContext::QNWindowDeviceContext(HDC theHandle) : QNDeviceContext(theHandle) {
    setClassName("QNWindowDeviceContext");
}

QNWindowDeviceContext::~QNWindowDeviceContext() { release(); }

HDC QNWindowDeviceContext::getDC(HWND theWindow) {
    release();
    setHandle(GetDC(theWindow));
    return getHandle();
}

HDC QNWindowDeviceContext::getWindowDC(HWND theWindow) {
    release();
    setHandle(GetWindowDC(theWindow));
    return getHandle();
}

// Clearing the handle makes a repeated call do nothing, so the getters and the destructor can call
// this in any state.
void QNWindowDeviceContext::release() {
    if (getHandle()) {
        ReleaseDC(nullptr, getHandle());
        setHandle(nullptr);
    }
}
