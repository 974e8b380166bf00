// Texts of the primitives' status codes.
#include "pixkern/Pixkern.h"

// Maps a status code to a fixed English text through one switch, with no state and no allocation.
// Each answer points to a string literal, so it stays valid for the whole program run and the
// caller must not free or change it.
extern "C" const char* ippGetStatusString(PixStatus status) {
    switch (status) {
    case PIX_OK:
        return "No error";
    case PIX_ERR_NULL_PTR:
        return "Null pointer";
    case PIX_ERR_SIZE:
        return "Width or height of zero or below, or a size too large";
    case PIX_ERR_STEP:
        return "Row step not positive or smaller than the row";
    case PIX_ERR_ALIGN:
        return "16-bit plane with an odd address or row step";
    case PIX_ERR_ROI:
        return "Region outside the image";
    case PIX_ERR_MEM_ALLOC:
        return "Not enough memory";
    case PIX_ERR_INTERPOLATION:
        return "Unsupported interpolation";
    case PIX_ERR_FACTOR:
        return "Resize factor not a finite number above zero";
    case PIX_ERR_BAD_ARG:
        return "Centre or shift not a finite number";
    case PIX_ERR_ANGLE:
        return "Rotation other than an exact quarter turn";
    case PIX_ERR_AXIS:
        return "Unknown mirror axis";
    case PIX_ERR_CHANNEL_ORDER:
        return "Channel index outside 0 to 2";
    case PIX_ERR_LUT_LEVELS:
        return "Lookup levels fewer than two or decreasing";
    case PIX_ERR_DIVISOR:
        return "Filter divisor of zero";
    case PIX_ERR_MASK:
        return "Mask or kernel size, anchor or elements not usable";
    case PIX_ERR_BORDER:
        return "Unsupported border type";
    // Counting in a range answers this status too, when its lower bound lies above its upper
    // bound.
    case PIX_ERR_THRESHOLD:
        return "Lower threshold above the upper one";
    case PIX_ERR_LABEL:
        return "Labels outside 1 to 254 or smallest above largest";
    case PIX_ERR_NORM:
        return "Unknown connectivity norm";
    }
    // Reached by a value that matches no case, so the result is never null. A new status code
    // needs its own case or it ends up here.
    return "Unknown status";
}
