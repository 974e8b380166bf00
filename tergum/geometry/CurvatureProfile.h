#pragma once

#include <vector>

#include "tergum/model/Contour.h"

namespace tergum {

// Integer curvature profiles of chain codes and their one-dimensional filters, the strongest local
// maxima of a profile, and the jaggedness of a contour. Every filter returns a profile of its input's
// length; windows are halved with integer division.
class CurvatureProfile {
public:
    using Profile = std::vector<int>;

    // The turn from each code to the next, wrapped into -3..4; the last entry is 0.
    static Profile Curvature(const std::vector<int>& codes);
    // Entry i = sum over |k| < h of (h - |k|) x profile[i + k] (outside entries count 0), h = W / 2;
    // h x profile[i] when h <= 1. No division: values grow with the window.
    static Profile Smooth(const Profile& profile, int window);
    // Non-negative entries drop to the smallest non-negative value within W / 2 on either side (an end
    // counts 0); negative entries stay.
    static Profile Erode(const Profile& profile, int window);
    // Each entry rises to the largest positive value within W / 2 on either side, the ends repeated.
    static Profile Dilate(const Profile& profile, int window);
    static Profile Open(const Profile& profile, int window);

    // Up to count points at the strongest local maxima of the profile (no greater entry within
    // window / 2 before and window / 2 - 1 after), taking the middle of a plateau and each plateau once.
    static Contour CriticalPoints(const Profile& profile, const Contour& points, int count, int window);

    // How jagged the contour is in a width x height image: the mean ratio of points walked to
    // Chebyshev distance covered over spans of a tenth of the image's mean side, between its corners and
    // gaps (about 1.0 for a straight 8-connected line, more for stairs, spikes and noise). 0 for an
    // empty contour; a contour without spans whose ends coincide gives the largest finite double.
    static double Jaggedness(int width, int height, const Contour& contour);
};

} // namespace tergum
