// Lines, curves, rectangle fills, regions and paths.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiContext.h"
#include "platform/gdi/Painter.h"
#include "platform/gdi/Region.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gdi;

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

// Dash patterns of thin styled pens, in pixels: on, off, on, off ...
const std::vector<int> dashPattern{18, 6};
const std::vector<int> dotPattern{3, 3};
const std::vector<int> dashDotPattern{9, 6, 3, 6};
const std::vector<int> dashDotDotPattern{9, 3, 3, 3, 3, 3};

// Null stands for a solid line, which is what every style other than these four gets. The pointers
// refer to the constants above, so they stay valid while the library is loaded.
const std::vector<int>* dashesOf(int style) {
    switch (style) {
    case PS_DASH:
        return &dashPattern;
    case PS_DOT:
        return &dotPattern;
    case PS_DASHDOT:
        return &dashDotPattern;
    case PS_DASHDOTDOT:
        return &dashDotDotPattern;
    default:
        return nullptr;
    }
}

// Both limits are inclusive: 1073741824 passes and 1073741825 fails. The width of an accepted box
// can still reach 2^31, one more than an int holds, so later arithmetic on it needs a wider type.
bool curveBoxFits(int left, int top, int right, int bottom) {
    for (long long v : {left, top, right, bottom})
        if (v < -GdiContext::maxCurveCoordinate || v > GdiContext::maxCurveCoordinate) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    return true;
}

// Sets the last error itself, so callers only need to return their own failure value.
std::shared_ptr<Region> findRegion(HRGN handle) {
    auto region = HandleTable::instance().find<Region>(handle, ObjectKind::Region);
    if (!region)
        SetLastError(ERROR_INVALID_HANDLE);
    return region;
}

// Emptiness is tested first, so a region without pixels is reported as NULLREGION whatever its
// origin.
int regionType(const Bands& bands) {
    return bands.empty() ? NULLREGION : bands.isRectangle() ? SIMPLEREGION : COMPLEXREGION;
}

bool regionFault() { return GdiContext::faulted(GdiFault::Region); }

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = POINT{LONG(dc->x), LONG(dc->y)};
    dc->x = x;
    dc->y = y;
    // The dash count restarts here and not in LineTo, so a dash pattern runs on across the corners
    // of a chain of lines.
    dc->stylePhase = 0;
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
    auto dc = GdiContext::find(hdc);
    if (!dc || !position)
        return FALSE;
    *position = POINT{LONG(dc->x), LONG(dc->y)};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    // The old position is saved before it is replaced. The move happens even when nothing is
    // drawn, as on the screen context, with an invisible pen or inside an open path, so the next
    // line still starts in the right place.
    const std::int64_t x0 = dc->x, y0 = dc->y;
    dc->x = x;
    dc->y = y;
    Bitmap* bitmap = dc->target();
    const Pen& pen = *dc->pen.object;
    if (!bitmap || pen.invisible() || dc->pathState == DeviceContext::PathState::Open)
        return TRUE;
    Painter painter(*bitmap);
    const Painter::Ink ink{bitmap->deviceValue(pen.color), dc->mix};
    if (pen.thin()) {
        // The gap ink is handed over only in OPAQUE mode; a null pointer leaves the pixels in the
        // gaps as they are.
        const Painter::Ink gap{bitmap->deviceValue(dc->backgroundColor), dc->mix};
        painter.thinLine(x0, y0, x, y, ink, dashesOf(pen.style), dc->stylePhase,
                         dc->backgroundMode == OPAQUE ? &gap : nullptr);
    } else {
        painter.wideLine(x0, y0, x, y, pen.width, ink);
    }
    return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
    auto dc = GdiContext::find(hdc);
    if (!dc || !curveBoxFits(left, top, right, bottom))
        return FALSE;
    Bitmap* bitmap = dc->target();
    const Pen& pen = *dc->pen.object;
    if (!bitmap || pen.invisible() || dc->pathState == DeviceContext::PathState::Open)
        return TRUE;
    // Radials from the ellipse's centre through the centres of the start and end pixels.
    Painter::Sweep sweep{};
    sweep.centreX = (double(left) + right) / 2;
    sweep.centreY = (double(top) + bottom) / 2;
    const auto angle = [&](int px, int py) {
        // The vertical difference is negated because rows grow downwards, which makes angles grow
        // counter-clockwise as seen. For the box 0, 0, 10, 10 the centre is 5, 5, and pixel 9, 0
        // gives atan2(4.5, 4.5), an eighth of a turn.
        return std::atan2(-(py + 0.5 - sweep.centreY), px + 0.5 - sweep.centreX);
    };
    sweep.start = angle(startX, startY);
    const double end = angle(endX, endY);
    // Equal angles give an extent of 0, so this flag is what tells a whole outline from an empty
    // sweep.
    sweep.full = end == sweep.start;
    // The difference lies between minus one and plus one turn. Adding two turns keeps it positive,
    // since fmod would keep a negative sign. From angle 3 to -3 it is -6 + 12.566 = 6.566, which
    // leaves a short sweep of 0.283 across the left side.
    sweep.extent = std::fmod(end - sweep.start + 2 * twoPi, twoPi);
    const Painter::Ink ink{bitmap->deviceValue(pen.color), dc->mix};
    Painter(*bitmap).ellipse(left, top, right, bottom, &ink, pen.width, pen.style == PS_INSIDEFRAME, nullptr,
                             &sweep);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = GdiContext::find(hdc);
    if (!dc || !curveBoxFits(left, top, right, bottom))
        return FALSE;
    Bitmap* bitmap = dc->target();
    if (!bitmap || dc->pathState == DeviceContext::PathState::Open)
        return TRUE;
    const Pen& pen = *dc->pen.object;
    const Brush& brush = *dc->brush.object;
    // Both inks are prepared in any case; a null pointer below is what leaves out the outline or
    // the inside.
    const Painter::Ink penInk{bitmap->deviceValue(pen.color), dc->mix};
    const Painter::Ink brushInk{bitmap->deviceValue(brush.color), dc->mix};
    Painter(*bitmap).ellipse(left, top, right, bottom, pen.invisible() ? nullptr : &penInk, pen.width,
                             pen.style == PS_INSIDEFRAME, brush.hollow ? nullptr : &brushInk, nullptr);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return 0;
    auto brush = HandleTable::instance().find<Brush>(handle, ObjectKind::Brush);
    if (!brush || !rect) {
        // A bad brush handle takes precedence over a missing rectangle when both are wrong.
        SetLastError(brush ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    Bitmap* bitmap = dc->target();
    if (!bitmap || brush->hollow)
        return 1;
    // The brush replaces the pixels whatever the mix mode.
    Painter painter(*bitmap);
    const Painter::Ink ink{bitmap->deviceValue(brush->color), R2_COPYPEN};
    // Rows are clipped here, while the columns go to the painter as given. A rectangle from top -5
    // to bottom 3 fills rows 0 to 2, and one with bottom at or above top fills none.
    const std::int64_t from = std::max<std::int64_t>(rect->top, 0);
    const std::int64_t to = std::min<std::int64_t>(rect->bottom, bitmap->height());
    for (std::int64_t y = from; y < to; ++y)
        painter.run(y, rect->left, rect->right, ink);
    return 1;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    if (regionFault())
        return nullptr;
    return static_cast<HRGN>(
        HandleTable::instance().add(std::make_shared<Region>(Bands::rectangle(left, top, right, bottom))));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (regionFault())
        return nullptr;
    bool ok = false;
    Bands bands = Bands::ellipse(left, top, right, bottom, ok);
    // Failure is decided by the flag, not by whether the bands are empty.
    if (!ok) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HRGN>(HandleTable::instance().add(std::make_shared<Region>(std::move(bands))));
}

// Replaces the pixels of an existing region, which may also be one of the sources. All checks come
// before the assignment, so a refused call leaves the target as it was.
int CombineRgn(HRGN target, HRGN first, HRGN second, int mode) {
    auto result = findRegion(target);
    auto a = findRegion(first);
    if (!result || !a)
        return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    if (regionFault())
        return ERROR;
    if (mode == RGN_COPY) {
        // The copy is complete before the target changes, so target and first may be the same
        // region.
        Bands copy = a->bands;
        result->bands = std::move(copy);
        return regionType(result->bands);
    }
    // Looked up only after RGN_COPY has returned, so a copy works with any second handle, null
    // included.
    auto b = findRegion(second);
    if (!b)
        return ERROR;
    result->bands = Bands::combine(a->bands, b->bands, mode);
    return regionType(result->bands);
}

BOOL FillRgn(HDC hdc, HRGN handle, HBRUSH brushHandle) {
    auto dc = GdiContext::find(hdc);
    auto region = findRegion(handle);
    auto brush = HandleTable::instance().find<Brush>(brushHandle, ObjectKind::Brush);
    if (!dc || !region || !brush) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Bitmap* bitmap = dc->target();
    if (!bitmap || brush->hollow)
        return TRUE;
    Painter painter(*bitmap);
    const Painter::Ink ink{bitmap->deviceValue(brush->color), R2_COPYPEN};
    // Only rows inside the bitmap are visited, so a region far taller than the bitmap costs no
    // painting outside it.
    region->bands.forEachRun(0, bitmap->height(), [&](std::int64_t y, std::int64_t left, std::int64_t right) {
        painter.run(y, left, right, ink);
    });
    return TRUE;
}

// A bad handle also answers FALSE; only the last error set by findRegion tells it from a point
// outside.
BOOL PtInRegion(HRGN handle, int x, int y) {
    auto region = findRegion(handle);
    return region && region->bands.contains(x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN handle, RECT* box) {
    auto region = findRegion(handle);
    if (!region || !box)
        return ERROR;
    std::int64_t left, top, right, bottom;
    region->bands.box(left, top, right, bottom);
    *box = RECT{LONG(left), LONG(top), LONG(right), LONG(bottom)};
    return regionType(region->bands);
}

BOOL BeginPath(HDC hdc) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    // Starting again discards any earlier path, whether it was still open or already closed.
    dc->path.clear();
    dc->pathState = DeviceContext::PathState::Open;
    return TRUE;
}

BOOL EndPath(HDC hdc) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    // Only an open path can be closed, and FillPath accepts only a closed one, so the order is
    // BeginPath, text, EndPath, FillPath.
    if (dc->pathState != DeviceContext::PathState::Open) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->pathState = DeviceContext::PathState::Closed;
    return TRUE;
}

// Works in every path state, so it can be called without knowing whether a path exists.
BOOL AbortPath(HDC hdc) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    dc->path.clear();
    dc->pathState = DeviceContext::PathState::None;
    return TRUE;
}

BOOL FillPath(HDC hdc) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return FALSE;
    if (dc->pathState != DeviceContext::PathState::Closed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<DeviceContext::PathRun> runs;
    // Filling uses up the path. It is taken and the state reset before the brush is looked at, so
    // the path is gone even when a hollow brush paints nothing.
    runs.swap(dc->path);
    dc->pathState = DeviceContext::PathState::None;
    Bitmap* bitmap = dc->target();
    const Brush& brush = *dc->brush.object;
    if (!bitmap || brush.hollow)
        return TRUE;
    // Each pixel of the path is painted once, however many glyph runs cover it.
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        return a.y != b.y ? a.y < b.y : a.left < b.left;
    });
    Painter painter(*bitmap);
    const Painter::Ink ink{bitmap->deviceValue(brush.color), dc->mix};
    // Sorted runs that overlap or touch are merged: on one row, 2 to 6, 4 to 9 and 9 to 12 become
    // 2 to 12, while 15 to 16 stays separate. Painting a pixel twice would undo it under a mix
    // mode such as R2_XORPEN. The maximum is needed because a later run can end earlier, as 3 to 5
    // does inside 2 to 10.
    for (std::size_t i = 0; i < runs.size();) {
        const std::int64_t y = runs[i].y, left = runs[i].left;
        std::int64_t right = runs[i].right;
        std::size_t j = i + 1;
        while (j < runs.size() && runs[j].y == y && runs[j].left <= right)
            right = std::max(right, runs[j++].right);
        painter.run(y, left, right, ink);
        i = j;
    }
    return TRUE;
}
