/*
 * Sets up a bitmap that drawing calls reach through a device context, then turns the result into
 * text or bytes that tests can compare. Drawing goes in through dc. Pictures and the ink box come
 * back through GetPixel, while snapshot and direct access to bits see the stored bytes. The
 * constructor fills the bitmap and reads the background back, and later comparisons rely on that
 * value.
 */
#pragma once

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// A memory device context with a top-down section bitmap selected, for drawing tests. Pictures are
// written as rows of characters: '.' for a pixel still holding the background, '#' for any other.
class GdiTestSurface {
public:
    GdiTestSurface(int width, int height, int bitsPerPixel = 24, COLORREF background = RGB(0, 0, 0))
        : width(width), height(height) {
        // BITMAPINFO declares room for one colour, so the buffer is sized for a full table of 256.
        // The vector zeroes the header fields not set below.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, so bits[0] belongs to the top left
        // pixel.
        bmi->bmiHeader.biHeight = -height;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = WORD(bitsPerPixel);
        auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        // A grey ramp makes an 8-bit pixel's index equal its grey level: 0xCC in memory is
        // RGB(0xCC, 0xCC, 0xCC).
        for (int i = 0; i < 256; ++i)
            colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        previous = SelectObject(dc, bitmap);
        // Rows are padded to whole 4-byte units: 7 pixels at 24 bits are 21 bytes, stored in 24.
        stride = ((width * bitsPerPixel + 31) / 32) * 4;
        fill(background);
        // Read back because a shallow bitmap may hold a different colour from the one requested.
        this->background = GetPixel(dc, 0, 0);
    }
    ~GdiTestSurface() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A copy would delete the same handles a second time.
    GdiTestSurface(const GdiTestSurface&) = delete;
    GdiTestSurface& operator=(const GdiTestSurface&) = delete;

    // Leaves the background member alone, so filling with another colour counts as ink.
    void fill(COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }

    std::string picture() const {
        return mark([this](COLORREF c) { return c != background; });
    }
    // The picture of one colour: '#' where the pixel is that colour.
    std::string pictureOf(COLORREF color) const {
        return mark([color](COLORREF c) { return c == color; });
    }
    template <typename Test> std::string mark(Test marked) const {
        std::string out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                out += marked(GetPixel(dc, x, y)) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    // The copy includes the padding bytes at the row ends.
    std::vector<BYTE> snapshot() const { return std::vector<BYTE>(bits, bits + std::size_t(stride) * height); }

    // Ink box (left, top, right, bottom exclusive) of the pixels differing from the background; all 0
    // when there are none.
    RECT inkBox() const {
        // Starts inside out so that the first ink pixel sets all four sides.
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(dc, x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right == 0 ? RECT{0, 0, 0, 0} : box;
    }

    static std::string rows(std::initializer_list<const char*> lines) {
        std::string out;
        for (const char* line : lines)
            out += std::string(line) + '\n';
        return out;
    }

    const int width, height;
    int stride = 0;
    COLORREF background = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    BYTE* bits = nullptr;
};
