#pragma once

#include <cstdint>

#include "rastro/base/QNObject.h"

class QNImage;
class QNPresentationState;

// The zoom-and-pan step: the image zoomed by the presentation state's factor and moved by its pan into a
// new image of the output size (its top-left corner at (x, H - h * s - y), the rest black, the zoomed
// image's outermost pixel row and column black as well), with the process-wide interpolation. A factor of
// 0 or less fits the image: s = min(W / w, H / h), centred. Stateless.
class QNZoomPanProcessor : public QNObject {
public:
    // The scale and placement a zoom factor and pan give an image of w x h in an output of W x H.
    struct Placement {
        double scale;
        int x;
        int y;
    };
    static Placement place(int theWidth, int theHeight, double theZoomFactor, int thePanX, int thePanY,
                           int theOutWidth, int theOutHeight);

    QNZoomPanProcessor();
    ~QNZoomPanProcessor() override;

    // True when the step would give the source unchanged: zoom 1 (or a fit that comes to 1) without a pan into
    // an output of the source's own size, with an interpolation the step knows. Every output pixel then falls
    // on its own source pixel, the outermost ones included, so the step can be left out.
    static bool isIdentity(const QNImage* theSource, const QNPresentationState* thePresentationState,
                           int theOutWidth, int theOutHeight);

    // A new image (the caller's) or null for a null argument (warning). Failures are logged and passed on.
    QNImage* apply(const QNImage* theSource, const QNPresentationState* thePresentationState, int theOutWidth,
                   int theOutHeight) const;
    // apply to the 8-bit display image the table makes of the 16-bit grey source, without making that image
    // (QNProcessor::resizeAndShiftThroughTable); null, with nothing done, where that cannot stand in.
    QNImage* applyThroughTable(const QNImage* theSource, const std::uint8_t* theTable,
                               const QNPresentationState* thePresentationState, int theOutWidth,
                               int theOutHeight) const;

private:
    QNImage* zoom(const QNImage* theSource, const std::uint8_t* theTable, const QNPresentationState* thePresentationState,
                  int theOutWidth, int theOutHeight) const;
};
