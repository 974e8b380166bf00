/*
 * Splits a mask that carries a margin on every side into components, chooses a main one and those
 * near the chest wall, and turns their outlines into one breast contour. The constructor makes the
 * choice once, and the other members work from the stored indices. Outlines are traced on first
 * request and kept with the margin taken off, so they share the frame of the cropped main mask.
 * FullContour then joins the chest-wall-to-chest-wall arcs of the chosen components from top to
 * bottom.
 */
#include "tergum/anatomy/BreastContours.h"

#include <cmath>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/PictureDump.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/interface/Tergum.h"
#include "tergum/settings/Settings.h"

namespace tergum {

BreastContours::BreastContours(const BinaryMask& enlargedMask, int margin, int chestWallSide, int reach)
    : components_(enlargedMask), margin_(margin), chestWallSide_(chestWallSide) {
    const int count = components_.Count();
    const long long width = enlargedMask.Width();
    // Measures from the chest-wall edge of the enlarged mask. With width 1000 and limit 20, a left
    // component must start at column 20 or before, and a right one must have x + width of at least
    // 980. For another side value nothing qualifies.
    auto within = [&](int i, long long limit) {
        const Rect& rect = components_.Rectangle(i);
        if (chestWallSide == TgmLeft)
            return rect.x <= limit;
        if (chestWallSide == TgmRight)
            return static_cast<long long>(rect.x) + rect.width >= width - limit;
        return false;
    };
    auto touches = [&](int i) { return within(i, static_cast<long long>(margin) + reach); };
    int largest = -1;
    for (int i = 0; i < count; ++i) {
        if (touches(i) && (largest < 0 || components_.Area(i) > components_.Area(largest)))
            largest = i;
    }
    // Index 0 is also stored when there are no components, so each user of mainIndex_ tests
    // Count() first.
    mainIndex_ = largest < 0 ? 0 : largest;
    for (int i = 0; i < count; ++i) {
        if (i == mainIndex_ || touches(i))
            chosen_.push_back(i);
    }
    // True only when the main component qualified through the extra reach while another chosen one
    // lies within the margin alone.
    if (count > 0 && !within(mainIndex_, margin)) {
        for (int i : chosen_)
            mainStandsOff_ = mainStandsOff_ || (i != mainIndex_ && within(i, margin));
    }
    outlines_.resize(static_cast<std::size_t>(count));
    traced_.assign(static_cast<std::size_t>(count), 0);
}

const Contour& BreastContours::Outline(int i) {
    Contour& outline = outlines_[static_cast<std::size_t>(i)];
    // A separate flag marks the work as done, so an outline that came out empty is not traced
    // again and the margin is subtracted just once.
    if (!traced_[static_cast<std::size_t>(i)]) {
        traced_[static_cast<std::size_t>(i)] = 1;
        ContourOps::TraceContour(components_.Mask(i), true, true, outline);
        // Only the main component's mask is asked for again; the others' go, however many there are.
        if (i != mainIndex_)
            components_.Forget(i);
        for (PointD& p : outline) {
            p.x -= margin_;
            p.y -= margin_;
        }
    }
    return outline;
}

void BreastContours::MainContour(Contour& out) {
    out.clear();
    if (components_.Count() > 0)
        out = Outline(mainIndex_);
}

// Holes are pixels enclosed by the main component that are also clear in the enlarged mask, so
// islands of other components inside it do not count. The mask passed must have the frame of the
// constructor's, because one rectangle cuts both. For a component of 50000 pixels the answer is
// true from 501 hole pixels.
bool BreastContours::HasHoles(const BinaryMask& enlargedMask) {
    if (components_.Count() == 0)
        return false;
    const Rect& rect = components_.Rectangle(mainIndex_);
    BinaryMask component;
    components_.Mask(mainIndex_).CopyRegion(rect, 1, component);
    PictureDump::Mask("maskComponentCrop", component);
    BinaryMask enlarged;
    enlargedMask.CopyRegion(rect, 1, enlarged);
    BinaryMask filled;
    component.FillHoles(filled);
    BinaryMask covered(filled);
    covered.AndWith(enlarged);
    BinaryMask holes(filled);
    holes.AndNot(covered);
    PictureDump::TwoMasks("maskComponentWithHoles", component, holes);
    const int pixels = component.CountSet();
    return static_cast<double>(holes.CountSet()) / static_cast<double>(pixels > 0 ? pixels : 1) > 0.01;
}

void BreastContours::MainComponentMask(BinaryMask& out) {
    if (components_.Count() == 0) {
        out = BinaryMask();
        return;
    }
    const BinaryMask& mask = components_.Mask(mainIndex_);
    mask.Crop(Rect(margin_, margin_, mask.Width() - 2 * margin_, mask.Height() - 2 * margin_), out);
}

// Finds the point nearest the chest wall, and among equals the top-most or bottom-most. The column
// weighs maskHeight + 1, more than rows of the mask can differ, so it decides first: with height
// 100, left and top, (3, 90) gives 393 and beats (4, 0) with 404. Equal keys keep the later point;
// an empty contour gives -1.
int BreastContours::ChestWallPoint(const Contour& contour, int chestWallSide, int maskHeight, bool top) {
    const double a = chestWallSide == TgmRight ? -1.0 : 1.0;
    const double s = top ? 1.0 : -1.0;
    const double weight = a * (static_cast<double>(maskHeight) + 1.0);
    int best = -1;
    long long bestKey = 0;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const long long key = static_cast<long long>(std::trunc(s * contour[i].y)) +
                              static_cast<long long>(std::trunc(weight * contour[i].x));
        if (best < 0 || key <= bestKey) {
            best = static_cast<int>(i);
            bestKey = key;
        }
    }
    return best;
}

void BreastContours::AppendArc(const Contour& contour, int top, int bottom, Contour& out) {
    const int n = static_cast<int>(contour.size());
    if (n == 0 || top < 0 || bottom < 0 || top >= n || bottom >= n)
        return;
    // Of the two ways round the closed contour, the one with fewer points on the top point's
    // column is taken, which leaves out the run along the chest wall. A tie goes forward.
    const double column = std::trunc(contour[static_cast<std::size_t>(top)].x);
    auto onColumn = [&](int i) { return std::trunc(contour[static_cast<std::size_t>(i)].x) == column; };
    int forward = 0;
    for (int i = top; i != bottom; i = (i + 1) % n)
        forward += onColumn(i);
    int backward = 0;
    for (int i = top; i != bottom; i = (i - 1 + n) % n)
        backward += onColumn(i);
    // Adding n - 1 modulo n steps back by one without a negative index: with n = 8, index 2 goes
    // to 1 and index 0 to 7.
    const int step = forward <= backward ? 1 : n - 1;
    for (int i = top; i != bottom; i = (i + step) % n)
        out.push_back(contour[static_cast<std::size_t>(i)]);
    out.push_back(contour[static_cast<std::size_t>(bottom)]);
}

bool BreastContours::AwayFromFarBorder(const Contour& contour, int chestWallSide, int workingWidth) {
    if (contour.empty())
        return false;
    double minX = std::trunc(contour[0].x);
    double maxX = minX;
    for (const PointD& p : contour) {
        minX = std::min(minX, std::trunc(p.x));
        maxX = std::max(maxX, std::trunc(p.x));
    }
    // The buffer is a fraction of the working width: 0.05 of 1000 gives 50, so a left component
    // may reach column 949 at most and a right one must start at 51 or later.
    const double buffer = std::trunc(Settings::Get(DoubleSetting::BorderBufferSize) * workingWidth);
    if (chestWallSide == TgmRight)
        return buffer < minX;
    return maxX < workingWidth - buffer;
}

void BreastContours::FullContour(const Image16& working, Contour& out) {
    // These are copies, because each is emptied once handled while the stored outlines must
    // survive.
    std::vector<Contour> pending;
    pending.reserve(chosen_.size());
    for (int i : chosen_)
        pending.push_back(Outline(i));
    out.clear();
    if (components_.Count() == 0)
        return;
    const Contour& main = Outline(mainIndex_);
    PictureDump::ImageWithContour("localBreastContour", working, main);
    const int maskHeight = components_.Source().Height();
    // Each round takes the remaining outline whose top chest-wall point is highest, so the arcs
    // follow one another down the chest wall.
    for (std::size_t round = 0; round < pending.size(); ++round) {
        int pick = -1;
        int pickTop = -1;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            if (pending[k].empty())
                continue;
            const int top = ChestWallPoint(pending[k], chestWallSide_, maskHeight, true);
            if (pick < 0 || pending[k][static_cast<std::size_t>(top)].y <
                                pending[static_cast<std::size_t>(pick)][static_cast<std::size_t>(pickTop)].y) {
                pick = static_cast<int>(k);
                pickTop = top;
            }
        }
        if (pick < 0)
            break;
        Contour& picked = pending[static_cast<std::size_t>(pick)];
        // The main outline is added even when it reaches the far border; other components that do
        // so are dropped.
        if (picked == main || AwayFromFarBorder(picked, chestWallSide_, working.width)) {
            const int bottom = ChestWallPoint(picked, chestWallSide_, maskHeight, false);
            AppendArc(picked, pickTop, bottom, out);
            PictureDump::ImageWithContour("AddedContour", working, picked);
            PictureDump::ImageWithContour("GeneratingFullContour", working, out);
        }
        // Emptied whether added or dropped; otherwise the next round would pick the same outline
        // again.
        picked.clear();
    }
}

} // namespace tergum
