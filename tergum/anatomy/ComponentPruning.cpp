/*
 * Splits a thresholded mask into components, moves those that look like filled rectangles or lie
 * far from the chest wall into a second mask, and reports how many stay. The work runs on a padded
 * copy: components are measured, sorted by area and tested from the smallest up, and a failing one
 * has its pixels moved from the copy to the pruned mask. The caller's masks are replaced at the
 * very end, with the frame cropped off both, and only when something was moved.
 */
#include "tergum/anatomy/ComponentPruning.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tergum/anatomy/MaskComponents.h"
#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/PictureDump.h"
#include "tergum/interface/Tergum.h"
#include "tergum/settings/Settings.h"

namespace tergum {

namespace {

// The measurements of one component; componentIndex leads back to it in MaskComponents once
// sorting has changed the order of the records.
struct PruningRecord {
    double foregroundShare;
    double imageShare;
    int componentIndex;
    int pixelCount;
};

} // namespace

bool ComponentPruning::PruneComponents(BinaryMask& mask, int chestWallSide, BinaryMask& prunedOut, int& remaining) {
    const int pad = Settings::Get(IntegerSetting::GeneralPaddingSize);
    BinaryMask padded;
    mask.CopyRegion(mask.Bounds(), pad, padded);
    const int width = mask.Width();
    const int height = mask.Height();
    const int paddedWidth = padded.Width();
    MaskComponents components(padded);
    BinaryMask pruned(padded.Width(), padded.Height());
    BinaryMask scratch(padded.Width(), padded.Height());
    // Rectangles are in padded coordinates, so the limit includes the frame: with width 1000 and
    // pad 10 it is 530, which is column 520 of the unpadded mask.
    const int farLimit = static_cast<int>(0.52 * width + pad);

    const int setPixels = mask.CountSet();
    const double imagePixels = static_cast<double>(width) * static_cast<double>(height);
    std::vector<PruningRecord> records;
    records.reserve(static_cast<std::size_t>(components.Count()));
    for (int i = 0; i < components.Count(); ++i) {
        const int area = components.Area(i);
        records.push_back({setPixels > 0 ? area / static_cast<double>(setPixels) : 0.0,
                           imagePixels > 0 ? area / imagePixels : 0.0, i, area});
    }
    // Ascending area means that the component spared by the stop below is the largest one;
    // components of equal area come in no fixed order.
    std::sort(records.begin(), records.end(),
              [](const PruningRecord& a, const PruningRecord& b) { return a.pixelCount < b.pixelCount; });

    int prunedCount = 0;
    const int count = components.Count();
    if (count >= 2) {
        for (const PruningRecord& record : records) {
            const int i = record.componentIndex;
            if (Diagnostics::PicturesEnabled()) {
                PictureDump::TwoMasks("ComponentCandidate", padded, components.Mask(i));
                components.Forget(i);
            }
            if (count - prunedCount == 1)
                break;
            const Rect& rect = components.Rectangle(i);
            const double extent = static_cast<double>(record.pixelCount) /
                                  (static_cast<double>(rect.width) * static_cast<double>(rect.height));
            // A 20 x 10 rectangle holding 193 pixels has extent 0.965 and is pruned, one holding
            // 190 has 0.95 and is left to the distance test.
            bool prune = extent > 0.96;
            if (chestWallSide == TgmLeft)
                prune = prune || rect.x > farLimit;
            else if (chestWallSide == TgmRight)
                prune = prune || paddedWidth - (rect.x + rect.width) - 1 > farLimit;
            if (prune) {
                // The component's pixels move from the padded mask to the pruned one, visited inside its
                // rectangle only: a mask of thousands of specks costs their areas, not thousands of images.
                components.Mark(i, scratch);
                for (int y = rect.y; y < rect.Bottom(); ++y) {
                    std::uint8_t* marked = scratch.Row(y);
                    std::uint8_t* kept = padded.Row(y);
                    std::uint8_t* gone = pruned.Row(y);
                    for (int x = rect.x; x < rect.Right(); ++x) {
                        if (marked[x] != 1)
                            continue;
                        kept[x] = 0;
                        gone[x] = 1;
                        // Clearing each pixel as it is moved leaves scratch blank for the next
                        // component, whose rectangle may overlap this one.
                        marked[x] = 0;
                    }
                }
                if (Diagnostics::PicturesEnabled()) {
                    PictureDump::Mask("ComponentPruning", components.Mask(i));
                    components.Forget(i);
                }
                ++prunedCount;
            } else if (Diagnostics::PicturesEnabled()) {
                PictureDump::Mask("ComponentNOPruning", components.Mask(i));
                components.Forget(i);
            }
        }
    }
    remaining = count - prunedCount;
    if (prunedCount == 0)
        return false;
    PictureDump::Mask("prunedMaskEnlarged", pruned);
    const Rect inner(pad, pad, width, height);
    BinaryMask kept;
    padded.Crop(inner, kept);
    // Up to here only the padded copy has changed, which is why the early return above leaves the
    // caller's mask intact.
    mask.Swap(kept);
    BinaryMask prunedCropped;
    pruned.Crop(inner, prunedCropped);
    PictureDump::Mask("prunedMaskEnlargedCropped", prunedCropped);
    prunedOut.Swap(prunedCropped);
    return true;
}

} // namespace tergum
