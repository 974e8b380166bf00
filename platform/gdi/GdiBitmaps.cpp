// Bitmaps: section and device-dependent bitmaps, reading pixels out, block transfer, single pixels.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace gdi;

namespace {

// Puts a bitmap into the handle table and returns its handle. A null bitmap passes through as a
// null handle, so callers can hand over the result of Bitmap::create without checking it first.
HBITMAP addBitmap(std::shared_ptr<Bitmap> bitmap) {
    return bitmap ? static_cast<HBITMAP>(HandleTable::instance().add(std::move(bitmap))) : nullptr;
}

bool bitmapFault() { return GdiContext::faulted(GdiFault::Bitmap); }

} // namespace

// Builds a bitmap from the caller's header and colour table. A null device context is accepted,
// but a handle that is given must be a live one. The checks run before any memory is requested.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    // Cleared before the first check, so a call refused by the checks below never leaves a stale
    // pointer with the caller.
    if (bits)
        *bits = nullptr;
    if (hdc && !GdiContext::find(hdc))
        return nullptr;
    // Pixels come from memory of their own only (no file mapping), with colours given as RGB values.
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || info->bmiHeader.biPlanes != 1 ||
        info->bmiHeader.biCompression != BI_RGB || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bitmapFault())
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bpp = header.biBitCount;
    int colorCount = 0;
    if (bpp == 1 || bpp == 8) {
        // The full table has 2 entries for 1 bit and 256 for 8 bits. A smaller biClrUsed shortens
        // it: 8 bits with biClrUsed 16 reads 16 entries, while 0 or 300 reads 256. At 24 bits the
        // count stays 0 and no table is passed.
        colorCount = 1 << bpp;
        if (header.biClrUsed != 0 && header.biClrUsed < DWORD(colorCount))
            colorCount = int(header.biClrUsed);
    }
    const auto* colors =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + header.biSize);
    // Widened to 64 bits before the sign is dropped, because negating the smallest 32-bit height
    // would overflow an int. The sign itself survives as the top-down flag.
    const std::int64_t height = header.biHeight;
    auto bitmap = Bitmap::create(header.biWidth, height < 0 ? -height : height, bpp, height < 0, true,
                                 colorCount ? colors : nullptr, colorCount);
    // The pixel pointer has to be fetched here, since the move in the return statement leaves this
    // pointer empty.
    if (bitmap && bits)
        *bits = bitmap->bits();
    return addBitmap(std::move(bitmap));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bitmapFault())
        return nullptr;
    if (width == 0 || height == 0) // an empty size gives a 1 x 1 monochrome bitmap
        return addBitmap(Bitmap::create(1, 1, 1, true, false, nullptr, 0));
    // Made top-down, so row 0 is the first row of the caller's data.
    auto bitmap = Bitmap::create(width, height, int(bitsPerPixel), true, false, nullptr, 0);
    if (bitmap && bits) {
        // The given rows are padded to whole 16-bit words.
        const std::size_t from = std::size_t(((std::int64_t(width) * bitsPerPixel + 15) / 16) * 2);
        // Only the bytes that hold pixels are copied, not the caller's padding. For 17 pixels of 1
        // bit, the source advances 4 bytes a row and 3 are copied; for one 24-bit pixel it
        // advances 4 and copies 3.
        const std::size_t used = std::size_t((std::int64_t(width) * bitsPerPixel + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(bitmap->row(y), static_cast<const BYTE*>(bits) + std::size_t(y) * from, used);
    }
    return addBitmap(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return nullptr;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bitmapFault())
        return nullptr;
    if (width == 0 || height == 0)
        return addBitmap(Bitmap::create(1, 1, 1, true, false, nullptr, 0));
    // Like the screen (24 bits), or like the bitmap selected into a memory device context: a new memory
    // context holds a monochrome one, so its compatible bitmaps are monochrome.
    const Bitmap* model = dc->screen ? nullptr : dc->bitmap.object.get();
    // No model means the screen context, which gets 24-bit bitmaps without a colour table.
    if (!model)
        return addBitmap(Bitmap::create(width, height, 24, true, false, nullptr, 0));
    // The new bitmap takes over the model's depth, section flag and colours, but is top-down
    // whatever the model's row order. A model without a table passes null and a count of 0.
    const auto& colors = model->colors();
    return addBitmap(Bitmap::create(width, height, model->bitsPerPixel(), true, model->section(),
                                    colors.empty() ? nullptr : colors.data(), int(colors.size())));
}

// Works in three ways. A bit count of 0 only fills in the header; a null pixel pointer fills in
// the header and colour table; otherwise the rows are copied too. The first two return the
// bitmap's height, the last the number of rows written, which can be 0.
int GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    if (!GdiContext::find(hdc))
        return 0;
    auto bitmap = HandleTable::instance().find<Bitmap>(handle, ObjectKind::Bitmap);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& header = info->bmiHeader;
    const int width = bitmap->width(), height = bitmap->height();
    if (header.biBitCount == 0) {
        // Only the bitmap's own format is asked for.
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = WORD(bitmap->bitsPerPixel());
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(bitmap->imageSize());
        header.biClrUsed = header.biClrImportant = 0;
        return height;
    }
    const int bpp = header.biBitCount;
    // Rows come out in the bitmap's own depth, or as 24-bit colour from any depth.
    if (bpp != 24 && bpp != bitmap->bitsPerPixel()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The sign of the caller's height chooses the row order, so it must be read before the header
    // is overwritten below.
    const bool topDown = header.biHeight < 0;
    const std::int64_t stride = Bitmap::strideFor(width, bpp);
    header.biWidth = width;
    header.biHeight = topDown ? -height : height;
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(stride * height);
    header.biClrUsed = header.biClrImportant = 0;
    // The table follows the header at biSize bytes, and the caller must have left room for every
    // colour the bitmap has. The call writes it even when no pixels are asked for.
    if (bpp <= 8) {
        auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + header.biSize);
        std::copy(bitmap->colors().begin(), bitmap->colors().end(), table);
    }
    if (!bits)
        return height;
    // Scan lines count from the bottom for bottom-up rows, from the top for top-down rows.
    const std::int64_t first = std::min<std::int64_t>(start, height);
    // Both ends are clamped to the bitmap. With height 10, start 8 and 5 lines, scans 8 and 9 are
    // copied and 2 is returned; a start of 10 or more copies nothing.
    const std::int64_t end = std::min<std::int64_t>(first + lines, height);
    auto* out = static_cast<BYTE*>(bits);
    for (std::int64_t scan = first; scan < end; ++scan) {
        // In a bottom-up request for a bitmap of height 10, scan 0 is row 9 and scan 9 is row 0.
        const int y = int(topDown ? scan : height - 1 - scan);
        // Output begins at the start of the buffer whatever the start scan is, so the buffer needs
        // room for the copied rows only.
        BYTE* row = out + (scan - first) * stride;
        if (bpp == bitmap->bitsPerPixel()) {
            std::memcpy(row, bitmap->row(y), std::size_t(stride));
            continue;
        }
        // Clears the padding after the last pixel, which the loop below does not write.
        std::memset(row, 0, std::size_t(stride));
        for (int x = 0; x < width; ++x) {
            const COLORREF c = bitmap->colorOf(bitmap->get(x, y));
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
    return int(end - first);
}

// Clips the block once, then takes the quickest path the two formats allow: whole-row copies for
// equal formats above 1 bit, a colour table for sources of up to 8 bits going to 24, and single
// pixels for the rest.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    auto to = GdiContext::find(target);
    if (!to)
        return FALSE;
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto from = GdiContext::find(source);
    if (!from)
        return FALSE;
    Bitmap* out = to->target();
    const Bitmap* in = from->bitmap.object.get();
    if (!out || !in || width <= 0 || height <= 0)
        return TRUE; // the screen has no pixels to give or take
    // The part of the block that lies inside both bitmaps.
    const std::int64_t dx = std::int64_t(sourceX) - x, dy = std::int64_t(sourceY) - y;
    // The limits are target coordinates; adding dx or dy gives the source position. With x 0,
    // sourceX -3, width 20, a source 8 wide and a target 100 wide, dx is -3, left is 3 and right
    // is 11, so source columns 0 to 7 are read. The 64-bit sums keep x + width from overflowing.
    const std::int64_t left = std::max({std::int64_t(x), std::int64_t(0), -dx});
    const std::int64_t right = std::min({std::int64_t(x) + width, std::int64_t(out->width()), in->width() - dx});
    const std::int64_t top = std::max({std::int64_t(y), std::int64_t(0), -dy});
    const std::int64_t bottom = std::min({std::int64_t(y) + height, std::int64_t(out->height()), in->height() - dy});
    if (left >= right || top >= bottom)
        return TRUE;

    // Within one bitmap the block is read whole before it is written.
    std::shared_ptr<Bitmap> copy;
    // Without the copy, an overlapping move would read pixels it had already overwritten. The
    // owning pointer is declared outside this block because the loops below still read through it.
    if (in == out) {
        copy = Bitmap::create(in->width(), in->height(), in->bitsPerPixel(), true, false, in->colors().data(),
                              int(in->colors().size()));
        if (!copy)
            return FALSE;
        for (int row = 0; row < in->height(); ++row)
            std::memcpy(copy->row(row), in->row(row), std::size_t(in->stride()));
        in = copy.get();
    }
    const int bpp = out->bitsPerPixel();
    // One-bit bitmaps are left out because their pixels share bytes, and a block may start in the
    // middle of one.
    if (in->sameFormat(*out) && bpp != 1) {
        const int bytes = bpp / 8;
        for (std::int64_t row = top; row < bottom; ++row)
            std::memcpy(out->row(int(row)) + left * bytes, in->row(int(row + dy)) + (left + dx) * bytes,
                        std::size_t((right - left) * bytes));
        return TRUE;
    }
    // Monochrome to colour: 0 takes the target's text colour, 1 its background colour. Colour to
    // monochrome: the source's background colour becomes 1, every other colour 0.
    const bool monoToColour = in->bitsPerPixel() == 1 && bpp != 1;
    if (bpp == 24 && in->bitsPerPixel() <= 8) {
        // Through a table of the 2 or 256 colours the source can hold.
        BYTE table[256][3];
        // Entries are stored blue, green, red, the byte order of a 24-bit row. Looking colours up
        // once here spares a conversion for each pixel.
        for (std::uint32_t i = 0; i < in->colors().size(); ++i) {
            const COLORREF c = monoToColour ? (i ? to->backgroundColor : to->textColor) : in->colorOf(i);
            table[i][0] = GetBValue(c);
            table[i][1] = GetGValue(c);
            table[i][2] = GetRValue(c);
        }
        const bool bytes = in->bitsPerPixel() == 8;
        for (std::int64_t row = top; row < bottom; ++row) {
            BYTE* o = out->row(int(row)) + 3 * left;
            // Inside these loops source is a row of pixels and x a source column; both hide the
            // parameters of the same name.
            const BYTE* source = in->row(int(row + dy));
            for (std::int64_t col = left; col < right; ++col, o += 3) {
                const std::int64_t x = col + dx;
                // The leftmost pixel is the highest bit of its byte: column 10 lies in byte 1 and
                // is shifted right by 7 - 2 = 5.
                const BYTE* c = table[bytes ? source[x] : (source[x >> 3] >> (7 - (x & 7))) & 1];
                o[0] = c[0];
                o[1] = c[1];
                o[2] = c[2];
            }
        }
        return TRUE;
    }
    const bool colourToMono = in->bitsPerPixel() != 1 && bpp == 1;
    // The two target colours are converted once, ahead of the loop. They are used only for
    // monochrome going to 8 bits, as 24-bit targets have returned above.
    const std::uint32_t zero = out->deviceValue(to->textColor), one = out->deviceValue(to->backgroundColor);
    for (std::int64_t row = top; row < bottom; ++row)
        for (std::int64_t col = left; col < right; ++col) {
            const std::uint32_t value = in->get(int(col + dx), int(row + dy));
            std::uint32_t result;
            // Equal formats arrive here only at 1 bit. Bitmaps of one depth whose formats differ
            // fall through to the last branch, which goes by colour rather than by raw value.
            if (in->sameFormat(*out))
                result = value;
            else if (monoToColour)
                result = value ? one : zero;
            else if (colourToMono)
                result = in->colorOf(value) == from->backgroundColor ? 1 : 0;
            else
                result = out->deviceValue(in->colorOf(value));
            out->put(int(col), int(row), result);
        }
    return TRUE;
}

// Answers CLR_INVALID for a bad handle, a context without a bitmap and a point outside the bitmap
// alike.
COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return CLR_INVALID;
    const Bitmap* bitmap = dc->bitmap.object.get();
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width() || y >= bitmap->height())
        return CLR_INVALID;
    return bitmap->colorOf(bitmap->get(x, y));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return CLR_INVALID;
    Bitmap* bitmap = dc->target();
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width() || y >= bitmap->height())
        return CLR_INVALID;
    // The colour is first turned into a value the bitmap can hold, and the answer is that value's
    // colour. It can therefore differ from the one asked for, for example on a monochrome bitmap.
    const std::uint32_t value = bitmap->deviceValue(color);
    bitmap->put(x, y, value);
    return bitmap->colorOf(value);
}
