/*
 * Carries one image through the whole detection, first to a pruned breast mask in Threshold, then
 * from that mask to a judged skin line in Analyse. Nearly all the work is done in the pixels of
 * the reduced working image; only near the end are the points scaled to the input, normalised,
 * resampled and stored. An early exit either returns an error with no result stored or goes
 * through Fallback, which stores a frame around the image. The shared RunState tells the caller
 * the reason, the measure and the threshold type used, on which its retries depend.
 */
#include "tergum/engine/DetectionPipeline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "tergum/anatomy/AnatomicalLandmarks.h"
#include "tergum/anatomy/BreastContours.h"
#include "tergum/anatomy/ComponentPruning.h"
#include "tergum/anatomy/ConsistencyChecker.h"
#include "tergum/anatomy/NippleGeometry.h"
#include "tergum/anatomy/ShutterRemoval.h"
#include "tergum/anatomy/ThresholdSelection.h"
#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/PictureDump.h"
#include "tergum/diagnostics/RecordLog.h"
#include "tergum/engine/ResultRecord.h"
#include "tergum/geometry/ContourOps.h"
#include "tergum/geometry/CurvatureProfile.h"
#include "tergum/imaging/DownSampling.h"
#include "tergum/imaging/Preprocessing.h"
#include "tergum/settings/Settings.h"

namespace tergum {

namespace {

// The population standard deviation of the samples, summed in doubles.
double StandardDeviation(const Image16& image) {
    // Integer sums stay exact in a double up to 2^53, so within that range a flat image gives
    // exactly 0, the value Threshold tests for.
    double sum = 0.0;
    double squares = 0.0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint16_t* row = image.rows[y];
        for (int x = 0; x < image.width; ++x) {
            const double v = row[x];
            sum += v;
            squares += v * v;
        }
    }
    const double n = static_cast<double>(image.width) * static_cast<double>(image.height);
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
}

void Scale(Contour& points, double sx, double sy) {
    for (PointD& p : points) {
        p.x *= sx;
        p.y *= sy;
    }
}

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

} // namespace

DetectionPipeline::DetectionPipeline(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result,
                                     RunState& state)
    : image_(image), algorithm_(algorithm), result_(result), state_(state) {}

// Stores the frame result and the reason but does not end the run: the caller has to return the
// status it gets.
int DetectionPipeline::Fallback(int reason) {
    ResultRecord::Fallback(image_, result_);
    state_.reason = reason;
    return TGM_WARN_UNRELIABLE;
}

int DetectionPipeline::Run() {
    // The worst possible measure, so that a run ending before the contour is measured cannot pass
    // for a smoother line when the engine compares two runs.
    state_.measure = DBL_MAX;
    Diagnostics::OpenPictureFolder("TgmDetect_");
    RecordLog::Image(image_);
    RecordLog::Algorithm(algorithm_);
    const int status = Threshold();
    return status != 0 ? status : Analyse();
}

int DetectionPipeline::Threshold() {
    // An image narrower or lower than 2 pixels has no 2 x 2 neighbourhood to sample.
    if (image_.nx < 2 || image_.ny < 2) {
        Diagnostics::Log(0, "The image of %d x %d pixels is too small to analyse, return TGM_ERROR", image_.nx,
                         image_.ny);
        return TGM_ERROR;
    }
    const int imageSize = Settings::Get(IntegerSetting::ImageSize);
    // The division truncates, so the working image can stay larger than ImageSize: with a setting
    // of 500, a longer side of 1700 gives a factor of 3, and one of 999 gives 1, which means no
    // reduction.
    const int reduction = std::max(image_.nx, image_.ny) / imageSize;
    const double scale = reduction > 1 ? reduction : 1.0;
    DownSampling::DownSampleByPixelType(image_, scale, working_);
    Diagnostics::Log(0, "DownSampleImage: scale factor %f ", scale);
    PictureDump::Image("InputDownsampled", working_);
    // A working image of one row or column has no scale back to the input.
    if (working_.width < 2 || working_.height < 2) {
        Diagnostics::Log(0, "The working image of %d x %d pixels is too small to analyse, return TGM_ERROR",
                         working_.width, working_.height);
        return TGM_ERROR;
    }
    // A flat image offers nothing to separate by a threshold.
    if (StandardDeviation(working_) == 0.0)
        return TGM_ERROR;

    Preprocessing::Preprocess(working_);
    ShutterRemoval::RemoveShutter(image_, working_);
    int threshold = 1;
    // The type used is kept in the state so that the engine can leave it out of its retries.
    state_.typeUsed = ThresholdSelection::SetThresholdBehaviour(image_, working_, threshold, state_.forcedType);
    mask_ = BinaryMask(working_, threshold);
    PictureDump::Mask("MaskThreshold", mask_);
    if (mask_.CountSet() == 0)
        return Fallback(4);

    BinaryMask pruned;
    int remaining = 0;
    const bool wasPruned = ComponentPruning::PruneComponents(mask_, image_.chestWallSide, pruned, remaining);
    Diagnostics::Log(0, "Was the mask Pruned ? %s ", TrueFalse(wasPruned));
    PictureDump::Mask("MaskAfterPruning", mask_);
    // Pruning can reject each component of a mask that was not empty, which counts as having no
    // mask at all.
    if (remaining == 0)
        return Fallback(4);
    if (ConsistencyChecker::BoxFill(mask_))
        return Fallback(2);
    return 0;
}

int DetectionPipeline::Analyse() {
    const int w = working_.width;
    const int h = working_.height;
    const int side = image_.chestWallSide;

    // The enlarged mask: framed, and dilated so that pieces of the breast a pixel apart join.
    int gap = std::max(AnatomicalLandmarks::ChestWallGap(mask_, side), 0);
    const int dilation = Settings::Get(IntegerSetting::ConnectedComponentsDilationFactor) + 2;
    const int pad = Settings::Get(IntegerSetting::GeneralPaddingSize);
    // The frame is wider than the dilation, so the mask can grow on each side without reaching the
    // edge of the enlarged mask. With a pad of 2 and a dilation of 5 the margin is 14.
    const int margin = 2 * (pad + dilation);
    BinaryMask enlarged;
    mask_.CopyRegion(mask_.Bounds(), margin, enlarged);
    if (dilation > 0) {
        // The dilated mask comes closer to the chest wall by the same number of pixels. A gap of 3
        // with a dilation of 5 gives -2, which is raised to 0 below.
        gap -= dilation;
        enlarged.DilateSquareInterior(dilation);
        enlarged.ClearBorder(margin);
        PictureDump::Mask("EnlargedMaskDilated", enlarged);
    }
    gap = std::max(gap, 0);

    BreastContours contours(enlarged, margin, side, gap);
    // Leaving here stores no result, unlike the exits through Fallback.
    if (contours.NumComponents() <= 0) {
        Diagnostics::Log(0, "imageComponents.NumComponents()<=0 return TGM_ERROR");
        return TGM_ERROR;
    }
    Contour contour;
    contours.MainContour(contour);
    PictureDump::ImageWithContour("ContourMaxComponent", working_, contour);
    if (contour.empty()) {
        Diagnostics::Log(0, "skin.size()==0 return TGM_ERROR");
        return TGM_ERROR;
    }
    // Holes and a component off the wall do not stop the run; they are remembered and turn into
    // TGM_WARN_SHAPE when the line is judged.
    const bool holes = contours.HasHoles(enlarged);
    Diagnostics::Log(0, "BreastContours has Holes ? %s ", TrueFalse(holes));
    const bool standsOff = contours.MainStandsOffTheWall();
    if (standsOff)
        Diagnostics::Log(0, "The largest component stands off the chest wall beside one that meets it");

    // Clipping removes the points near the image border and may leave none, which is why each of
    // the next steps checks for an empty contour first.
    ContourOps::ClipToBox(contour, pad, pad, w - pad, h - pad);
    if (!contour.empty()) {
        ContourOps::ReorderAtGap(contour);
        PictureDump::ImageWithContour("ReorderedSkin", working_, contour);
    }
    if (!contour.empty()) {
        // A chain code can only describe steps between neighbouring pixels, so the gaps have to be
        // closed before the codes are taken below.
        ContourOps::EightConnect(contour);
        PictureDump::ImageWithContour("8ConnectedSkin", working_, contour);
    }
    // Measured on the working contour, before any shift or normalisation. Both the final verdict
    // and the engine's choice between two runs use this value.
    state_.measure = CurvatureProfile::Jaggedness(w, h, contour);

    std::vector<int> codes;
    ContourOps::ChainCode(contour, codes);
    // A contour can have points and still no codes, because a code needs a step from one point to
    // the next.
    if (contour.empty() || codes.empty()) {
        const int status = Fallback(5);
        PictureDump::ImageWithRectangle("SkinLineBoundary", working_, 0, 0, w - 1, h - 1);
        Diagnostics::Log(0, "We don't have a skin to process, return %d", TGM_WARN_UNRELIABLE);
        return status;
    }

    // The curvature of the contour, and the bottom of the breast beside its main convex region.
    const int half = w / 2;
    const CurvatureProfile::Profile k = CurvatureProfile::Curvature(codes);
    const int n = static_cast<int>(codes.size());
    PictureDump::ImageWithCurvature("OriginalCurvature", working_, contour, k, 0, n);
    const CurvatureProfile::Profile smoothed = CurvatureProfile::Smooth(k, half);
    PictureDump::ImageWithCurvature("NormalizedCurvature", working_, contour, smoothed, 0, n);
    CurvatureProfile::Profile opened = CurvatureProfile::Open(smoothed, half / 8);
    PictureDump::ImageWithCurvature("OpenCurvature", working_, contour, opened, 0, n);

    // Starts as the whole contour. After the isolation step the two values are used as indices
    // into skin, bounding the main convex region.
    int start = 0;
    int end = n - 1;
    // The window grows with the image width until the configured maximum caps it.
    const int window = std::min(w / Settings::Get(IntegerSetting::CurveFilterLenFactor),
                                Settings::Get(IntegerSetting::CurveFilterMaxLen));
    Contour bottom;
    Contour skin;
    AnatomicalLandmarks::IsolateMainConvexRegion(working_, contour, k, half, window, side, bottom, skin, opened, start,
                                                 end);
    PictureDump::ImageWithPoints("bottomBreastPoints", working_, bottom);

    Contour nipple;
    // Without nipple detection the contour stays empty, and the result marks its three nipple
    // points as not detected.
    if (algorithm_.detectNipple != 0) {
        std::vector<int> skinCodes;
        ContourOps::ChainCode(skin, skinCodes);
        const CurvatureProfile::Profile k2 = CurvatureProfile::Curvature(skinCodes);
        PictureDump::ImageWithCurvature("OriginalCurvatureSkin", working_, skin, k2, start, end);
        // This window depends on the length of the skin, not on the image width: 600 points with a
        // factor of 10 give 60, unless the maximum is lower.
        const int nippleWindow = std::min(static_cast<int>(skin.size()) / Settings::Get(IntegerSetting::NippleFilterFactor),
                                          Settings::Get(IntegerSetting::CurveFilterMaxLen));
        const CurvatureProfile::Profile k2Smoothed = CurvatureProfile::Smooth(k2, nippleWindow);
        PictureDump::ImageWithCurvature("NormalizedCurvatureSkin", working_, skin, k2Smoothed, start, end);
        const int openWindow = nippleWindow / Settings::Get(IntegerSetting::OpenCurvatureFilterFactor);
        CurvatureProfile::Profile o2 = CurvatureProfile::Open(k2Smoothed, openWindow);
        PictureDump::ImageWithCurvature("OpenCurvatureSkin", working_, skin, o2, start, end);
        const unsigned width = static_cast<unsigned>(w);
        // The settings are divisors, so a larger factor means a smaller size. At a width of 400,
        // factors of 40 and 8 give limits of 10 and 50 pixels.
        const int smallest = static_cast<int>(width / static_cast<unsigned>(Settings::Get(IntegerSetting::MinNippleSizeFactor)));
        const int largest = static_cast<int>(width / static_cast<unsigned>(Settings::Get(IntegerSetting::MaxNippleSizeFactor)));
        // Searches one stretch of the skin, first by curvature. The search by geometry follows
        // when that finds nothing, or regardless of it when NippleDetectionStrategy is 1.
        auto searchNipple = [&](int first, int last) {
            AnatomicalLandmarks::NippleFromCurvature(skin, k2, first, last, nippleWindow, smallest, largest, o2, nipple);
            PictureDump::ImageWithPoints("Nipple", working_, nipple);
            if (nipple.empty() || Settings::Get(IntegerSetting::NippleDetectionStrategy) == 1) {
                Contour stretch;
                ContourOps::SubRange(skin, first, last, stretch);
                Contour dense;
                ContourOps::Densify(stretch, dense);
                Contour scratch;
                // The indices run over the whole dense copy, because first and last refer to skin
                // and no longer fit the densified points.
                NippleGeometry::FindNippleByGeometry(working_, side, dense, 0, static_cast<int>(dense.size()) - 1,
                                                     state_.measure, state_.qualityLimit, scratch, nipple);
            }
        };
        searchNipple(start, end);
        // A main convex region that ends at one flank of the nipple (the other one did not bend enough to
        // bound the region) holds too little of it for either search: the whole skin is searched, as when
        // no region is found.
        const int lastSkin = static_cast<int>(skin.size()) - 1;
        if (nipple.empty() && (start > 0 || end < lastSkin)) {
            // Opened again from the unchanged smoothed curvature, so that the second search does
            // not depend on what the first one did to o2.
            o2 = CurvatureProfile::Open(k2Smoothed, openWindow);
            searchNipple(0, lastSkin);
        }
    }

    Contour extreme;
    AnatomicalLandmarks::ExtremePoint(skin, start, end, side, extreme);
    PictureDump::ImageWithPoints("FurthestPoint", working_, extreme);

    Contour full;
    contours.FullContour(working_, full);
    // Both contours are still in working pixels here, so the bottom point can be looked up
    // directly; after the scaling below this would no longer hold.
    if (!bottom.empty() && ContourOps::FindPointIndex(full, bottom[0]) < 0) {
        const int status = Fallback(6);
        // The measure already holds this contour's jaggedness. Resetting it keeps a run that ended
        // in the frame result from winning the engine's comparison.
        state_.measure = DBL_MAX;
        Diagnostics::Log(0, "Bottom of the Breast cannot be found");
        return status;
    }

    // The outward shift, in working pixels.
    const double fraction = std::clamp(algorithm_.dilation, 0.0, 1.0);
    // The shift is a fraction of the working image's diagonal: 400 x 300 pixels have a diagonal of
    // 500, so a dilation of 0.02 shifts the line by 10 pixels.
    int shift = static_cast<int>(fraction * std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    // A small but real request still moves the line: 0.001 of a diagonal of 500 truncates to 0 and
    // is raised to 1.
    if (fraction > 0.0001)
        shift = std::max(shift, 1);
    Contour shifted;
    if (shift > 0) {
        // The shift is applied to a copy, since the unshifted contour is still needed for the
        // checker and the pictures.
        ContourOps::CopyContour(full, shifted);
        ContourOps::DilatedSkinLine(shifted, shift, w, h, working_, side);
    }

    BinaryMask componentsMask;
    contours.MainComponentMask(componentsMask);
    // Has to come before the scaling, because mask_ is in working pixels.
    AnatomicalLandmarks::SnapNipple(nipple, componentsMask, mask_);
    PictureDump::ImageWithPoints("NippleTranslated", working_, nipple);

    // Back to the input image.
    const double sx = (image_.nx - 1.0) / (w - 1.0);
    const double sy = (image_.ny - 1.0) / (h - 1.0);
    const double backX = (w - 1.0) / (image_.nx - 1.0);
    const double backY = (h - 1.0) / (image_.ny - 1.0);
    Scale(nipple, sx, sy);
    Scale(bottom, sx, sy);
    Scale(extreme, sx, sy);
    ContourOps::ScaleToInput(full, sx, sy, side, w);
    if (shift > 0)
        ContourOps::ScaleToInput(shifted, sx, sy, side, w);

    bool intersects = ConsistencyChecker::SelfIntersects(full);
    if (algorithm_.quality == 1.0) {
        PictureDump::ImageWithContour("SkinLineBeforeNormalization", working_, full, backX, backY);
        // The state before normalising is kept so that a crossing it introduces can be told from
        // one that was there already. Only a new crossing leads to a second normalisation, with 4
        // in place of 1, or 6 for a shifted line.
        const bool before = intersects;
        AnatomicalLandmarks::NormaliseSkinLine(full, 1, image_.nx);
        intersects = ConsistencyChecker::SelfIntersects(full);
        if (shift == 0) {
            if (intersects && !before) {
                AnatomicalLandmarks::NormaliseSkinLine(full, 4, image_.nx);
                intersects = ConsistencyChecker::SelfIntersects(full);
            }
        } else {
            const bool shiftedBefore = ConsistencyChecker::SelfIntersects(shifted);
            AnatomicalLandmarks::NormaliseSkinLine(shifted, 1, image_.nx);
            // From here the verdict on crossings is that of the shifted line, which is the one
            // reported.
            intersects = ConsistencyChecker::SelfIntersects(shifted);
            if (intersects && !shiftedBefore) {
                AnatomicalLandmarks::NormaliseSkinLine(shifted, 6, image_.nx);
                intersects = ConsistencyChecker::SelfIntersects(shifted);
            }
        }
    }

    // The final line, re-sampled to the input's resolution and held inside the image.
    Contour& line = shift > 0 ? shifted : full;
    // Scaling spreads the points apart, so more are needed: at sx = 6, 200 points become 600. Up
    // to sx = 2 the number stays as it was.
    const auto count = static_cast<int>(static_cast<double>(line.size()) * std::max(0.5 * sx, 1.0));
    Contour resampled;
    ContourOps::ResampleContour(line, 0, count, false, resampled);
    line.swap(resampled);
    ContourOps::ClampContour(line, image_.nx - 1, image_.ny - 1);
    if (line.empty()) {
        Diagnostics::Log(0, "skin.size()==0 return TGM_ERROR");
        return TGM_ERROR;
    }
    // The result is complete from here on; the checks below choose the status and leave the stored
    // line in place.
    ResultRecord::Fill(image_, line, nipple, bottom, extreme, result_);
    if (shift > 0)
        PictureDump::ImageWithContour("FinalSkinLineDilated", working_, line, backX, backY);
    PictureDump::ImageWithRectangle("SkinLineBoundary", working_, result_.area.x * backX, result_.area.y * backY,
                                    result_.area.width * backX, result_.area.height * backY);
    PictureDump::ImageWithContour("FinalSkinLine", working_, full, backX, backY);

    // Judge the line.
    const ConsistencyChecker checker(image_, full, componentsMask);
    // The first finding decides, so the order matters: a crossing hides a shape warning, and
    // jaggedness is reported only when nothing else was found. The engine's second run under
    // strategy 2 therefore starts only for a line whose sole finding is jaggedness.
    if (intersects) {
        state_.reason = 3;
        return TGM_WARN_UNRELIABLE;
    }
    if (holes || standsOff || checker.ShapeCheck())
        return TGM_WARN_SHAPE;
    if (checker.BorderCheck())
        return TGM_WARN_BORDER;
    // A measure equal to the limit already counts as too jagged.
    if (state_.qualityLimit <= state_.measure) {
        state_.reason = 1;
        return TGM_WARN_UNRELIABLE;
    }
    return TGM_OK;
}

} // namespace tergum
