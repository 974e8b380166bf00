#pragma once

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

class DeviceContext;

// Pixels of 1, 8 or 24 bits, rows padded to 4 bytes, stored from the top or from the bottom. A section
// bitmap hands its pixel memory to the caller (it stays valid until the bitmap is deleted); a
// device-dependent bitmap keeps it to itself. Bitmaps of up to 8 bits carry a colour table; a
// device-dependent 1-bit bitmap has black (0) and white (1).
//
// A pixel's device value is what is stored: the colour table index for 1 and 8 bits, 0x00RRGGBB for 24.
class Bitmap : public GdiObject {
public:
    // Largest pixel memory one bitmap may take.
    static constexpr std::int64_t maxBytes = std::int64_t(1) << 30;

    // Null (and the thread's last error set) when the size or format cannot be made.
    static std::shared_ptr<Bitmap> create(std::int64_t width, std::int64_t height, int bitsPerPixel, bool topDown,
                                          bool section, const RGBQUAD* colors, int colorCount);
    static std::int64_t strideFor(std::int64_t width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bpp_; }
    int stride() const { return stride_; }
    bool topDown() const { return topDown_; }
    bool section() const { return section_; }
    std::int64_t imageSize() const { return std::int64_t(stride_) * height_; }
    const std::vector<RGBQUAD>& colors() const { return colors_; }
    BYTE* bits() { return bits_.get(); }
    const BYTE* bits() const { return bits_.get(); }

    // Row y counted from the top of the picture, whatever the storage order.
    BYTE* row(int y) { return bits_.get() + std::int64_t(topDown_ ? y : height_ - 1 - y) * stride_; }
    const BYTE* row(int y) const { return const_cast<Bitmap*>(this)->row(y); }

    std::uint32_t deviceValue(COLORREF color) const; // nearest colour the bitmap can hold
    COLORREF colorOf(std::uint32_t value) const;
    std::uint32_t get(int x, int y) const;
    void put(int x, int y, std::uint32_t value);
    bool sameFormat(const Bitmap& other) const;

    // The device context the bitmap is selected into, if any (kept under the handle table's lock).
    const DeviceContext* selectedIn = nullptr;
    // The shared default bitmap of new memory device contexts is never drawn on.
    bool readOnly = false;

private:
    struct Free {
        void operator()(BYTE* p) const;
    };
    Bitmap(int width, int height, int bpp, int stride, bool topDown, bool section);

    int width_, height_, bpp_, stride_;
    bool topDown_, section_;
    std::vector<RGBQUAD> colors_;
    std::unique_ptr<BYTE, Free> bits_;
    mutable COLORREF lastColor_ = CLR_INVALID; // one-entry cache of the nearest-colour search
    mutable std::uint32_t lastValue_ = 0;
};

} // namespace gdi
