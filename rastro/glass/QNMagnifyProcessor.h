#pragma once

#include <jni.h>

#include <memory>

#include "rastro/base/QNObject.h"
#include "rastro/glass/QNEllipticMask.h"
#include "rastro/glass/QNMagnifyGlass.h"

class QNImage;

// The magnifier's processor: the display image with a zoomed (and, when asked, inverted) copy of the area
// under the glass laid over that area, the whole rectangle for a rectangular glass, only the pixels inside
// the ellipse for a circular one. It keeps the last magnified copy and the last combined image; both are
// its own, deleted by the next applyMagnification and with the processor.
class QNMagnifyProcessor : public QNObject {
public:
    QNMagnifyProcessor();
    QNMagnifyProcessor(const QNMagnifyProcessor&) = delete;
    QNMagnifyProcessor& operator=(const QNMagnifyProcessor&) = delete;
    ~QNMagnifyProcessor() override;

    // Reads a Java com.quorin.renderer.presentation.MagnifyGlass: its type, its area as the overlay
    // interface maps it for the display, its zoom factor and its invert mode. Null for a null glass, a glass
    // of another class, a missing Java class (its error left pending) or when the record cannot be made.
    static std::unique_ptr<QNMagnifyGlass> getMagnifyGlass(JNIEnv* env, jobject javaGlass, jobject overlay);

    // The display image with the glass applied: the combined image (the processor's own, valid until the
    // next call), or theImage itself when nothing was combined (no image or glass, a glass entirely off the
    // image, a zoom that failed). The glass may reach at most half its size beyond the image's left or top
    // edge: an offset below -size / 2 is raised to it with a warning. Failures are logged and passed on.
    QNImage* applyMagnification(QNImage* theImage, const QNMagnifyGlass* theGlass);

    // The last magnified copy of the glass's area (inverted when the glass inverts), or null.
    const QNImage* getMagnifiedImage() const { return itsMagnifiedImage.get(); }

    // A copy of the image in which every byte becomes 255 minus the byte; null for a null image (warning).
    QNImage* apply(const QNImage* theSource) const;

private:
    void getMagnifiedArea();
    void mergeImages();

    // Per call: the display image and a copy of the glass (its offsets as they are used).
    QNImage* itsImage;
    QNMagnifyGlass itsMagGlass;
    bool itsHasGlass;
    QNEllipticMask itsMask;
    std::unique_ptr<QNImage> itsMagnifiedImage;
    std::unique_ptr<QNImage> itsResult;
};
