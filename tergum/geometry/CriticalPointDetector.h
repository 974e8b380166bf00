#pragma once

#include <cstddef>
#include <vector>

#include "tergum/model/Contour.h"

namespace tergum {

// A multi-scale corner finder over an open curve. For each window size (lengthFraction of the curve's
// bounding-box diagonal, at least 3, doubled depth - 1 times), every chord from a point to the next
// point at least a window away is scanned: when the points between bulge from the chord in a single
// bump whose peak deviates by at least significance x chord length, the peak point collects its signed
// deviation. Local extrema of the collected values become candidates (maxima and minima apart) with
// strength |value| / window^2; unless keepAll is set, a candidate survives only when no stronger one
// lies within half its window. The first and last points are never critical.
class CriticalPointDetector {
public:
    int depth = 2;
    double lengthFraction = 0.05;
    double significance = 0.2;
    bool keepAll = false;
    std::vector<int> windows; // the window sizes of the last run

    // Appends the critical point indices not yet in indices, then sorts the whole list ascending.
    void FindCriticalPoints(const Contour& curve, std::vector<int>& indices);

    // floor(diagonal + 0.5) of the bounding box of the truncated coordinates; 0 for an empty curve.
    static int BoundingDiagonal(const Contour& curve);
    // The first j > i whose truncated coordinates lie at least radius from point i's; -1 when none.
    static int NextBeyondRadius(const Contour& curve, int radius, int i);

    // The single-bump rule over the signed deviations of a chord's inner points, in order: the points at
    // or above threshold in magnitude must start at the first of them and rise, possibly with plateaus,
    // to the largest magnitude before any point falls below threshold again (a fall after the largest is
    // allowed; points that are not numbers are passed over). Returns whether they do, with that largest
    // magnitude in peak.
    static bool SingleBump(const std::vector<double>& deviation, double threshold, double& peak);
    // The thresholds t, low < t <= high, at which the single-bump rule holds.
    struct BumpRange {
        double low;
        double high;
    };
    // The ranges of thresholds at which SingleBump holds for these deviations, highest first and at most
    // limit of them. Returns the threshold at or below which the list is incomplete: -infinity when it is
    // complete, +infinity when a deviation is not a number (the list is then empty).
    static double BumpRanges(const std::vector<double>& deviation, std::size_t limit, std::vector<BumpRange>& ranges);

private:
    struct Candidate {
        int pointIndex;
        int window;
        double strength;
    };
    // What a run needs of one chord beyond its farthest distance: the point at that distance with its
    // signed deviation, and the thresholds at which its points form a single bump (ranges[rangeAt] on,
    // rangeCount of them, complete above exactAbove). A chord whose farthest distance is shared by several
    // points, or that holds a distance that is not a number, is analysed in full at every threshold.
    struct ChordShape {
        bool known = false;
        int peak = -1;
        double peakDeviation = 0.0;
        double exactAbove = 0.0;
        std::size_t rangeAt = 0;
        std::size_t rangeCount = 0;
    };
    // The chords of one window and direction: where each ends (-1: none), its length and how far its
    // farthest point lies from it, and its shape once a run has needed it. None of it depends on
    // significance, so a caller that raises it and runs again over the same curve has the chords scanned
    // once, and a run reads at most a few ranges for a chord it has met before.
    struct Chords {
        std::vector<int> ends;
        std::vector<double> lengths;
        std::vector<double> farthest;
        std::vector<ChordShape> shapes;
        std::vector<BumpRange> ranges;
    };
    // The signed deviations of the points strictly between s and e from the chord s-e, walking the curve
    // backwards when reversed; returns the chord's length.
    static double ChordDeviations(const Contour& curve, int s, int e, bool reversed, std::vector<double>& deviation);
    // The single-bump rule applied to the chord s-e at the current significance, its peak points
    // collecting their deviations in values; deviation is scratch.
    void AnalyseChord(const Contour& curve, int s, int e, bool reversed, std::vector<double>& values,
                      std::vector<double>& deviation) const;
    static void ShapeChord(const Contour& curve, int s, int e, bool reversed, Chords& chords,
                           std::vector<double>& deviation, std::vector<double>& prefix);
    void ScanChords(const Contour& curve);
    static double BumpRanges(const double* deviation, std::size_t count, std::size_t limit, std::vector<BumpRange>& ranges,
                             std::vector<double>& prefix);
    static std::vector<Candidate> Suppress(std::vector<Candidate> candidates, int n);

    Contour chordCurve_;
    std::vector<int> chordWindows_;
    std::vector<Chords> chords_; // window by window, forwards then backwards
};

} // namespace tergum
