/*
 * Splits showing an image into a slow stage and a quick one that meet at the published off-screen
 * bitmap. The slow stage settles which event applies, runs the inherited pipeline when needed,
 * turns the render image into a bitmap, draws the annotations on it and swaps it in under the
 * bitmap lock. The quick stage takes the same lock and copies that bitmap to the canvas, going
 * through a composition picture when lines or a cursor must lie on top. A render has to succeed
 * before a paint shows an image. The body-part detections stand apart from both and share one
 * in-progress flag.
 */
#include "rastro/renderer/QNCanvasRenderer.h"

#include <cstdlib>
#include <vector>

#include "platform/canvas/CanvasSurface.h"
#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNBitmap.h"
#include "rastro/drawing/QNMemoryDeviceContext.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/image/QNImage.h"
#include "rastro/pipeline/QNTransformation.h"
#include "rastro/presentation/QNPresentationState.h"
#include "rastro/renderer/QNJavaAWT.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {

// The picture of a section bitmap as the canvas takes it: rows padded to 4 bytes, 8 bits through the
// bitmap's colour table (blue, green, red, spare: 0x00RRGGBB as a word) or 24 bits.
CanvasImage PictureOf(const BITMAPINFO& theInfo, const void* theBits, int theWidth, int theHeight) {
    // The result only points into the arguments: the pixels and, at 8 bits, the colour table
    // inside theInfo must outlive its use.
    CanvasImage picture;
    picture.bits = static_cast<const std::uint8_t*>(theBits);
    picture.width = theWidth;
    picture.height = theHeight;
    picture.bitsPerPixel = theInfo.bmiHeader.biBitCount == 8 ? 8 : 24;
    // Rounds the row up to whole 32-bit words. A width of 5 gives (40 + 31) / 32 = 2 words, 8
    // bytes, at 8 bits, and (120 + 31) / 32 = 4 words, 16 bytes, at 24 bits.
    picture.stride = static_cast<int>(((static_cast<std::int64_t>(theWidth) * picture.bitsPerPixel + 31) / 32) * 4);
    if (picture.bitsPerPixel == 8)
        picture.colors = reinterpret_cast<const std::uint32_t*>(theInfo.bmiColors);
    return picture;
}

// A missing collection counts as an empty one.
bool HasAnnotations(const QNPresentationState& theState, int theCollection) {
    const QNAnnotationCollection* collection = theState.getAnnotationCollection(theCollection);
    return collection && collection->getCount() > 0;
}

} // namespace

QNCanvasRenderer::QNCanvasRenderer()
    : itsBitmapFailureReported(0), itsBitmapWidth(0), itsBitmapHeight(0), itsBitmapLock(2000),
      itsCompositionBitmap(nullptr), itsCompositionBits(nullptr), itsCompositionWidth(0), itsCompositionHeight(0) {
    setClassName("QNCanvasRenderer");
}

QNCanvasRenderer::~QNCanvasRenderer() {
    // A bitmap goes only once no device context holds it.
    itsCompositionDC.reset();
    if (itsCompositionBitmap)
        DeleteObject(itsCompositionBitmap);
    // Explicit resets are needed here: members are destroyed in reverse order of declaration,
    // which would delete each bitmap before the device context it is selected into.
    itsOffScreenDC.reset();
    itsOffScreenBitmap.reset();
    itsSpareDC.reset();
    itsSpareBitmap.reset();
}

bool QNCanvasRenderer::setImageModel(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) {
    // The failure message is logged once per image, so a new image may log it again.
    itsBitmapFailureReported = 0;
    return QNBufferRenderer::setImageModel(theDICOMDataObject, theRenderable);
}

// ---- Off-screen bitmap ---------------------------------------------------------------------------------------

void QNCanvasRenderer::renderInOffScreen(int theWidth, int theHeight, int theEventType) {
    if (!itsPresentationState || !itsTransformation || !itsInputImage)
        return;
    int event = theEventType;
    // Called first whatever the event type, because the transformation must know the size before
    // the pipeline runs. A changed size outranks the type passed in.
    if (itsTransformation->setWindowSize(theWidth, theHeight)) {
        itsTransformState.set(true);
        event = 1;
    } else if (event == 1) {
        // transform() does nothing unless this flag is set, so an explicit type 1 has to set it.
        itsTransformState.set(true);
    } else if (itsTransformState.get()) {
        // A transform left pending by an earlier change turns even type 2 into a full run, since
        // redrawing annotations alone would show the old transformed image.
        event = 1;
    } else if (itsAnnotationRedraw) {
        itsAnnotationRedraw = 0;
        event = 2;
    }
    if (event == 1) {
        transform();
        // Must follow transform(), as the choice is between the transformed image and its
        // magnified copy, and renderImage() reads the result.
        chooseRenderImage();
        renderImage();
    } else if (event == 2) {
        renderImage();
    } else {
        logWarning("renderInOffScreen : Unable to identify the presentation state changed event.");
    }
}

bool QNCanvasRenderer::twoStepMode() const {
    // Reads the render image and the state without testing them; renderImage() tests both before
    // calling.
    return itsRenderImage->isGrayscale() && !QNShadowMode::isOn() && itsPresentationState->hasAnnotations();
}

void QNCanvasRenderer::reportBitmapFailure() {
    if (!itsBitmapFailureReported)
        logError("renderImage : Unable to create a bitmap for the transformed image");
    itsBitmapFailureReported = 1;
}

bool QNCanvasRenderer::renderImage() {
    if (!itsRenderImage) {
        logWarning("renderImage : Invalid Data itsRenderImage == NULL");
        return false;
    }
    if (!itsPresentationState) {
        logWarning("renderImage : Invalid Data itsPresentationState == NULL");
        return false;
    }
    const bool twoStep = twoStepMode();
    const std::uint16_t* palette = itsPresentationState->getPalette();
    // Two steps: the grey picture becomes a 24-bit one through its colour table (grey ramp or palette), so that
    // the annotations can be drawn over it in colour. The bitmap is made and filled in one pass, which gives the
    // pixels of a copy through a device-dependent grey bitmap.
    // The new bitmap is drawn on apart and published when done. The one it replaces is kept for the next
    // picture of the same size, whose rows it then takes without a new section.
    std::unique_ptr<QNBitmap> bitmap;
    std::unique_ptr<QNMemoryDeviceContext> context;
    // The spare is drawn on without the lock because paints read only the published bitmap. The
    // first render makes bitmap A, the second makes B and leaves A as the spare, and the third can
    // refill A while B is still shown.
    if (itsSpareBitmap && itsSpareBitmap->refill(itsRenderImage, palette, twoStep)) {
        bitmap = std::move(itsSpareBitmap);
        context = std::move(itsSpareDC);
    } else {
        // The device context goes first, so that the bitmap is no longer selected when it is
        // deleted.
        itsSpareDC.reset();
        itsSpareBitmap.reset();
        bitmap = std::make_unique<QNBitmap>();
        if (!bitmap->create(itsRenderImage, nullptr, palette, true, twoStep)) {
            // The published bitmap has not been touched at this point, so paints go on showing the
            // previous picture.
            reportBitmapFailure();
            return false;
        }
        context = std::make_unique<QNMemoryDeviceContext>();
        context->selectObject(bitmap->getHandle());
    }
    const BITMAPINFOHEADER& header = bitmap->getBitmapInfo()->bmiHeader;
    const int width = header.biWidth;
    // A top-down bitmap carries a negative height in its header; the canvas needs the plain row
    // count.
    const int height = std::abs(header.biHeight);
    bool drawn = drawAnnotations(context.get(), 0);
    if (!drawn) {
        logError("renderImage : Error while rendering the annotations");
    } else {
        if (itsPresentationState->getMagnifyGlass())
            drawMagnifyGlassBorder(context.get());
        drawBinocular(context.get());
        if (itsPresentationState->getHotlight())
            drawHotlightBorder(context.get());
    }
    // GDI may batch drawing calls. They must be finished before the bitmap is published, because a
    // paint reads its bits directly from memory.
    GdiFlush();
    {
        CriticalSectionWhileInScope hold(itsBitmapLock);
        // Only pointers and sizes change hands under the lock, which keeps a waiting paint short.
        // Afterwards the two locals hold the replaced pair, or nulls after the first render.
        itsOffScreenDC.swap(context);
        itsOffScreenBitmap.swap(bitmap);
        itsBitmapWidth = width;
        itsBitmapHeight = height;
    }
    itsSpareDC = std::move(context);
    itsSpareBitmap = std::move(bitmap);
    return drawn;
}

// Tests just the device context and the render image; the transformation and the presentation
// state must already exist when a drawing method is called.
bool QNCanvasRenderer::canDraw(const char* theName, QNDeviceContext* theDC) const {
    if (!theDC) {
        logWarning("%s : Invalid Argument theDC == NULL", theName);
        return false;
    }
    if (!itsRenderImage) {
        logWarning("%s : Invalid Data itsRenderImage == NULL", theName);
        return false;
    }
    return true;
}

bool QNCanvasRenderer::drawAnnotations(QNDeviceContext* theDC, int) {
    if (!canDraw("drawAnnotations", theDC))
        return false;
    const bool drawn = itsTransformation->Annotations(itsRenderImage, itsPresentationState.get(), theDC);
    // Cleared whether or not the drawing succeeded, so a failed drawing does not by itself make
    // the next render run the pipeline again.
    itsTransformState.set(false);
    return drawn;
}

bool QNCanvasRenderer::drawXRefLine(QNDeviceContext* theDC, int theMode) {
    return canDraw("drawXRefLine", theDC) &&
           itsTransformation->drawCrossReferenceLine(itsRenderImage, itsPresentationState.get(), theDC, theMode);
}

bool QNCanvasRenderer::drawThreeDCursor(QNDeviceContext* theDC, int theMode) {
    return canDraw("drawThreeDCursor", theDC) &&
           itsTransformation->drawThreeDCursor(itsRenderImage, itsPresentationState.get(), theDC, theMode);
}

// ---- Painting -----------------------------------------------------------------------------------------------

void QNCanvasRenderer::renderInCanvas(JNIEnv* env, jobject theCanvas) {
    QNJavaAWT awt;
    if (!awt.GetWin32DrawingSurfaceInfo(env, theCanvas)) {
        logError("renderInCanvas : Failed to get the drawing surface information");
        return;
    }
    // Declared after awt, so the surface is destroyed before it on return.
    std::unique_ptr<CanvasSurface> surface = awt.getSurface();
    if (!surface) {
        logWarning("renderInCanvas : Invalid Data aWDsi->hdc == NULL");
        return;
    }
    renderInCanvas(*surface);
}

bool QNCanvasRenderer::prepareComposition(int theWidth, int theHeight) {
    if (itsCompositionBitmap && itsCompositionWidth == theWidth && itsCompositionHeight == theHeight)
        return true;
    // The old picture leaves with its device context.
    itsCompositionDC.reset();
    if (itsCompositionBitmap)
        DeleteObject(itsCompositionBitmap);
    itsCompositionBitmap = nullptr;
    itsCompositionBits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = theWidth;
    // The negative height makes the section top-down: its bits start with the top row.
    info.bmiHeader.biHeight = -theHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    itsCompositionBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &itsCompositionBits, nullptr, 0);
    if (!itsCompositionBitmap || !itsCompositionBits) {
        logError("renderInCanvas : Unable to create the bitmap for painting the canvas");
        return false;
    }
    itsCompositionDC = std::make_unique<QNMemoryDeviceContext>();
    itsCompositionDC->selectObject(itsCompositionBitmap);
    itsCompositionWidth = theWidth;
    itsCompositionHeight = theHeight;
    return true;
}

void QNCanvasRenderer::renderInCanvas(CanvasSurface& theSurface) {
    if (!itsPresentationState || !itsTransformation || !itsInputImage) {
        const CanvasBounds bounds = theSurface.bounds();
        if (bounds.width <= 0 || bounds.height <= 0)
            return;
        // One black row serves every row of the canvas.
        std::vector<std::uint8_t> black(static_cast<std::size_t>(bounds.width), 0);
        const std::uint32_t colors[256] = {};
        CanvasImage picture;
        picture.bits = black.data();
        // With a stride of 0 each row is read from the same bytes, so a canvas 1920 wide needs
        // 1920 bytes whatever its height. Those bytes index colour 0, which is black.
        picture.stride = 0;
        picture.width = bounds.width;
        picture.height = bounds.height;
        picture.bitsPerPixel = 8;
        picture.colors = colors;
        theSurface.putImage(picture, 0, 0);
        return;
    }
    // Held until the surface has taken the picture, which points straight at the bitmap's bits: a
    // render could otherwise replace the bitmap and then refill it during the copy. The
    // composition picture is used under the same lock.
    CriticalSectionWhileInScope hold(itsBitmapLock);
    // Before the first successful render the canvas is left as it is.
    if (!itsOffScreenBitmap || itsBitmapWidth <= 0 || itsBitmapHeight <= 0)
        return;
    const bool overlays = HasAnnotations(*itsPresentationState, QNPresentationState::kCrossReferenceLines) ||
                          HasAnnotations(*itsPresentationState, QNPresentationState::kThreeDCursor);
    if (!overlays) {
        theSurface.putImage(PictureOf(*itsOffScreenBitmap->getBitmapInfo(), itsOffScreenBitmap->getBitmapData(),
                                      itsBitmapWidth, itsBitmapHeight),
                            0, 0);
        return;
    }
    if (!prepareComposition(itsBitmapWidth, itsBitmapHeight))
        return;
    // The lines and the cursor go onto a copy, so the published bitmap stays free of them and the
    // next paint can draw them elsewhere. The copy also turns an 8-bit picture into 24 bits,
    // giving the overlays full colour.
    BitBlt(itsCompositionDC->getHandle(), 0, 0, itsBitmapWidth, itsBitmapHeight, itsOffScreenDC->getHandle(), 0, 0,
           SRCCOPY);
    drawXRefLine(itsCompositionDC.get(), 0);
    // Drawn last, so the cursor lies over the lines where they cross.
    drawThreeDCursor(itsCompositionDC.get(), 0);
    GdiFlush();
    BITMAPINFO info{};
    // The bit count is enough here, since PictureOf reads the colour table only at 8 bits.
    info.bmiHeader.biBitCount = 24;
    theSurface.putImage(PictureOf(info, itsCompositionBits, itsBitmapWidth, itsBitmapHeight), 0, 0);
}

// ---- Detection guard ------------------------------------------------------------------------------------------

template <class Body> auto QNCanvasRenderer::guardDetection(const char* theName, Body theBody) -> decltype(theBody()) {
    // Thrown before the try block, so a refused call leaves the flag of the running detection set.
    if (itsDetectionInProgress)
        throw QNException("Body Part Region Detection is in progress...");
    itsDetectionInProgress = 1;
    try {
        // The body has to return a value, which is kept while the flag is cleared. Each way out of
        // the try block clears the flag, so a failed detection does not block the next one.
        auto result = theBody();
        itsDetectionInProgress = 0;
        return result;
    } catch (const QNException& caught) {
        itsDetectionInProgress = 0;
        logError("%s: Caught exception %s.", theName, caught.why());
        // Rethrows the same exception object, so callers still see its original type and message.
        throw;
    } catch (...) {
        itsDetectionInProgress = 0;
        logFatal("%s: Caught unhandled exception while detecting the body part region edges.", theName);
        throw;
    }
}

jstring QNCanvasRenderer::detectBodyPartRegionAndPersistToFile(JNIEnv* env, jstring theFileName) {
    return guardDetection("detectBodyPartRegionAndPersistToFile", [&] {
        // The qualified name calls the base version directly; a virtual call would come back here
        // and be refused by the guard.
        return QNBufferRenderer::detectBodyPartRegionAndPersistToFile(env, theFileName);
    });
}

bool QNCanvasRenderer::detectBodyPartEdgesAndPersistInDICOMObject() {
    return guardDetection("detectBodyPartEdgesAndPersistInDICOMObject",
                          [&] { return QNBufferRenderer::detectBodyPartEdgesAndPersistInDICOMObject(); });
}

jstring QNCanvasRenderer::detectBodyPartEdgesUsingZephyrix(JNIEnv* env) {
    return guardDetection("detectBodyPartEdgesUsingZephyrix",
                          [&] { return QNBufferRenderer::detectBodyPartEdgesUsingZephyrix(env); });
}
