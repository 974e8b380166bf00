#pragma once

#include <cstdint>
#include <vector>

#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The two automatic thresholds of the working image: Otsu's on a reduced histogram, and the
// minimum-entropy split refined by the knee of the image's survival curve. Both reduce the histogram to
// at most about 512 bins, scaled so that its sum stays near 65536 or below.
class HistogramThresholds {
public:
    using Histogram = std::vector<std::uint32_t>;

    // One count per grey value from 0 to the image's largest value; empty for an empty image.
    static Histogram Of(const Image16& image);
    // The smallest sample; 0 for an empty image.
    static int Minimum(const Image16& image);

    // Otsu's threshold over histogram[low .. high - 1] (the count at high is left out): bins of width
    // max(1, (high - low) / 512), each divided by max(1, total / 65536); the bin b after the best split
    // gives low + width x b.
    static int Otsu(const Histogram& histogram, int low, int high);
    // The best split index on a reduced histogram (Otsu's between-class measure, summed in doubles):
    // the index after the best class boundary; 0 for an empty histogram, 1 for one of fewer than 2 bins.
    static int OtsuIndex(const std::vector<double>& bins);

    // The cross-entropy split of the table h (h[0] counts nothing): the j in 1 .. size - 1 whose
    // E(j) = mu1 log2(mu1) N(j) - mu1 Lambda(j) + mu2 log2(mu2) (N - N(j)) - mu2 (Lambda - Lambda(j)) is the
    // smallest below 4294967295 (the first on ties; a value that is not a number never wins); 0 when none.
    static int CrossEntropySplit(const std::vector<double>& h, std::size_t size);

    // The two cross-entropy thresholds t1 (of the whole reduced histogram) and t2 (of its part below
    // t1), each at least 1.
    static void CrossEntropyThresholds(const Histogram& histogram, int& t1, int& t2);

    // The corners of a survival curve drawn into the knee box (its points 8-connected): a corner finder of
    // depth 2 and length fraction 0.05 run at significance 0.2, lowered by 0.05 while it finds nothing and
    // stays above 0.05. Each significance tried is appended to tried when it is given.
    static void KneeCorners(const Contour& curve, std::vector<int>& corners, std::vector<double>* tried);
    // The minimum-entropy threshold of the working image.
    static int MinimumEntropy(const Image16& image);
};

} // namespace tergum
