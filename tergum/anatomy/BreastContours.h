#pragma once

#include <vector>

#include "tergum/anatomy/MaskComponents.h"
#include "tergum/model/BinaryMask.h"
#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The components of the enlarged breast mask (the working mask framed by margin pixels on every side)
// and what the detector builds from them: the main breast component (the largest of those that reach
// the chest wall), its outline, whether it has holes, its mask at the working size, and the breast's
// full contour from the top chest-wall end to the bottom one. Outlines are traced on first use and kept;
// everything is in working-image coordinates.
class BreastContours {
public:
    // reach: how far from the chest-wall edge (beyond the margin) a component still touches it.
    BreastContours(const BinaryMask& enlargedMask, int margin, int chestWallSide, int reach);

    int NumComponents() const { return components_.Count(); }
    int MainIndex() const { return mainIndex_; }
    // Whether the main component reaches the chest-wall edge only through the chest-wall gap while another
    // chosen component meets the edge itself: a detached blob larger than the breast was taken for it.
    bool MainStandsOffTheWall() const { return mainStandsOff_; }
    // The components that make up the breast: the main one and every one that touches the chest wall.
    const std::vector<int>& Chosen() const { return chosen_; }

    // The main component's outline, traced clockwise and eight-connected.
    void MainContour(Contour& out);
    // Whether the main component's holes (filled area the enlarged mask leaves empty) exceed 1 % of it.
    bool HasHoles(const BinaryMask& enlargedMask);
    // The main component's mask without the frame.
    void MainComponentMask(BinaryMask& out);
    // The arcs of the chosen components, top-most first, each from its top chest-wall point around the
    // breast to its bottom chest-wall point; components other than the main one only when they keep
    // away from the border opposite the chest wall (BorderBufferSize of the working width).
    void FullContour(const Image16& working, Contour& out);

    // The index of the point nearest the chest-wall edge and, among those, the top-most (top) or
    // bottom-most; the last of equal ones. maskHeight weighs x over y.
    static int ChestWallPoint(const Contour& contour, int chestWallSide, int maskHeight, bool top);
    // Appends the points from top up to bottom (excluded) in the direction that passes fewer points on
    // the top point's column (forward on a tie), then the bottom point.
    static void AppendArc(const Contour& contour, int top, int bottom, Contour& out);
    // Whether a contour keeps away from the border opposite the chest wall.
    static bool AwayFromFarBorder(const Contour& contour, int chestWallSide, int workingWidth);

private:
    const Contour& Outline(int i);

    MaskComponents components_;
    std::vector<int> chosen_;
    std::vector<Contour> outlines_;
    std::vector<char> traced_;
    int mainIndex_ = 0;
    bool mainStandsOff_ = false;
    int margin_ = 0;
    int chestWallSide_ = 0;
};

} // namespace tergum
