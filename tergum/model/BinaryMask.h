#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"
#include "tergum/model/PointD.h"
#include "tergum/model/Rect.h"

namespace tergum {

// A byte mask of width x height pixels (0 background, 1 set) in one contiguous buffer with a table of
// row pointers, and the detector's operations on masks: thresholds, pixel-wise logic, bounds, regions,
// flood fills, connected components, morphology and line drawing. A size of 0 in either direction
// gives the empty mask. Operations on two masks need equal sizes; with unequal sizes they change
// nothing. Fills keep their work on the heap, never on the call stack: the detector runs on Java
// threads whose stacks may be small.
class BinaryMask {
public:
    // The component masks of one Components call may take at most this many bytes together; beyond it
    // the call fails with std::bad_alloc (an image broken into thousands of pieces) instead of taking
    // gigabytes.
    static constexpr std::size_t kMaxComponentBytes = std::size_t{256} << 20;

    BinaryMask() = default;
    BinaryMask(int width, int height); // all 0
    // 1 where the sample is at least the threshold.
    BinaryMask(const Image16& image, int threshold);
    // The same, testing only the pixels inside rect (the rest stay 0).
    BinaryMask(const Image16& image, int threshold, const Rect& rect);
    BinaryMask(const BinaryMask& other);
    BinaryMask(BinaryMask&& other) noexcept;
    BinaryMask& operator=(const BinaryMask& other);
    BinaryMask& operator=(BinaryMask&& other) noexcept;
    ~BinaryMask() = default;

    void Swap(BinaryMask& other) noexcept;
    // Re-sizes to width x height, all 0 (empty when either is 0); throws std::bad_alloc for sizes that
    // cannot be allocated.
    void Allocate(int width, int height);
    void Release();

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint8_t At(int x, int y) const { return maskRows_[static_cast<std::size_t>(y)][x]; }
    void Set(int x, int y, std::uint8_t value) { maskRows_[static_cast<std::size_t>(y)][x] = value; }
    std::uint8_t* Row(int y) { return maskRows_[static_cast<std::size_t>(y)]; }
    const std::uint8_t* Row(int y) const { return maskRows_[static_cast<std::size_t>(y)]; }
    const std::uint8_t* Data() const { return buffer_.data(); }
    Rect Bounds() const { return Rect(0, 0, width_, height_); }

    // Non-zero pixels.
    int CountSet() const;
    void Invert();                         // p = 1 if p = 0, else 0
    void OrWith(const BinaryMask& other);  // p = 1 if p or other is non-zero
    void AndWith(const BinaryMask& other); // p = 1 if both are non-zero
    void AndNot(const BinaryMask& other);  // p = 1 if p is non-zero and other is zero
    // Mean column and row of the pixels equal to 1; (0, 0) when none is set.
    PointD CentreOfMass() const;
    // The smallest rectangle holding every set pixel of rect (width and height inclusive); all zeros
    // when rect holds none.
    Rect TightBounds(const Rect& rect) const;
    Rect TightBounds() const { return TightBounds(Bounds()); }
    // target becomes an (r.width + 2 margin) x (r.height + 2 margin) mask holding the pixels of r =
    // rect ∩ mask at (margin, margin), 0 elsewhere. When r is empty in either direction, or margin is
    // negative, target is left as it was. target may be this mask.
    void CopyRegion(const Rect& rect, int margin, BinaryMask& target) const;
    void Crop(const Rect& rect, BinaryMask& target) const { CopyRegion(rect, 0, target); }
    // Clears the first and last band columns of every row and the first and last band rows.
    void ClearBorder(int band);

    // Fill the region connected to (x, y) (4-connected, or 8-connected) of pixels equal to the pixel
    // at (x, y), marking it with 1 in fillMask, which is re-allocated at this mask's size when its size
    // differs. Both start from a cleared fillMask only with clearFirst (a caller that fills many regions
    // clears only what each marked); pixels already marked are not filled again. Return the pixels
    // filled and set bounds to their rectangle (width and height inclusive). A seed outside the mask
    // fills nothing (0, bounds all zeros).
    int FloodFill4(int x, int y, BinaryMask& fillMask, Rect& bounds, bool clearFirst) const;
    int FloodFill8(int x, int y, BinaryMask& fillMask, Rect& bounds, bool clearFirst = true) const;

    // The connected components of the pixels equal to 1, in the raster order of their top-most, then
    // left-most pixel: a full-size mask, the area and the rectangle of each component whose area is at
    // least minimumArea.
    void Components(std::vector<BinaryMask>& masks, std::vector<int>& areas, std::vector<Rect>& rects,
                    bool eightConnected, int minimumArea) const;
    // The same components' areas and rectangles alone, for callers that need no component mask: no
    // memory per component, so it also serves masks broken into very many pieces.
    void Components(std::vector<int>& areas, std::vector<Rect>& rects, bool eightConnected, int minimumArea) const;
    // The same, with each component's first pixel in raster order: the seed from which FloodFill4 or
    // FloodFill8 (as the components were found) gives the component back when its mask is needed.
    void Components(std::vector<int>& areas, std::vector<Rect>& rects, std::vector<PointD>& seeds, bool eightConnected,
                    int minimumArea) const;

    // Clears the 3 x 3 neighbourhood of every 0 pixel (x, y) with 1 <= y <= height - 3 and
    // 1 <= x <= width - 3; never sets a pixel.
    void Erode3x3();
    // Replaces the mask by the union of the (2r + 1)^2 squares around its set pixels (x, y) with
    // r <= y <= height - r - 2 and r <= x <= width - r - 2; other set pixels contribute nothing, and a
    // mask too small for any such centre becomes empty. A negative r changes nothing.
    void DilateSquareInterior(int r);
    // Replaces the mask by the union of the (2r + 1)^2 squares around its set pixels, clipped to the
    // mask. A negative r changes nothing.
    void DilateSquare(int r);
    // target = the set pixels plus every region of pixels equal to the pixel at (0, 0) that is not
    // 4-connected to (0, 0); with a background corner, the mask with its holes filled.
    void FillHoles(BinaryMask& target) const;

    // Sets the pixels of the line between the two pixels (ends included) that lie inside the mask.
    void DrawLine(int x0, int y0, int x1, int y1);
    // Each consecutive pair closer than 1.5 sets its two pixels, any other pair is joined by a line,
    // and two or more points are closed by a line from the last point to the first; coordinates are
    // truncated toward zero. Points that are not finite or lie beyond the int range draw nothing.
    void DrawClosedPolyline(const Contour& points);

private:
    template <bool Eight> int ScanlineFill(int x, int y, BinaryMask& fillMask, Rect& bounds) const;
    void Label(std::vector<BinaryMask>* masks, std::vector<int>& areas, std::vector<Rect>& rects,
               std::vector<PointD>* seeds, bool eightConnected, int minimumArea) const;
    void FixRows();
    bool SameSize(const BinaryMask& other) const { return width_ == other.width_ && height_ == other.height_; }

    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t*> maskRows_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace tergum
