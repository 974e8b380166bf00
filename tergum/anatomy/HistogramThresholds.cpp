#include "tergum/anatomy/HistogramThresholds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tergum/geometry/ContourOps.h"
#include "tergum/geometry/CriticalPointDetector.h"

namespace tergum {

namespace {

// A split must give a cross entropy below this to be taken.
constexpr double kEntropyCeiling = 4294967295.0;
// The box the survival curve is drawn into before its knee is looked for.
constexpr double kKneeWidth = 672.0;
constexpr double kKneeHeight = 531.0;

// The squared Pearson correlation of the pairs (x[i], y[i]); 0 when either side does not vary.
double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / n;
    const double my = sy / n;
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    if (!(sxx > 0.0) || !(syy > 0.0))
        return 0.0;
    return sxy / std::sqrt(sxx * syy);
}

// The counts of histogram[low .. low + span - 1] summed into bins of width values (span / width + 1
// bins, the last one partial or empty), each bin then divided by max(1, total / 65536) so that the
// reduced sum stays near 65536 or below.
std::vector<double> Reduce(const HistogramThresholds::Histogram& histogram, int low, int span, int width) {
    std::vector<std::uint64_t> reduced(static_cast<std::size_t>(span / width) + 1, 0);
    std::uint64_t total = 0;
    for (int i = 0; i < span; ++i) {
        reduced[static_cast<std::size_t>(i / width)] += histogram[static_cast<std::size_t>(low + i)];
        total += histogram[static_cast<std::size_t>(low + i)];
    }
    const std::uint64_t divisor = std::max<std::uint64_t>(1, total / 65536);
    std::vector<double> bins(reduced.size());
    for (std::size_t i = 0; i < reduced.size(); ++i)
        bins[i] = static_cast<double>(reduced[i] / divisor);
    return bins;
}

// The bin width that reduces a span of grey values to at most about 512 bins.
int BinWidth(int span) { return std::max(1, span / 512); }

} // namespace

HistogramThresholds::Histogram HistogramThresholds::Of(const Image16& image) {
    Histogram histogram;
    if (image.Empty())
        return histogram;
    int maximum = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint16_t* row = image.rows[y];
        for (int x = 0; x < image.width; ++x)
            maximum = std::max<int>(maximum, row[x]);
    }
    histogram.assign(static_cast<std::size_t>(maximum) + 1, 0);
    for (int y = 0; y < image.height; ++y) {
        const std::uint16_t* row = image.rows[y];
        for (int x = 0; x < image.width; ++x)
            ++histogram[row[x]];
    }
    return histogram;
}

int HistogramThresholds::Minimum(const Image16& image) {
    if (image.Empty())
        return 0;
    int minimum = 65535;
    for (int y = 0; y < image.height; ++y) {
        const std::uint16_t* row = image.rows[y];
        for (int x = 0; x < image.width; ++x)
            minimum = std::min<int>(minimum, row[x]);
    }
    return minimum;
}

int HistogramThresholds::OtsuIndex(const std::vector<double>& bins) {
    double total = 0.0;
    double moment = 0.0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        total += bins[i];
        moment += static_cast<double>(i) * bins[i];
    }
    if (total == 0.0)
        return 0;
    if (bins.size() < 2)
        return 1;
    // T = total x (moment of class 0) - (count of class 0) x moment; the between-class measure is
    // T^2 / (n (total - n)).
    double n = bins[0];
    double t = -(n * moment);
    double best = n > 0.0 ? t * t / (n * (total - n)) : 0.0;
    std::size_t bestIndex = 0;
    for (std::size_t i = 1; i < bins.size(); ++i) {
        if (bins[i] == 0.0)
            continue;
        n += bins[i];
        if (total - n <= 0.0)
            break;
        t -= bins[i] * (moment - total * static_cast<double>(i));
        const double d = t * t / (n * (total - n));
        if (d > best) {
            best = d;
            bestIndex = i;
        }
    }
    return static_cast<int>(bestIndex) + 1;
}

int HistogramThresholds::Otsu(const Histogram& histogram, int low, int high) {
    const int span = high - low;
    if (span < 0 || low < 0 || static_cast<std::size_t>(high) >= histogram.size())
        return low;
    const int width = BinWidth(span);
    return low + width * OtsuIndex(Reduce(histogram, low, span, width));
}

int HistogramThresholds::CrossEntropySplit(const std::vector<double>& h, std::size_t size) {
    size = std::min(size, h.size());
    if (size < 2)
        return 0;
    // Cumulative count, moment and log-moment, so that every split costs a constant.
    std::vector<double> count(size, 0.0);
    std::vector<double> moment(size, 0.0);
    std::vector<double> logMoment(size, 0.0);
    double c = 0.0;
    double m = 0.0;
    double l = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        c += h[i];
        m += static_cast<double>(i) * h[i];
        if (h[i] != 0.0)
            l += h[i] * std::log2(static_cast<double>(i));
        count[i] = c;
        moment[i] = m;
        logMoment[i] = l;
    }
    const double countTotal = c;
    const double momentTotal = m;
    const double logTotal = l;
    double best = kEntropyCeiling;
    int split = 0;
    for (std::size_t j = 1; j < size; ++j) {
        const double mu1 = count[j] != 0.0 ? moment[j] / count[j] : 0.0;
        const double mu2 = count[j] != countTotal ? (momentTotal - moment[j]) / (countTotal - count[j]) : 0.0;
        const double e = mu1 * std::log2(mu1) * count[j] - mu1 * logMoment[j] +
                         mu2 * std::log2(mu2) * (countTotal - count[j]) - mu2 * (logTotal - logMoment[j]);
        if (e < best) { // a value that is not a number compares false
            best = e;
            split = static_cast<int>(j);
        }
    }
    return split;
}

void HistogramThresholds::CrossEntropyThresholds(const Histogram& histogram, int& t1, int& t2) {
    t1 = 1;
    t2 = 1;
    if (histogram.empty())
        return;
    const int top = static_cast<int>(histogram.size()) - 1;
    const int width = BinWidth(top);
    // The split's table counts nothing at index 0: the reduced bins start at 1.
    const std::vector<double> reduced = Reduce(histogram, 0, top, width);
    std::vector<double> h(reduced.size() + 1, 0.0);
    std::copy(reduced.begin(), reduced.end(), h.begin() + 1);
    const std::size_t size = h.size();
    const int j1 = CrossEntropySplit(h, size);
    if (j1 == 1) {
        t1 = width;
        t2 = 0;
    } else {
        t1 = width * (j1 - 1);
        const int j2 = CrossEntropySplit(h, static_cast<std::size_t>(std::max(j1, 0)));
        t2 = width * (j2 - 1);
    }
    t1 = std::max(t1, 1);
    t2 = std::max(t2, 1);
}

void HistogramThresholds::KneeCorners(const Contour& curve, std::vector<int>& corners, std::vector<double>* tried) {
    CriticalPointDetector detector;
    detector.depth = 2;
    detector.lengthFraction = 0.05;
    detector.significance = 0.2;
    detector.keepAll = false;
    corners.clear();
    for (;;) {
        if (tried != nullptr)
            tried->push_back(detector.significance);
        detector.FindCriticalPoints(curve, corners);
        if (!corners.empty() || !(detector.significance > 0.05))
            return;
        // Lowered in steps of 0.05 computed in doubles: 0.15, 0.1, then just above 0.05 and just above 0.
        detector.significance -= 0.05;
        corners.clear();
    }
}

int HistogramThresholds::MinimumEntropy(const Image16& image) {
    const Histogram histogram = Of(image);
    if (histogram.empty())
        return 1;
    // The smallest sample is the first grey value the histogram counts.
    const auto counted = [](std::uint32_t count) { return count != 0; };
    const int m = static_cast<int>(std::find_if(histogram.begin(), histogram.end(), counted) - histogram.begin());
    int t1;
    int t2;
    CrossEntropyThresholds(histogram, t1, t2);

    // The survival curve: how many pixels remain above each grey value from the minimum up to t1.
    const std::uint64_t total = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    const int d = m + 1;
    const bool manyZeros = static_cast<double>(histogram[0]) / static_cast<double>(total) > 0.25;
    const long long points = static_cast<long long>(t1) - m + (manyZeros ? 1 : 0);
    std::vector<std::uint64_t> remaining;
    std::vector<long long> grey;
    std::vector<long long> tenths;
    long long largestDrop = 0;
    auto store = [&](std::uint64_t count, long long value) {
        remaining.push_back(count);
        grey.push_back(value);
        tenths.push_back(static_cast<long long>(count / 10));
        if (tenths.size() >= 2)
            largestDrop = std::max(largestDrop, tenths[tenths.size() - 2] - tenths.back());
    };
    // Nothing is stored when the curve would have no entries (t1 at or below the minimum).
    if (points > 0) {
        remaining.reserve(static_cast<std::size_t>(points));
        if (manyZeros)
            store(total, d);
        std::uint64_t left = total;
        for (long long k = 0; t1 >= d && k < static_cast<long long>(t1) - m; ++k) {
            const std::size_t value = static_cast<std::size_t>(m + k);
            if (value < histogram.size())
                left -= histogram[value];
            store(left, m + k + 2);
        }
    }
    const std::size_t p = remaining.size();

    double rho = 0.0;
    double lambda = 0.0;
    if (p >= 2 && largestDrop > 0) {
        std::vector<double> x(p);
        std::vector<double> logX(p);
        std::vector<double> y(p);
        for (std::size_t i = 0; i < p; ++i) {
            x[i] = static_cast<double>(d + static_cast<long long>(i));
            logX[i] = std::log2(x[i]);
            y[i] = static_cast<double>(tenths[i]);
        }
        const double r = Correlation(x, y);
        rho = r * r;
        const double rl = Correlation(logX, y);
        lambda = rl * rl * rl * rl;
    }

    int result = 1;
    if (rho > 0.9)
        result = m + 5;
    if (rho > 0.0 && (rho < 0.5 || (lambda > 0.6 && rho < 0.9))) {
        // The knee of the survival curve, drawn into a fixed box, decides where tissue starts.
        result = t1;
        const std::uint64_t low = remaining[p - 1];
        const std::uint64_t high = remaining[0];
        const std::uint64_t divisor = manyZeros ? static_cast<std::uint64_t>(tenths[1]) : static_cast<std::uint64_t>(tenths[0]);
        // A curve that does not fall, or tenths of 0, leave nothing to compare: t1 stands.
        if (high != low && divisor != 0) {
            Contour curve;
            curve.reserve(p);
            for (std::size_t i = 0; i < p; ++i) {
                curve.push_back({std::trunc(static_cast<double>(remaining[i] - low) * kKneeWidth /
                                            static_cast<double>(high - low)),
                                 std::trunc(static_cast<double>(grey[i] - d) * kKneeHeight / static_cast<double>(p))});
            }
            Contour dense;
            ContourOps::Densify(curve, dense);
            std::vector<int> corners;
            KneeCorners(dense, corners, nullptr);
            if (!corners.empty()) {
                const PointD& knee = dense[static_cast<std::size_t>(corners.back())];
                const long long xc = static_cast<long long>(knee.x);
                const long long yc = static_cast<long long>(knee.y);
                const long long g0 = d + yc * static_cast<long long>(p) / 531;
                const long long f = static_cast<long long>((low + (high - low) * static_cast<std::uint64_t>(std::max(xc, 0LL)) / 672) / 10) -
                                    tenths[p - 1];
                // F is unsigned: a negative difference reads as a very large one.
                const bool small = f >= 0 && static_cast<std::uint64_t>(f) * 100 / divisor < 3;
                result = static_cast<int>(small ? g0 + static_cast<long long>(0.3 * static_cast<double>(t1 - g0)) : g0);
            }
        }
    } else if (rho > 0.5 && rho < 0.9) {
        result = t1;
        // The share of the pixels at or above m + 5 that lie below t1.
        std::uint64_t aboveFive = 0;
        std::uint64_t belowT1 = 0;
        for (std::size_t v = static_cast<std::size_t>(std::max(m + 5, 0)); v < histogram.size(); ++v) {
            aboveFive += histogram[v];
            if (static_cast<long long>(v) < t1)
                belowT1 += histogram[v];
        }
        if (aboveFive > 0 && static_cast<double>(belowT1) / static_cast<double>(aboveFive) < 0.7)
            result = m + 5;
    }
    if (t1 == 1 && t2 == 1)
        result = m + 5;
    return result;
}

} // namespace tergum
