#pragma once

// What the pixel-level helpers need to know of an image's samples (QNImageUtils::getImageInfo): the
// sample type's extremes come from its width in bytes, n = 8 x bytes per pixel bits. Signed samples run
// from -2^(n-1) to 2^(n-1) - 1, unsigned ones from 0 to 2^n - 1; the range is 2^n - 1 either way.
struct QNImageInfo {
    bool isSigned;
    int bitsStored;
    int bytesPerPixel;
    int maxValue;
    int minValue;
    int range;
    int width;
    int height;
    int step; // row step in bytes
};
