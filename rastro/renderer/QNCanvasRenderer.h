#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "tagcore/foundation/CriticalSection.h"

class CanvasSurface;
class QNBitmap;
class QNMemoryDeviceContext;

// The renderer of the viewer's image panes. It keeps the rendered picture as an off-screen bitmap, renews it
// when Java reports a change (renderInOffScreen) and paints it onto the Java canvas whenever the canvas must
// be painted (renderInCanvas), with the cross-reference lines and the 3D cursor drawn over the copy.
//
// Painting composes the off-screen bitmap, the cross-reference lines and the 3D cursor into one picture and
// puts that on the canvas's drawing surface, so the canvas shows the same pixels as if each had been drawn
// on it in turn; with neither lines nor cursor the bitmap goes to the canvas as it is.
//
// Locks: the bitmap lock guards the published off-screen bitmap. A new bitmap is made (or the one replaced last
// time is filled again) and drawn on apart, and published under the lock, so a paint on one Java thread never sees a half-drawn bitmap made on another;
// the pipeline runs before, outside any renderer lock. A paint holds the lock for its whole copy.
class QNCanvasRenderer : public QNBufferRenderer {
public:
    QNCanvasRenderer();
    ~QNCanvasRenderer() override;

    // Clears the bitmap-failure-reported flag, then the buffer renderer's.
    bool setImageModel(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) override;
    // The body-part detections behind the detection guard: a detection started while one runs on this
    // renderer raises QNException "Body Part Region Detection is in progress..." and changes nothing.
    jstring detectBodyPartRegionAndPersistToFile(JNIEnv* env, jstring theFileName) override;
    bool detectBodyPartEdgesAndPersistInDICOMObject() override;
    jstring detectBodyPartEdgesUsingZephyrix(JNIEnv* env) override;

    // Renews the off-screen bitmap: event type 1 (or a new size, or a pending transform) runs the pipeline and
    // redraws; type 2 (or pending annotation changes) redraws the annotations over the same render image; any
    // other type warns and keeps the bitmap.
    void renderInOffScreen(int theWidth, int theHeight, int theEventType);
    // Paints onto the Java canvas through its drawing surface (the AWT native interface): a canvas without a
    // surface, or one that cannot be locked, is left untouched (logged).
    void renderInCanvas(JNIEnv* env, jobject theCanvas);
    // Paints onto a locked surface: the off-screen bitmap at (0, 0) with the cross-reference lines and the 3D
    // cursor; the whole canvas black while the renderer has no state, transformation or image.
    void renderInCanvas(CanvasSurface& theSurface);

    // Makes a new off-screen bitmap from the render image, draws the annotations and glass borders on it and
    // publishes it; false (logged) when it cannot.
    bool renderImage();
    // Draw over the device context through the transformation; each answers the transformation's answer.
    // drawAnnotations clears the transform flag afterwards (the transformed image has been drawn on).
    bool drawAnnotations(QNDeviceContext* theDC, int theMode);
    bool drawXRefLine(QNDeviceContext* theDC, int theMode);
    bool drawThreeDCursor(QNDeviceContext* theDC, int theMode);

    // The published bitmap's size (0 by 0 before the first successful renderImage).
    int getBitmapWidth() const { return itsBitmapWidth; }
    int getBitmapHeight() const { return itsBitmapHeight; }
    bool isDetectionInProgress() const { return itsDetectionInProgress != 0; }

private:
    template <class Body> auto guardDetection(const char* theName, Body theBody) -> decltype(theBody());
    // Answers whether the two-step mode applies: a grey render image with annotations and the shadow off.
    bool twoStepMode() const;
    // False, with the drawing's warning, without a device context or a render image.
    bool canDraw(const char* theName, QNDeviceContext* theDC) const;
    // Writes the once-only bitmap-failure message.
    void reportBitmapFailure();
    // The composition picture of the size (kept between paints), with its memory device context.
    bool prepareComposition(int theWidth, int theHeight);

    std::uint8_t itsBitmapFailureReported;
    int itsBitmapWidth;
    int itsBitmapHeight;
    std::unique_ptr<QNMemoryDeviceContext> itsOffScreenDC;
    std::unique_ptr<QNBitmap> itsOffScreenBitmap;
    CriticalSection itsBitmapLock;
    // The bitmap the published one replaced, with its device context: reused for the next picture of its size.
    std::unique_ptr<QNMemoryDeviceContext> itsSpareDC;
    std::unique_ptr<QNBitmap> itsSpareBitmap;

    // The composition picture of a paint with lines or cursor: a 24-bit section and its device context.
    std::unique_ptr<QNMemoryDeviceContext> itsCompositionDC;
    HBITMAP itsCompositionBitmap;
    void* itsCompositionBits;
    int itsCompositionWidth;
    int itsCompositionHeight;
};
