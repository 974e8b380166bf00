/*
 * Allocates pixel memory for 1, 8 and 24-bit bitmaps and translates between colours and stored
 * pixel values. Creation checks the format and size, then fills a complete colour table for the
 * indexed formats, which the later lookups depend on. Drawing code turns a COLORREF into a device
 * value once, writes it with put, and reads it back through get and colorOf.
 */
#include "platform/gdi/Bitmap.h"

#include "platform/gdi/Gdi.h"

#include <cstdlib>

namespace gdi {

// The pixels come from calloc, so they must be released with free and not with delete.
void Bitmap::Free::operator()(BYTE* p) const { std::free(p); }

Bitmap::Bitmap(int width, int height, int bpp, int stride, bool topDown, bool section)
    : GdiObject(ObjectKind::Bitmap), width_(width), height_(height), bpp_(bpp), stride_(stride), topDown_(topDown),
      section_(section) {}

std::shared_ptr<Bitmap> Bitmap::create(std::int64_t width, std::int64_t height, int bitsPerPixel, bool topDown,
                                       bool section, const RGBQUAD* colors, int colorCount) {
    if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width > maxBytes * 8 || height > maxBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Rows are rounded up to whole 32-bit words: 10 pixels of 24 bits take 240 bits, which becomes
    // 8 words or 32 bytes.
    const std::int64_t stride = strideFor(width, bitsPerPixel);
    if (stride * height > maxBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<Bitmap> bitmap(new Bitmap(int(width), int(height), bitsPerPixel, int(stride), topDown, section));
    // Zeroed memory makes every pixel start as value 0, which is table entry 0 or, at 24 bits,
    // black.
    bitmap->bits_.reset(static_cast<BYTE*>(std::calloc(std::size_t(stride * height), 1)));
    if (!bitmap->bits_) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bitsPerPixel <= 8) {
        const int entries = 1 << bitsPerPixel;
        // The table always gets its full 2 or 256 entries, even if the caller supplies fewer,
        // because colorOf masks the index with the table size minus one.
        bitmap->colors_.resize(std::size_t(entries));
        for (int i = 0; i < entries; ++i) {
            if (colors && i < colorCount) {
                bitmap->colors_[std::size_t(i)] = colors[i];
                bitmap->colors_[std::size_t(i)].rgbReserved = 0;
            } else {
                // Without a table: black and white for 1 bit, a grey ramp for 8 bits.
                const BYTE v = bitsPerPixel == 1 ? BYTE(i ? 255 : 0) : BYTE(i);
                bitmap->colors_[std::size_t(i)] = RGBQUAD{v, v, v, 0};
            }
        }
    }
    return bitmap;
}

std::uint32_t Bitmap::deviceValue(COLORREF color) const {
    // Clearing the high byte also keeps the colour from ever equaling CLR_INVALID, the initial
    // cache key, so an unfilled cache cannot match.
    color &= 0x00FFFFFF;
    if (bpp_ == 24)
        return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    if (color == lastColor_)
        return lastValue_;
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    std::uint32_t best = 0;
    // Starts above the largest possible distance, 3 * 255 * 255 = 195075, so some entry is always
    // chosen. On a tie the lowest index wins.
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        const int dr = colors_[i].rgbRed - r, dg = colors_[i].rgbGreen - g, db = colors_[i].rgbBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::uint32_t(i);
            if (distance == 0)
                break;
        }
    }
    lastColor_ = color;
    lastValue_ = best;
    return best;
}

COLORREF Bitmap::colorOf(std::uint32_t value) const {
    if (bpp_ == 24)
        return RGB(BYTE(value >> 16), BYTE(value >> 8), BYTE(value));
    const RGBQUAD& q = colors_[value & (colors_.size() - 1)];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Does no bounds check, so x and y must lie inside the bitmap. At 1 bit the leftmost pixel is the
// highest bit: x = 10 reads bit 5 of byte 1.
std::uint32_t Bitmap::get(int x, int y) const {
    const BYTE* r = row(y);
    switch (bpp_) {
    case 1:
        return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case 8:
        return r[x];
    default:
        return (std::uint32_t(r[3 * x + 2]) << 16) | (std::uint32_t(r[3 * x + 1]) << 8) | r[3 * x];
    }
}

void Bitmap::put(int x, int y, std::uint32_t value) {
    BYTE* r = row(y);
    switch (bpp_) {
    case 1: {
        const BYTE mask = BYTE(0x80u >> (x & 7));
        r[x >> 3] = BYTE(value & 1 ? r[x >> 3] | mask : r[x >> 3] & ~mask);
        break;
    }
    case 8:
        r[x] = BYTE(value);
        break;
    default:
        // The bytes are stored blue, green, red, so 0x00RRGGBB goes out lowest byte first,
        // matching get.
        r[3 * x] = BYTE(value);
        r[3 * x + 1] = BYTE(value >> 8);
        r[3 * x + 2] = BYTE(value >> 16);
    }
}

// True when device values can be copied between the bitmaps without conversion. Size and row order
// play no part, and two 24-bit bitmaps match because both tables are empty.
bool Bitmap::sameFormat(const Bitmap& other) const {
    if (bpp_ != other.bpp_ || colors_.size() != other.colors_.size())
        return false;
    for (std::size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].rgbRed != other.colors_[i].rgbRed || colors_[i].rgbGreen != other.colors_[i].rgbGreen ||
            colors_[i].rgbBlue != other.colors_[i].rgbBlue)
            return false;
    return true;
}

} // namespace gdi
