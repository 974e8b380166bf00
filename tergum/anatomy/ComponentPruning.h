#pragma once

#include "tergum/model/BinaryMask.h"

namespace tergum {

// The removal from the thresholded mask of the components that cannot be breast tissue: almost perfect
// rectangles (labels, markers) and blobs that start far from the chest wall.
class ComponentPruning {
public:
    // The mask is padded by GetGeneralPaddingSize and its 8-connected components examined from the
    // smallest: a component is pruned when its area fills more than 0.96 of its rectangle, or when it
    // lies more than 52 % of the width away from the chest-wall edge (by its left edge for a left chest
    // wall, its right edge for a right one); the last component left is never pruned. When anything was
    // pruned, mask becomes the rest and prunedOut the pruned components (both at the mask's size);
    // otherwise both stay as they were. remaining receives the number of components left.
    static bool PruneComponents(BinaryMask& mask, int chestWallSide, BinaryMask& prunedOut, int& remaining);
};

} // namespace tergum
