#pragma once

#include <cstdint>

class QNImage;

// The last step of the glass merges: a glass image (the magnified or the hot-light image) copied into a
// copy of the display image, where the glass's area lies on it.
class QNGlassCopy {
public:
    // Where the copy goes: from (fromX, fromY) of the glass image, width x height pixels, to (toX, toY) of
    // the display image.
    struct Placement {
        int fromX = 0;
        int fromY = 0;
        int toX = 0;
        int toY = 0;
        int width = 0;
        int height = 0;
    };

    // The placement of a glass whose area of theAreaWidth x theAreaHeight starts at (theAreaX, theAreaY) of
    // the display image, the glass image holding the area from its own (0, 0): the destination starts at the
    // area's origin moved onto the image (negative coordinates become 0), the copy starts as far into the
    // glass image as the area was cut off, and it is as large as the area less the cut-off part, the rest
    // of the display image from the origin and the rest of the glass image allow. False when less than one
    // pixel remains in either direction.
    static bool place(std::int64_t theAreaX, std::int64_t theAreaY, std::int64_t theAreaWidth,
                      std::int64_t theAreaHeight, const QNImage& theGlass, const QNImage& theDestination,
                      Placement& thePlacement);

    // Copies the placed pixels: grey into grey of the same sample size, colour into colour, and an 8-bit grey
    // glass into a colour display image as grey in all three channels. With a mask plane (one byte per glass
    // image pixel, theMaskStep bytes a row; grey destinations) only where the mask byte is not 0. With an
    // ellipse size above 0 (colour destinations) only the glass pixels inside the elliptic region
    // (0, 0, size, size) of the glass image. Answers the imaging primitives' status; throws QNException for
    // images it cannot combine or a region it cannot make.
    static int copy(const QNImage& theGlass, QNImage& theDestination, const Placement& thePlacement,
                    const std::uint8_t* theMask, int theMaskStep, int theEllipseSize);
};
