#pragma once

#include <vector>

#include "tergum/model/BinaryMask.h"
#include "tergum/model/PointD.h"
#include "tergum/model/Rect.h"

namespace tergum {

// The 8-connected components of a mask, in the raster order of their first pixels, with their areas and
// rectangles (width and height inclusive). A component's full-size mask is made on first use, by an
// 8-connected fill from its first pixel, and kept until Forget: a mask broken into many specks costs no
// memory per speck unless its mask is asked for, and a caller that visits every speck's mask forgets each
// after use, so that it holds one full-size mask at a time instead of one per speck.
class MaskComponents {
public:
    MaskComponents() = default;
    explicit MaskComponents(const BinaryMask& mask);

    int Count() const { return static_cast<int>(areas_.size()); }
    int Area(int i) const { return areas_[static_cast<std::size_t>(i)]; }
    const Rect& Rectangle(int i) const { return rects_[static_cast<std::size_t>(i)]; }
    const BinaryMask& Source() const { return source_; }
    // The component's mask, of the source's size.
    const BinaryMask& Mask(int i);
    // Frees the component's mask (Mask makes it again when asked).
    void Forget(int i);
    // Marks the component's pixels with 1 in scratch (made of the source's size when it is not) without
    // clearing it first: the cost is the component's, not the image's, when the caller clears what each
    // call marked (inside Rectangle(i)) before the next.
    void Mark(int i, BinaryMask& scratch) const;

private:
    BinaryMask source_;
    std::vector<int> areas_;
    std::vector<Rect> rects_;
    std::vector<PointD> seeds_;
    std::vector<BinaryMask> masks_; // empty until made
};

} // namespace tergum
