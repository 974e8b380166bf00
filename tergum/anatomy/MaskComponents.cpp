/*
 * Lists a mask's components up front but fills a component's own mask only when asked, from its
 * stored seed; index i means the same component in every list.
 */
#include "tergum/anatomy/MaskComponents.h"

namespace tergum {

MaskComponents::MaskComponents(const BinaryMask& mask) : source_(mask) {
    source_.Components(areas_, rects_, seeds_, true, 0);
    masks_.resize(areas_.size());
}

const BinaryMask& MaskComponents::Mask(int i) {
    BinaryMask& mask = masks_[static_cast<std::size_t>(i)];
    // Empty means not yet made or released by Forget; otherwise the kept mask is returned without
    // another fill.
    if (mask.Empty()) {
        const PointD& seed = seeds_[static_cast<std::size_t>(i)];
        Rect bounds;
        source_.FloodFill8(static_cast<int>(seed.x), static_cast<int>(seed.y), mask, bounds);
    }
    return mask;
}

void MaskComponents::Mark(int i, BinaryMask& scratch) const {
    const PointD& seed = seeds_[static_cast<std::size_t>(i)];
    Rect bounds;
    source_.FloodFill8(static_cast<int>(seed.x), static_cast<int>(seed.y), scratch, bounds, false);
}

void MaskComponents::Forget(int i) {
    masks_[static_cast<std::size_t>(i)].Release();
}

} // namespace tergum
