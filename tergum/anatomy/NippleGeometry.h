#pragma once

#include <vector>

#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The geometric nipple search: on a stretch of the skin line it looks for a bump between two base
// corners whose base is more vertical than horizontal, whose outline is longer than its base by a
// bounded factor, which bulges away from the chest wall and whose height-to-base ratio lies in a window.
// Angles are compared on a pseudo-angle scale from -2 to 2 (image coordinates, y down: a clockwise turn
// is positive). Every threshold comes from the settings.
class NippleGeometry {
public:
    // The settings the search uses, the angles already on the pseudo-angle scale.
    struct Thresholds {
        double minSmoothness = 0.0;
        double uniqueness = 0.0;
        double maxBaseSize = 0.0;
        double minBaseSize = 0.0;
        double minProtrusion = 0.0;
        double maxProtrusion = 0.0;
        double minBaseCorner = 0.0;
        double maxBaseCorner = 0.0;
        double maxBaseCorner2 = 0.0;
        double minVicinityAngle = 0.0;
        double maxVicinityAngle = 0.0;
        double angleDifference = 0.0;
        double maxCircularRatio = 0.0;
        double minCircularRatio = 0.0;

        static Thresholds FromSettings();
    };

    // The smallest and largest turn over the scales tried, with the scale of each.
    struct Corner {
        double minimum = 2.0;
        int minimumScale = 0;
        double maximum = -2.0;
        int maximumScale = 0;
    };

    // What a scored candidate gives besides its score (-1 when rejected).
    struct Candidate {
        double score = -1.0;
        double protrusion = 0.0;
        double height = 0.0;
        double ratio = 0.0;
        int tip = -1;
    };

    // s = sin(degrees x 3.14 / 180) for -90..90 degrees, 2 - s above and -2 - s below.
    static double PseudoAngle(double degrees);
    // The turn from va to vb on the pseudo-angle scale (a zero vector stays zero).
    static double Turn(double ax, double ay, double bx, double by);
    // The turns between the curve before i0 and after i1, over scale, scale / 2, ... (at most steps
    // scales, none below 4 after the first).
    static Corner MultiScaleCorner(const Contour& curve, int i0, int i1, int scale, int steps);
    // Minimum and maximum (first occurrence), mean and population standard deviation.
    static void Statistics(const std::vector<double>& values, double& minimum, double& maximum, double& mean,
                           double& deviation);
    // The score of the bump between base corners i0 and i1 (in either order) with their turns, for the
    // search's base unit and the image's height and chest-wall side.
    static Candidate ScoreNippleCandidate(const Contour& curve, int i0, int i1, double turn0, double turn1, double base,
                                          int height, int chestWallSide, const Thresholds& thresholds);

    // Runs when smoothness is at most both MinNippleSmoothness and smoothnessLimit: nipple becomes empty
    // or the tip and the two base corners of the best candidate between first and last, when it is
    // clearly better than the second best (NippleUniqueness). scratch is cleared.
    static void FindNippleByGeometry(const Image16& working, int chestWallSide, const Contour& curve, int first,
                                     int last, double smoothness, double smoothnessLimit, Contour& scratch,
                                     Contour& nipple);
};

} // namespace tergum
