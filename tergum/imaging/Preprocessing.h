#pragma once

#include <vector>

#include "tergum/model/Image16.h"

namespace tergum {

// The smoothing of the working image: an exact median, then a small Gaussian.
class Preprocessing {
public:
    static constexpr double kSigma = 0.8;

    // Replaces the image with its median (radius = larger side / 256, rounded down) and then Gaussian
    // (sigma 0.8) smoothed version, with the pictures "medianFiltered", "gaussianFiltered" and
    // "Preprocess".
    static void Preprocess(Image16& image);

    // The lower median ((N - 1) / 2-th smallest of the N = (2r + 1)^2 window samples) of every pixel
    // at least r from each border, by a running histogram per column; the border rows and columns are
    // copied unchanged. Radius 0 (or below), and an image not wider and taller than 2r, give a copy.
    static Image16 MedianFilter(const Image16& input, int radius);

    // Weights exp(-i^2 / sigma^2) for i = -half .. half, half = max(1, trunc(1.5 sigma)), divided by
    // their sum. Empty unless sigma > 0.
    static std::vector<double> GaussianKernel(double sigma);

    // Replaces output with the separable Gaussian smoothing of input: a horizontal then a vertical
    // pass over doubles, mirrored at the borders without repeating the edge sample (and held inside
    // the image where the mirror would leave it), the result truncated. A kernel half wider or
    // higher than the image gives a copy. A sigma that is not above 0 is refused (logged as "GaussianFilter:
    // Width of Gaussian must be greater than zero.") and leaves output untouched.
    static bool GaussianFilter(const Image16& input, double sigma, Image16& output);
};

} // namespace tergum
