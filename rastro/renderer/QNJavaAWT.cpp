/*
 * Obtains an AWT drawing surface in the order the interface demands (get, lock, read information)
 * and gives it back in reverse. Three members record how far that got, so the one release routine
 * suits a full success, a failure halfway or nothing obtained. The surface wrapper is made from
 * the information still held.
 */
#include "rastro/renderer/QNJavaAWT.h"

#include <jawt_md.h>

#include "platform/canvas/JawtLibrary.h"
#include "platform/canvas/X11CanvasSurface.h"

QNJavaAWT::QNJavaAWT() : itsAWT(), itsDrawingSurface(nullptr), itsDrawingSurfaceInfo(nullptr), itsLocked(0) {
    setClassName("QNJavaAWT");
    // The AWT lookup reads the wanted version from this field, so it is set before the first call.
    itsAWT.version = kVersion;
}

QNJavaAWT::~QNJavaAWT() { release(); }

void QNJavaAWT::release() {
    if (itsDrawingSurface) {
        if (itsDrawingSurfaceInfo)
            itsDrawingSurface->FreeDrawingSurfaceInfo(itsDrawingSurfaceInfo);
        if (itsLocked)
            itsDrawingSurface->Unlock(itsDrawingSurface);
        itsAWT.FreeDrawingSurface(itsDrawingSurface);
    }
    itsDrawingSurfaceInfo = nullptr;
    itsDrawingSurface = nullptr;
    itsLocked = 0;
}

JAWT_DrawingSurfaceInfo* QNJavaAWT::GetWin32DrawingSurfaceInfo(JNIEnv* env, jobject theCanvas) {
    if (!env) {
        logWarning("GetWin32DrawingSurfaceInfo : Invalid Argument theEnv == NULL");
        return nullptr;
    }
    if (!JawtLibrary::getAWT(env, &itsAWT)) {
        logWarning("GetWin32DrawingSurfaceInfo : Failed to get the AWT");
        return nullptr;
    }
    // Comes after the lookup, so a call that fails earlier leaves the held surface as it was.
    release();
    // No canvas has no surface (the interface would take a null object for a component).
    itsDrawingSurface = theCanvas ? itsAWT.GetDrawingSurface(env, theCanvas) : nullptr;
    if (!itsDrawingSurface) {
        logWarning("GetWin32DrawingSurfaceInfo : Failed to get the drawing surface.");
        return nullptr;
    }
    const jint lock = itsDrawingSurface->Lock(itsDrawingSurface);
    // The result is a set of bits, and a successful lock may still report changed bounds or clip,
    // so just the error bit counts. On failure itsLocked stays 0 and release skips Unlock.
    if (lock & JAWT_LOCK_ERROR) {
        logWarning("GetWin32DrawingSurfaceInfo : Failed to lock the drawing surface.");
        return nullptr;
    }
    itsLocked = 1;
    itsDrawingSurfaceInfo = itsDrawingSurface->GetDrawingSurfaceInfo(itsDrawingSurface);
    if (!itsDrawingSurfaceInfo) {
        logWarning("GetWin32DrawingSurfaceInfo : Failed to get the drawing surface information.");
        return nullptr;
    }
    return itsDrawingSurfaceInfo;
}

std::unique_ptr<CanvasSurface> QNJavaAWT::getSurface() const {
    if (!itsDrawingSurfaceInfo)
        return nullptr;
    // The display and drawable belong to the locked surface, so the result is for use while this
    // object holds it.
    const auto* x11 = static_cast<const JAWT_X11DrawingSurfaceInfo*>(itsDrawingSurfaceInfo->platformInfo);
    if (!x11 || !x11->display || !x11->drawable)
        return nullptr;
    CanvasBounds bounds;
    bounds.x = itsDrawingSurfaceInfo->bounds.x;
    bounds.y = itsDrawingSurfaceInfo->bounds.y;
    bounds.width = itsDrawingSurfaceInfo->bounds.width;
    bounds.height = itsDrawingSurfaceInfo->bounds.height;
    return std::make_unique<X11CanvasSurface>(x11->display, x11->drawable, x11->visualID, x11->depth, bounds);
}
