#pragma once

#include "rastro/drawing/QNDeviceContext.h"

// A window's or the screen's device context (GetDC, GetWindowDC), released with ReleaseDC when the object
// goes or takes another one.
class QNWindowDeviceContext : public QNDeviceContext {
public:
    QNWindowDeviceContext();
    // Takes over a handle obtained with GetDC or GetWindowDC.
    explicit QNWindowDeviceContext(HDC theHandle);
    QNWindowDeviceContext(const QNWindowDeviceContext&) = delete;
    QNWindowDeviceContext& operator=(const QNWindowDeviceContext&) = delete;
    ~QNWindowDeviceContext() override;

    // Release the current handle, then take and answer a new one (null when none could be had).
    HDC getDC(HWND theWindow);
    HDC getWindowDC(HWND theWindow);
    void release();
};
