/*
 * Smooths an image in two stages, first by a running-histogram median and then by a separable
 * Gaussian, and hands intermediate pictures to PictureDump on the way. The median slides one
 * window down each column, updating two count tables instead of sorting again, so its cost per
 * step grows with the window's side and not its area. The Gaussian keeps doubles between its two
 * passes and goes back to 16 bits once, at the end. Each filter builds its result apart from its
 * input, and the caller's image is replaced only by the last swap.
 */
#include "tergum/imaging/Preprocessing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/PictureDump.h"

namespace tergum {

namespace {

// One counter for every 16-bit value, so a sample can index the table without a range check.
constexpr std::size_t kHistogramSize = 65536;
// The histogram's counts are also kept per block of 256 values, so that the median walks across
// empty stretches of a 16-bit range a block at a time.
constexpr int kBlockShift = 8;
constexpr int kBlockSize = 1 << kBlockShift;

// The mirrored index of a sample before the start or past the end of a line of n samples, held inside
// the line where the mirror alone would leave it (lines shorter than the kernel).
int Mirror(int index, int n) {
    // With n = 5, index -1 becomes 1 and index 5 becomes 3: the edge sample itself is not
    // repeated.
    if (index < 0)
        index = -index;
    if (index >= n)
        index = 2 * n - index - 2;
    // With n = 2, index -3 turns into 3 and then into -1, which is held at 0.
    return std::clamp(index, 0, n - 1);
}

} // namespace

void Preprocessing::Preprocess(Image16& image) {
    // A larger side of 1000 gives radius 3; below 256 the radius is 0 and the median stage only
    // copies.
    const int radius = static_cast<int>(std::floor(std::max(image.width, image.height) * 0.00390625));
    Image16 median = MedianFilter(image, radius);
    PictureDump::Image("medianFiltered", median);
    Image16 smoothed;
    // The result needs no check here, because kSigma is above 0 and so cannot be refused.
    GaussianFilter(median, kSigma, smoothed);
    PictureDump::Image("gaussianFiltered", smoothed);
    image.Swap(smoothed);
    PictureDump::Image("Preprocess", image);
}

Image16 Preprocessing::MedianFilter(const Image16& input, int r) {
    Image16 output(input); // the border, and everything when nothing is filtered
    if (r <= 0 || input.width <= 2 * r || input.height <= 2 * r)
        return output;
    // For r = 1 the window has 9 samples and half is 4. The count is odd, so half is also the
    // zero-based rank of the median.
    const int side = 2 * r + 1;
    const int count = side * side;
    const int half = count / 2;
    std::vector<std::uint32_t> histogram(kHistogramSize, 0);
    std::vector<std::uint32_t> blocks(kHistogramSize >> kBlockShift, 0);
    std::vector<std::uint16_t> window(static_cast<std::size_t>(count));

    for (int x = r; x < input.width - r; ++x) {
        // The first window of the column, counted and ranked.
        std::size_t at = 0;
        for (int y = 0; y < side; ++y) {
            for (int c = x - r; c <= x + r; ++c) {
                const std::uint16_t v = input.rows[y][c];
                window[at++] = v;
                ++histogram[v];
                ++blocks[v >> kBlockShift];
            }
        }
        // Only the sample at the median's rank is needed, so a partial sort is enough. It reorders
        // window, which is harmless because the count below does not depend on order.
        std::nth_element(window.begin(), window.begin() + (count - 1) / 2, window.end());
        int median = window[static_cast<std::size_t>((count - 1) / 2)];
        // Strictly smaller samples only: for 1 1 2 2 2 3 3 4 9 the median is 2 and below is 2.
        // From here on, below always refers to the current median and must change whenever either
        // the window or the median does.
        int below = static_cast<int>(std::count_if(window.begin(), window.end(),
                                                   [median](std::uint16_t v) { return v < median; }));
        output.rows[r][x] = static_cast<std::uint16_t>(median);

        for (int y = r + 1; y < input.height - r; ++y) {
            const std::uint16_t* leaving = input.rows[y - r - 1];
            const std::uint16_t* entering = input.rows[y + r];
            for (int c = x - r; c <= x + r; ++c) {
                const std::uint16_t out = leaving[c];
                const std::uint16_t in = entering[c];
                --histogram[out];
                --blocks[out >> kBlockShift];
                ++histogram[in];
                ++blocks[in >> kBlockShift];
                // Each comparison counts as 0 or 1, so below changes only when the two samples lie
                // on different sides of the old median.
                below += (in < median) - (out < median);
            }
            // below counts the window's samples under median; move median to the value whose count
            // takes below past half. A whole block is passed at once when the walk would pass it anyway.
            while (below > half) {
                // A block can be passed only from its edge: at median 512 the previous block holds
                // 256 to 511, and passing it leads to 256. The walk cannot go under 0, since below
                // is 0 there.
                const int previousBlock = (median >> kBlockShift) - 1;
                if ((median & (kBlockSize - 1)) == 0 && previousBlock >= 0 &&
                    below - static_cast<int>(blocks[static_cast<std::size_t>(previousBlock)]) > half) {
                    below -= static_cast<int>(blocks[static_cast<std::size_t>(previousBlock)]);
                    median -= kBlockSize;
                } else {
                    // Step first, then subtract: the samples equal to the new median are no longer
                    // under it.
                    --median;
                    below -= static_cast<int>(histogram[static_cast<std::size_t>(median)]);
                }
            }
            // The window holds more than half samples at or under its largest value, so this walk
            // stops before the end of the table.
            while (below + static_cast<int>(histogram[static_cast<std::size_t>(median)]) <= half) {
                const int block = median >> kBlockShift;
                if ((median & (kBlockSize - 1)) == 0 &&
                    below + static_cast<int>(blocks[static_cast<std::size_t>(block)]) <= half) {
                    below += static_cast<int>(blocks[static_cast<std::size_t>(block)]);
                    median += kBlockSize;
                } else {
                    // Here the count is added before the step, because the samples equal to the
                    // old median fall under the new one.
                    below += static_cast<int>(histogram[static_cast<std::size_t>(median)]);
                    ++median;
                }
            }
            output.rows[y][x] = static_cast<std::uint16_t>(median);
        }

        // Take the column's last window out again, which leaves the histogram empty for the next.
        for (int y = input.height - side; y < input.height; ++y) {
            for (int c = x - r; c <= x + r; ++c) {
                --histogram[input.rows[y][c]];
                --blocks[input.rows[y][c] >> kBlockShift];
            }
        }
    }
    return output;
}

std::vector<double> Preprocessing::GaussianKernel(double sigma) {
    if (!(sigma > 0.0) || !std::isfinite(sigma))
        return {};
    // The cap keeps the conversion to int in range. For sigma 0.8, 1.5 x 0.8 = 1.2 gives half = 1
    // and weights of about 0.148, 0.705 and 0.148.
    const int half = std::max(1, static_cast<int>(std::min(1.5 * sigma, 1e6)));
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(2 * half + 1));
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double weight = std::exp(-static_cast<double>(i) * i / (sigma * sigma));
        weights.push_back(weight);
        sum += weight;
    }
    for (double& weight : weights)
        weight /= sum;
    return weights;
}

bool Preprocessing::GaussianFilter(const Image16& input, double sigma, Image16& output) {
    // Written as a negation so that a sigma that is not a number is refused as well.
    if (!(sigma > 0.0)) {
        Diagnostics::Log(0, "GaussianFilter: Width of Gaussian must be greater than zero.");
        return false;
    }
    const double halfWidth = std::max(1.0, std::trunc(1.5 * sigma));
    // halfWidth is at least 1, so an image with a zero side leaves here and Mirror is not called
    // with n = 0. An infinite sigma also ends in this copy.
    if (halfWidth > input.width || halfWidth > input.height) {
        Image16 copy(input);
        output.Swap(copy);
        return true;
    }
    const std::vector<double> weights = GaussianKernel(sigma);
    const int half = static_cast<int>(halfWidth);
    const int length = 2 * half + 1;
    const int width = input.width;
    const int height = input.height;
    std::vector<double> across(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

    for (int y = 0; y < height; ++y) {
        const std::uint16_t* row = input.rows[y];
        double* target = across.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            // Away from the borders the kernel lies wholly inside the row, which saves the Mirror
            // call for each sample.
            if (x >= half && x + half < width) {
                for (int k = 0; k < length; ++k)
                    sum += weights[static_cast<std::size_t>(k)] * row[x - half + k];
            } else {
                for (int k = 0; k < length; ++k)
                    sum += weights[static_cast<std::size_t>(k)] * row[Mirror(x - half + k, width)];
            }
            target[x] = sum;
        }
    }

    Image16 result(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint16_t* target = result.rows[y];
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (int k = 0; k < length; ++k) {
                const int source = Mirror(y - half + k, height);
                sum += weights[static_cast<std::size_t>(k)] *
                       across[static_cast<std::size_t>(source) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)];
            }
            // The fraction is dropped: at sigma 0.8 a lone row of 100 on a background of 0 becomes
            // 70, with 14 in the rows beside it.
            target[x] = static_cast<std::uint16_t>(static_cast<long long>(sum) & 0xFFFF);
        }
    }
    // Input is no longer read at this point, so output may be the same image as input.
    output.Swap(result);
    return true;
}

} // namespace tergum
