#include "platform/canvas/X11CanvasSurface.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Where one colour channel goes in a pixel: shifted left after dropping the bits the mask cannot hold.
struct Channel {
    int shift = 0; // of the mask's lowest bit
    int bits = 0;  // the mask's width

    explicit Channel(unsigned long mask) {
        if (!mask)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    std::uint32_t place(std::uint32_t value8) const {
        const std::uint32_t value = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
        return value << shift;
    }
};

struct Layout {
    Channel red, green, blue;
};

struct XImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The pixel of a colour 0x00RRGGBB in the visual's layout.
inline std::uint32_t Pixel(const Layout& layout, std::uint32_t rgb) {
    return layout.red.place(rgb >> 16 & 0xFF) | layout.green.place(rgb >> 8 & 0xFF) | layout.blue.place(rgb & 0xFF);
}

// Writes one converted row; the image's own byte order and pixel size.
void WriteRow(const CanvasImage& image, int sourceX, int sourceY, int count, const Layout& layout,
              const std::uint32_t* table, XImage& target, int targetY) {
    char* out = target.data + static_cast<std::ptrdiff_t>(targetY) * target.bytes_per_line;
    const std::uint8_t* in = image.bits + static_cast<std::ptrdiff_t>(sourceY) * image.stride;
    const int bytes = target.bits_per_pixel / 8;
    const bool msb = target.byte_order == MSBFirst;
    const bool common = bytes == 4 && !msb && layout.red.shift == 16 && layout.red.bits == 8 &&
                        layout.green.shift == 8 && layout.green.bits == 8 && layout.blue.shift == 0 &&
                        layout.blue.bits == 8;
    if (common) {
        // The usual 32-bit layout: a word of blue, green, red and a spare byte.
        auto* words = reinterpret_cast<std::uint32_t*>(out);
        if (table) {
            for (int i = 0; i < count; ++i)
                words[i] = table[in[sourceX + i]];
        } else {
            const std::uint8_t* p = in + 3 * static_cast<std::ptrdiff_t>(sourceX);
            for (int i = 0; i < count; ++i, p += 3)
                words[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                           static_cast<std::uint32_t>(p[2]) << 16;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::uint32_t pixel;
        if (table) {
            pixel = table[in[sourceX + i]];
        } else {
            const std::uint8_t* p = in + 3 * static_cast<std::ptrdiff_t>(sourceX + i);
            pixel = Pixel(layout, static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
        }
        unsigned char* o = reinterpret_cast<unsigned char*>(out) + static_cast<std::ptrdiff_t>(i) * bytes;
        for (int b = 0; b < bytes; ++b)
            o[b] = static_cast<unsigned char>(pixel >> (8 * (msb ? bytes - 1 - b : b)));
    }
}

} // namespace

X11CanvasSurface::X11CanvasSurface(Display* display, Drawable drawable, VisualID visual, int depth,
                                   const CanvasBounds& bounds)
    : itsDisplay(display), itsDrawable(drawable), itsVisualID(visual), itsDepth(depth), itsBounds(bounds) {}

bool X11CanvasSurface::putImage(const CanvasImage& image, int x, int y) {
    if (!itsDisplay || !itsDrawable || !image.bits || (image.bitsPerPixel == 8 && !image.colors))
        return false;
    // The part of the picture that lies on the canvas.
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + image.width, itsBounds.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + image.height, itsBounds.height);
    if (left >= right || top >= bottom)
        return true;
    const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);

    XVisualInfo wanted{};
    wanted.visualid = itsVisualID;
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(itsDisplay, VisualIDMask, &wanted, &found);
    if (!info || found < 1) {
        if (info)
            XFree(info);
        return false;
    }
    Visual* visual = info->visual;
    const bool trueColor = info->c_class == TrueColor || info->c_class == DirectColor;
    const Layout layout{Channel(info->red_mask), Channel(info->green_mask), Channel(info->blue_mask)};
    XFree(info);
    if (!trueColor)
        return false;

    std::unique_ptr<XImage, XImageDeleter> target(
        XCreateImage(itsDisplay, visual, static_cast<unsigned>(itsDepth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0));
    if (!target || (target->bits_per_pixel != 16 && target->bits_per_pixel != 24 && target->bits_per_pixel != 32))
        return false;
    target->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(target->bytes_per_line) * height));
    if (!target->data)
        return false;

    std::uint32_t table[256];
    const std::uint32_t* colors = nullptr;
    if (image.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            table[i] = Pixel(layout, image.colors[i] & 0x00FFFFFFu);
        colors = table;
    }
    const int sourceX = static_cast<int>(left - x);
    for (int row = 0; row < height; ++row)
        WriteRow(image, sourceX, static_cast<int>(top - y) + row, width, layout, colors, *target, row);

    GC gc = XCreateGC(itsDisplay, itsDrawable, 0, nullptr);
    if (!gc)
        return false;
    XPutImage(itsDisplay, itsDrawable, gc, target.get(), 0, 0, static_cast<int>(left), static_cast<int>(top),
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(itsDisplay, gc);
    XFlush(itsDisplay);
    return true;
}
