#pragma once

/* The skin-line detector's plain records, shared by the detector and its callers. Every enumeration
 * is stored as a 32-bit int; booleans are single bytes (non-zero is true). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel type. */
enum { TgmUnsigned16 = 1, TgmSigned16 = 2 };
/* Chest-wall side: at column 0, or at the last column. */
enum { TgmLeft = 0, TgmRight = 1 };
/* Image type. */
enum { TgmOriginal = 0, TgmDerived = 1 };
/* Photometric interpretation: low values bright, or low values dark. */
enum { TgmMonochrome1 = 0, TgmMonochrome2 = 1 };

/* The input image: nx x ny pixels, row by row without padding between rows; the pixels are
 * borrowed, never written or freed. */
typedef struct TgmImage {
    int32_t nx;
    int32_t ny;
    int32_t pixelType;
    uint16_t* pixelData;
    const char* manufacturer; /* may be null */
    int32_t chestWallSide;
    int32_t imageType;
    int32_t photoInterpretation;
    uint8_t hasPixelPadding;
    int32_t pixelPaddingValue;
    int32_t pixelPaddingRange; /* the padding interval runs between the two, in either order */
} TgmImage;

#ifdef __cplusplus
}
#endif
