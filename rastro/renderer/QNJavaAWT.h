#pragma once

#include <jawt.h>
#include <jni.h>

#include <cstdint>
#include <memory>

#include "rastro/base/QNObject.h"

class CanvasSurface;

// A Java canvas's drawing surface through the AWT native interface (version 1.4), held locked from
// GetWin32DrawingSurfaceInfo until the object goes: one object serves one paint.
class QNJavaAWT : public QNObject {
public:
    static constexpr jint kVersion = 0x10004;

    QNJavaAWT();
    QNJavaAWT(const QNJavaAWT&) = delete;
    QNJavaAWT& operator=(const QNJavaAWT&) = delete;
    // Frees the information, unlocks the surface when it is locked and frees the surface.
    ~QNJavaAWT() override;

    // The information of the canvas's locked drawing surface, or null (warning logged): no environment, no
    // AWT (a headless VM), no surface (no canvas), a surface that cannot be locked (a canvas not on screen),
    // no information. What an earlier call obtained is released first.
    JAWT_DrawingSurfaceInfo* GetWin32DrawingSurfaceInfo(JNIEnv* env, jobject theCanvas);
    // The X11 surface the information describes, or null when it names no display or drawable.
    std::unique_ptr<CanvasSurface> getSurface() const;

private:
    void release();

    JAWT itsAWT;
    JAWT_DrawingSurface* itsDrawingSurface;
    JAWT_DrawingSurfaceInfo* itsDrawingSurfaceInfo;
    std::uint8_t itsLocked;
};
