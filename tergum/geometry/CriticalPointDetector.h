#pragma once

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

private:
    struct Candidate {
        int pointIndex;
        int window;
        double strength;
    };
    // The chords of one window and direction: where each ends (-1: none) and how far its farthest point
    // lies from it. Neither depends on significance, so a caller that raises it and runs again over the
    // same curve has them scanned once; a run reads only the chords that can reach the new threshold.
    struct Chords {
        std::vector<int> ends;
        std::vector<double> lengths;
        std::vector<double> farthest;
    };
    void AnalyseChord(const Contour& curve, int s, int e, bool reversed, std::vector<double>& values) const;
    void ScanChords(const Contour& curve);
    static std::vector<Candidate> Suppress(std::vector<Candidate> candidates, int n);

    Contour chordCurve_;
    std::vector<int> chordWindows_;
    std::vector<Chords> chords_; // window by window, forwards then backwards
};

} // namespace tergum
