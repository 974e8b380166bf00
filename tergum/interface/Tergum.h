#pragma once

/* The skin-line detector's plain interface, shared by the detector and its callers: three functions and
 * their records. Every enumeration is stored as a 32-bit int; booleans are single bytes (non-zero is
 * true). The records are laid out by the compiler's default rules, field by field in the order given. */

#include <stdint.h>

#if defined(__GNUC__)
#define TGM_API __attribute__((visibility("default")))
#else
#define TGM_API
#endif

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
/* Anatomical point type. */
enum { TgmNipple = 0, TgmBottom = 1, TgmExtremePoint = 2, TgmNippleBottom = 3, TgmNippleTop = 4 };

/* Statuses of TgmDetect and TgmA; no other value is returned. With 4, 5 and 6 the result is filled
 * and must be released like a 0 result. */
enum {
    TGM_OK = 0,              /* skin line found and judged sound */
    TGM_ERROR = 1,           /* the detection failed; the result is untouched or empty */
    TGM_PARAM_ERROR = 3,     /* an input record failed validation or the result pointer is null */
    TGM_WARN_UNRELIABLE = 4, /* a fallback frame result, a self-intersecting line or a poor quality measure */
    TGM_WARN_SHAPE = 5,      /* holes, straight artefact edges or large empty areas */
    TGM_WARN_BORDER = 6      /* an artefact edge on the border opposite the chest wall, or a clipped bottom */
};

/* The input image: nx x ny pixels, row by row without padding between rows; the pixels are
 * borrowed, never written or freed, and the block must hold all nx x ny of them. */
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

/* The options of one detection. */
typedef struct TgmAlgorithm {
    uint8_t detectNipple;
    uint8_t detectBottom; /* logged only: the bottom of the breast is always searched */
    double dilation;      /* 0 to 1: outward shift of the line as a fraction of the working image's diagonal */
    double quality;       /* exactly 1.0 re-samples the line between its top-most and bottom-most points */
    uint8_t retry;        /* allow re-runs with other threshold types */
} TgmAlgorithm;

/* One landmark; x and y (input-image column and row) mean something only when isDetected is set. */
typedef struct AnatomicalPoint {
    uint8_t isDetected;
    int32_t type;
    int16_t x;
    int16_t y;
} AnatomicalPoint;

/* A skin-line point in input-image coordinates. */
typedef struct TgmPoint {
    int16_t x;
    int16_t y;
} TgmPoint;

/* The bounding box of the skin line. */
typedef struct TgmArea {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
} TgmArea;

/* The output. Its two arrays belong to the detector and go back through TgmFreeResult. A record passed
 * to TgmDetect or TgmA must be zero-filled or already released. */
typedef struct TgmResult {
    AnatomicalPoint* anatomicalPoints; /* Nipple, NippleTop, NippleBottom, Bottom, ExtremePoint (the two
                                          nipple base labels swap for a right chest wall) */
    int32_t numAnatomicalPoints;       /* 5 */
    TgmPoint* skinLinePoints;          /* from the top chest-wall end to the bottom one */
    int32_t numSkinLinePoints;
    TgmArea area;
} TgmResult;

/* Validates the records, detects and fills the result; returns a status above. */
TGM_API int TgmDetect(TgmImage* image, TgmAlgorithm* algorithm, TgmResult* result);
/* The same; *seconds is set to 0.0 at entry and to the detection's run time after one that ran. A null
 * seconds runs the detection and reports no time. */
TGM_API int TgmA(TgmImage* image, TgmAlgorithm* algorithm, TgmResult* result, double* seconds);
/* Releases the result's arrays and clears its counts and box; a null result and a released one are
 * accepted. Returns 0. */
TGM_API int TgmFreeResult(TgmResult* result);

#ifdef __cplusplus
}
#endif
