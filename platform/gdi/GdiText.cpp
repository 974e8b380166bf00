// Fonts and text: DrawTextA with its format flags, text extents and metrics.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiContext.h"
#include "platform/gdi/Painter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace gdi;

namespace {

// One line of text as drawn: its characters after prefix processing and which of them are underlined.
struct Line {
    std::string text;
    // Indexes into text after prefix processing, in ascending order; the drawing loop relies on
    // that order.
    std::vector<std::size_t> underlined;
    // Filled in by DrawTextA once the glyphs are prepared.
    std::int64_t width = 0;
};

// Sums the advances of the text. The cast keeps bytes from 0x80 up from turning into negative
// glyph numbers where char is signed.
std::int64_t advanceOf(const SizedFace& face, const std::string& text) {
    std::int64_t width = 0;
    for (char c : text)
        width += face.glyph(static_cast<unsigned char>(c)).advance;
    return width;
}

// "&&" draws "&"; "&x" draws x underlined; a last lone "&" draws nothing.
Line withPrefixes(const char* text, std::size_t length, bool prefixes) {
    // Example: "&Save && e&xit" becomes "Save & exit" with positions 0 and 8 underlined.
    Line line;
    if (!prefixes) {
        line.text.assign(text, length);
        return line;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '&') {
            line.text += text[i];
            continue;
        }
        if (++i >= length)
            break;
        // The current size is the position the character is about to take, so it is recorded
        // before the append.
        if (text[i] != '&')
            line.underlined.push_back(line.text.size());
        line.text += text[i];
    }
    return line;
}

// Halves rounding down, also below zero: -3 gives -2, where plain division would give -1. Centred
// text larger than its rectangle therefore shifts in the same direction as text that fits.
std::int64_t floorHalf(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Fails both when no font is selected and when the selected font has no face, so callers can use
// the result without further checks once it is not null.
std::shared_ptr<const SizedFace> faceOf(const DeviceContext& dc) {
    auto face = dc.font.object ? dc.font.object->face() : nullptr;
    if (!face)
        SetLastError(ERROR_INVALID_PARAMETER);
    return face;
}

} // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    if (GdiContext::faulted(GdiFault::Font))
        return nullptr;
    // The face name fits a 32-byte field: 31 characters are kept.
    std::string name = face ? std::string(face, strnlen(face, LF_FACESIZE - 1)) : std::string();
    // Only height, weight, italic and face name shape the font. The face is checked before the
    // font enters the table, so no handle is handed out for a font that cannot draw.
    auto font = std::make_shared<Font>(FontRequest{height, weight, italic != 0, name});
    if (!font->face()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HFONT>(HandleTable::instance().add(std::move(font)));
}

// Works in stages: split the text into lines, measure them, place them in the rectangle, then
// paint or record them. The result is a height, also when nothing ends up visible; 0 stands for
// failure or empty text.
int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return 0;
    if (!text || !rect || count < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length = count == -1 ? std::strlen(text) : std::size_t(count);
    // Empty text leaves the rectangle untouched, even with DT_CALCRECT.
    if (length == 0)
        return 0;
    auto face = faceOf(*dc);
    if (!face)
        return 0;

    // Several lines break at CR, LF or CR LF; a single line keeps them as characters without width.
    const bool single = format & DT_SINGLELINE;
    const bool prefixes = !(format & DT_NOPREFIX);
    std::vector<Line> lines;
    // "a\r\nb" gives two lines, as the pair is skipped in one step. "a\n" gives one, because a
    // break at the very end opens no further line, while "a\n\nb" keeps its empty middle line.
    for (std::size_t at = 0; at <= length;) {
        std::size_t end = at;
        if (single)
            end = length;
        else
            while (end < length && text[end] != '\r' && text[end] != '\n')
                ++end;
        lines.push_back(withPrefixes(text + at, end - at, prefixes));
        if (end >= length)
            break;
        at = end + (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n' ? 2 : 1);
        if (at >= length && !single)
            break;
    }
    std::int64_t widest = 0;
    for (Line& line : lines) {
        // The glyphs are prepared before advanceOf and the drawing loop below look them up.
        FontEngine::instance().prepare(*face, line.text.data(), line.text.size());
        line.width = advanceOf(*face, line.text);
        widest = std::max(widest, line.width);
    }
    const std::int64_t lineHeight = face->height;
    const std::int64_t total = lineHeight * std::int64_t(lines.size());
    // Measuring moves only the right and bottom edges, whatever the alignment flags, and draws
    // nothing. The sums are made in 64 bits and capped to fit the rectangle's fields.
    if (format & DT_CALCRECT) {
        rect->right = LONG(std::min<std::int64_t>(rect->left + widest, INT_MAX));
        rect->bottom = LONG(std::min<std::int64_t>(rect->top + total, INT_MAX));
        return int(std::min<std::int64_t>(total, INT_MAX));
    }

    // Vertical alignment applies to single lines only, and DT_BOTTOM wins over DT_VCENTER. With a
    // rectangle from 10 to 40 and a line height of 16, centring gives top 17 and bottom alignment
    // gives 24. The result is then the distance from the rectangle's top to the text's lower edge:
    // 23 and 30.
    std::int64_t top = rect->top;
    if (single && (format & DT_BOTTOM))
        top = std::int64_t(rect->bottom) - lineHeight;
    else if (single && (format & DT_VCENTER))
        top = rect->top + floorHalf(std::int64_t(rect->bottom) - rect->top - lineHeight);
    const int result = int(std::clamp<std::int64_t>(
        single && (format & (DT_BOTTOM | DT_VCENTER)) ? top + lineHeight - rect->top : total, INT_MIN, INT_MAX));

    Bitmap* bitmap = dc->target();
    const bool recording = dc->pathState == DeviceContext::PathState::Open;
    // A path can be recorded without a bitmap. With neither there is nothing to draw on, yet the
    // height is still a valid answer.
    if (!bitmap && !recording)
        return result;
    // Clipped to the rectangle unless DT_NOCLIP; a path records what would be drawn.
    std::int64_t clipLeft = LLONG_MIN / 4, clipTop = LLONG_MIN / 4, clipRight = LLONG_MAX / 4,
                 clipBottom = LLONG_MAX / 4;
    if (!(format & DT_NOCLIP)) {
        clipLeft = rect->left;
        clipTop = rect->top;
        clipRight = rect->right;
        clipBottom = rect->bottom;
    }
    // When a bitmap is present its bounds limit recorded paths as well, not just painting.
    if (bitmap) {
        clipLeft = std::max<std::int64_t>(clipLeft, 0);
        clipTop = std::max<std::int64_t>(clipTop, 0);
        clipRight = std::min<std::int64_t>(clipRight, bitmap->width());
        clipBottom = std::min<std::int64_t>(clipBottom, bitmap->height());
    }
    if (clipLeft >= clipRight || clipTop >= clipBottom)
        return result;
    std::unique_ptr<Painter> painter;
    if (bitmap)
        painter = std::make_unique<Painter>(*bitmap, clipLeft, clipTop, clipRight, clipBottom);
    const Painter::Ink textInk{bitmap ? bitmap->deviceValue(dc->textColor) : 0, R2_COPYPEN};
    const Painter::Ink backInk{bitmap ? bitmap->deviceValue(dc->backgroundColor) : 0, R2_COPYPEN};
    // Sends one horizontal run, right end excluded, to the open path or to the bitmap. Recorded
    // runs are clipped here by hand because they bypass the painter. The painter is never null in
    // the other branch: without recording, a missing bitmap has already returned above.
    const auto paint = [&](std::int64_t y, std::int64_t left, std::int64_t right) {
        if (recording) {
            left = std::max(left, clipLeft);
            right = std::min(right, clipRight);
            if (y >= clipTop && y < clipBottom && left < right)
                dc->path.push_back({y, left, right});
        } else {
            painter->run(y, left, right, textInk);
        }
    };

    const std::int64_t margin = 2 * std::int64_t(face->maxWidth) + face->height; // widest reach of a glyph
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const std::int64_t y = top + std::int64_t(i) * lineHeight;
        if (y >= clipBottom || y + lineHeight <= clipTop)
            continue;
        std::int64_t x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + floorHalf(std::int64_t(rect->right) - rect->left - line.width);
        else if (format & DT_RIGHT)
            x = std::int64_t(rect->right) - line.width;
        // The background goes down before the glyphs so that it does not cover them, spans only
        // the line's own width, and is left out of a recorded path.
        if (!recording && dc->backgroundMode == OPAQUE)
            for (std::int64_t row = y; row < y + lineHeight; ++row)
                painter->run(row, x, x + line.width, backInk);
        const std::int64_t baseline = y + face->ascent;
        std::size_t nextUnderline = 0;
        for (std::size_t c = 0; c < line.text.size(); ++c) {
            const SizedFace::Glyph& glyph = face->glyph(static_cast<unsigned char>(line.text[c]));
            // Past the right edge the rest of the line is dropped, but characters left of the clip
            // are only skipped, since x must still add up their advances. The unclipped limits are
            // a quarter of the 64-bit range, which leaves room for adding the margin.
            if (x > clipRight + margin)
                break;
            if (x + margin >= clipLeft)
                for (const SizedFace::Run& run : glyph.runs)
                    paint(baseline + run.dy, x + run.dx0, x + run.dx1);
            // One forward cursor suffices because the positions ascend. The underline lies one row
            // below the baseline and covers the full advance.
            if (nextUnderline < line.underlined.size() && line.underlined[nextUnderline] == c) {
                paint(baseline + 1, x, x + glyph.advance);
                ++nextUnderline;
            }
            x += glyph.advance;
        }
    }
    return result;
}

// Measures one run of characters as it stands: "&" counts as a character and line breaks do not
// start a new line, unlike in DrawTextA. A count of -1 is refused, and null text is accepted only
// with a count of 0, which gives width 0 and the normal line height.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    if (count < 0 || (!text && count > 0) || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto face = faceOf(*dc);
    if (!face)
        return FALSE;
    FontEngine::instance().prepare(*face, text, std::size_t(count));
    std::int64_t width = 0;
    for (int i = 0; i < count; ++i)
        width += face->glyph(static_cast<unsigned char>(text[i])).advance;
    size->cx = LONG(std::min<std::int64_t>(width, INT_MAX));
    size->cy = face->height;
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    auto face = faceOf(*dc);
    if (!face || !metrics)
        return FALSE;
    // Fields not assigned below, such as tmOverhang and tmExternalLeading, stay 0.
    TEXTMETRICA m{};
    m.tmHeight = face->height;
    m.tmAscent = face->ascent;
    m.tmDescent = face->descent;
    m.tmInternalLeading = face->internalLeading;
    m.tmAveCharWidth = face->averageWidth;
    m.tmMaxCharWidth = face->maxWidth;
    m.tmWeight = face->weight;
    // Matches the 96 dots per inch that GetDeviceCaps reports.
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = face->italic ? 1 : 0;
    m.tmPitchAndFamily = 0x06; // variable pitch, TrueType
    *metrics = m;
    return TRUE;
}
