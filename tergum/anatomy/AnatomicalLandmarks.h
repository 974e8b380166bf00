#pragma once

#include <vector>

#include "tergum/geometry/CurvatureProfile.h"
#include "tergum/model/BinaryMask.h"
#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The landmarks the detector reports, found on the breast contour in working-image coordinates: the
// main convex region of the skin with the bottom of the breast beside it, the nipple from curvature,
// the point furthest from the chest wall, the nipple snapped onto the tissue; and the chest-wall gap
// measured before the breast components are built. The normalisation of the final skin line works in
// input coordinates.
class AnatomicalLandmarks {
public:
    using Profile = CurvatureProfile::Profile;

    // How far the largest component stands off the chest-wall edge at its top and bottom rows: for a left
    // chest wall the first set column of each row (0 when it touches), for a right one the distance of
    // the last set column from the far end (1 when it touches); the larger of the two, -1 for a row
    // without a set pixel or a mask without components.
    static int ChestWallGap(const BinaryMask& mask, int chestWallSide);

    // Finds the main convex region on the opened profile O of the contour (the caller passes
    // O = Open(Smooth(K, half), half / 8), start 0 and end = length - 1) and returns its level (0 to 2):
    // how clearly concave flanks bound it on both sides. A single bend in the middle half of the contour
    // that would leave the column furthest from the chest wall outside the region is a nipple flank, not a
    // bound: the pass then finds no region (level 0, the whole contour). A poor level retries with 9/10
    // of half while that stays above a fifth of the profile (O is recomputed), keeping a better level.
    // start and end receive the region; bottom the bottom of the breast found in the flank on the bottom
    // side (none or one point); skin the whole contour. Dumps "IsolateMainConvexRegion" for every pass.
    static int IsolateMainConvexRegion(const Image16& working, const Contour& contour, const Profile& k, int half,
                                       int window, int chestWallSide, Contour& bottom, Contour& skin, Profile& o,
                                       int& start, int& end);

    // The strongest bend of the region's smoothed and opened curvature (window window), unless the
    // contour runs nearly straight through it; appended to bottom.
    static void BottomPoint(const Contour& contour, const Contour& region, int window, Contour& bottom);

    // The nipple as a run of convex curvature between two concave flanks on the opened profile o2, of a
    // size within [smallest, largest], under a steep chord, mostly convex and pointed; retried with 9/10
    // of the window (o2 recomputed from k2) down to a window of 3. nipple receives nothing or the tip and
    // the two flank points.
    static void NippleFromCurvature(const Contour& skin, const Profile& k2, int start, int end, int window,
                                    int smallest, int largest, Profile& o2, Contour& nipple);

    // The skin point furthest from the chest wall between start and end (the middle of a run of equal
    // columns); nothing when none is found.
    static void ExtremePoint(const Contour& skin, int start, int end, int chestWallSide, Contour& out);

    // Moves each nipple point toward the breast's centre of mass (or, when the tip lies more than 70
    // degrees off it, along the direction from the tip to the points' centroid) onto the first pixel of
    // the thresholded mask; a point whose walk leaves the components mask, or that has no direction,
    // stays where it is.
    static void SnapNipple(Contour& nipple, const BinaryMask& componentsMask, const BinaryMask& thresholdedMask);

    // Re-samples the skin line (input coordinates) between its top-most and bottom-most points with a
    // spacing of 40, 60 or 90 pixels (by nx) divided by mode.
    static void NormaliseSkinLine(Contour& line, int mode, int nx);
};

} // namespace tergum
