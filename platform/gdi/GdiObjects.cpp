// Last error, device contexts, object selection and deletion, pens, brushes and drawing state.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiContext.h"
#include "platform/gdi/Region.h"

#include <algorithm>

using namespace gdi;

namespace {

// Each thread sees only its own failures. Successful calls here do not reset the value, so it is
// meaningful only right after a call has reported failure.
thread_local DWORD lastError = ERROR_SUCCESS;

// The virtual screen: a 24-bit device of this size at 96 dots per inch.
constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

// Replaces what a slot holds and moves the selection count from the old object to the new one; a
// null object just empties the slot. Stock objects are not counted because they are never deleted.
// Selecting the same object again goes down by one and up by one, so its count stays right.
// Callers hold the table's mutex, which guards the counts.
template <typename T>
void swapSelection(DeviceContext::Selected<T>& slot, void* handle, std::shared_ptr<T> object) {
    if (slot.object && !slot.object->stock)
        --slot.object->selections;
    slot = {handle, std::move(object)};
    if (slot.object && !slot.object->stock)
        ++slot.object->selections;
}

} // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

// The returned pointer shares ownership, so the context stays alive for the caller even if its
// handle is deleted meanwhile. Callers only need to return their own failure value, since the last
// error is already set here.
std::shared_ptr<DeviceContext> GdiContext::find(HDC hdc) {
    auto dc = HandleTable::instance().find<DeviceContext>(hdc, ObjectKind::DeviceContext);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// Asking uses up one armed failure, so a creating function must call this once per attempt and
// give up when it returns true.
bool GdiContext::faulted(GdiFault fault) {
    if (!GdiFaults::take(fault))
        return false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
}

HDC CreateCompatibleDC(HDC reference) {
    // A null reference is accepted. A given one is only checked for validity, and this happens
    // before the fault test so that a bad handle does not use up an armed failure.
    if (reference && !GdiContext::find(reference))
        return nullptr;
    if (GdiContext::faulted(GdiFault::MemoryContext))
        return nullptr;
    auto& table = HandleTable::instance();
    return static_cast<HDC>(table.add(table.newDeviceContext(false)));
}

BOOL DeleteDC(HDC hdc) {
    auto& table = HandleTable::instance();
    // The lock spans lookup, deselection and removal, so no other thread can select into the
    // context halfway through. The mutex is not recursive, hence the Locked variants of the
    // table's methods.
    std::lock_guard<std::mutex> lock(table.mutex());
    auto object = table.findLocked(hdc);
    if (!object || object->kind() != ObjectKind::DeviceContext) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The selected objects survive their device context.
    auto& dc = static_cast<DeviceContext&>(*object);
    // The type argument is spelled out because a bare nullptr gives the compiler nothing to deduce
    // it from.
    swapSelection<Pen>(dc.pen, nullptr, nullptr);
    swapSelection<Brush>(dc.brush, nullptr, nullptr);
    swapSelection<Font>(dc.font, nullptr, nullptr);
    // Bitmaps record their context in a back pointer instead of a count. Left set, it would dangle
    // once the context is gone, and DeleteObject would refuse the bitmap with ERROR_BUSY.
    if (dc.bitmap.object && dc.bitmap.object->selectedIn == &dc)
        dc.bitmap.object->selectedIn = nullptr;
    dc.bitmap = {};
    table.removeLocked(hdc);
    return TRUE;
}

// The window is ignored: each call adds a new screen context to the table, which the caller has to
// give back through ReleaseDC.
HDC GetDC(HWND) {
    if (GdiContext::faulted(GdiFault::ScreenContext))
        return nullptr;
    auto& table = HandleTable::instance();
    return static_cast<HDC>(table.add(table.newDeviceContext(true)));
}

HDC GetWindowDC(HWND window) { return GetDC(window); }

int ReleaseDC(HWND, HDC hdc) {
    auto dc = GdiContext::find(hdc);
    // A memory context is turned away with 0 and stays alive; it has to go through DeleteDC.
    if (!dc || !dc->screen)
        return 0;
    return DeleteDC(hdc);
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!GdiContext::find(hdc))
        return 0;
    switch (index) {
    case HORZRES:
        return screenWidth;
    case VERTRES:
        return screenHeight;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

BOOL GdiFlush() { return TRUE; } // drawing is never deferred

HGDIOBJ GetStockObject(int which) { return HandleTable::instance().stock(which); }

// Puts an object into the slot of its kind and returns the handle that was there, which callers
// select back before deleting their own. For example, a new pen has count 0; selecting it makes 1
// and DeleteObject answers ERROR_BUSY; selecting the previous pen back makes 0 and deletion works.
// Lookup and counting share one lock, so a deletion cannot slip in between.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    auto& table = HandleTable::instance();
    std::lock_guard<std::mutex> lock(table.mutex());
    auto dcObject = table.findLocked(hdc);
    auto object = table.findLocked(handle);
    if (!dcObject || dcObject->kind() != ObjectKind::DeviceContext || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto& dc = static_cast<DeviceContext&>(*dcObject);
    void* previous = nullptr;
    switch (object->kind()) {
    case ObjectKind::Pen:
        // The old handle must be read before the swap overwrites the slot.
        previous = dc.pen.handle;
        swapSelection(dc.pen, handle, std::static_pointer_cast<Pen>(object));
        return previous;
    case ObjectKind::Brush:
        previous = dc.brush.handle;
        swapSelection(dc.brush, handle, std::static_pointer_cast<Brush>(object));
        return previous;
    case ObjectKind::Font:
        previous = dc.font.handle;
        swapSelection(dc.font, handle, std::static_pointer_cast<Font>(object));
        return previous;
    case ObjectKind::Bitmap: {
        // A bitmap goes into one memory device context at a time.
        auto bitmap = std::static_pointer_cast<Bitmap>(object);
        if (dc.screen) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Selecting a bitmap again into the context that already holds it is allowed.
        if (!bitmap->stock && bitmap->selectedIn && bitmap->selectedIn != &dc) {
            SetLastError(ERROR_BUSY);
            return nullptr;
        }
        previous = dc.bitmap.handle;
        // The old bitmap is released before the new one is marked. If both are the same bitmap,
        // the mark is cleared and then set again; the reverse order would leave it unmarked while
        // selected.
        if (dc.bitmap.object && dc.bitmap.object->selectedIn == &dc)
            dc.bitmap.object->selectedIn = nullptr;
        dc.bitmap = {handle, bitmap};
        if (!bitmap->stock)
            bitmap->selectedIn = &dc;
        return previous;
    }
    // A device context passed as the object also ends up here.
    default:
        // Regions are not selected: this layer draws without clip regions.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
    auto dc = GdiContext::find(hdc);
    if (!dc)
        return nullptr;
    switch (kind) {
    case OBJ_PEN:
        return dc->pen.handle;
    case OBJ_BRUSH:
        return dc->brush.handle;
    case OBJ_FONT:
        return dc->font.handle;
    case OBJ_BITMAP:
        return dc->bitmap.handle;
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ handle) {
    auto& table = HandleTable::instance();
    std::lock_guard<std::mutex> lock(table.mutex());
    auto object = table.findLocked(handle);
    if (!object || object->kind() == ObjectKind::DeviceContext) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object reports success and leaves it in place, so callers need not tell
    // stock handles from their own.
    if (object->stock)
        return TRUE;
    // An object selected into a device context stays until it is deselected.
    const bool selected = object->kind() == ObjectKind::Bitmap
                              ? static_cast<Bitmap&>(*object).selectedIn != nullptr
                              : object->selections > 0;
    if (selected) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    table.removeLocked(handle);
    return TRUE;
}

int GetObjectA(HGDIOBJ handle, int size, void* out) {
    auto bitmap = HandleTable::instance().find<Bitmap>(handle, ObjectKind::Bitmap);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed; the size argument is not looked at in that case.
    if (!out)
        return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Row size example: 3 pixels of 24 bits are 72 bits, (72 + 15) / 16 = 5 words, so 10 bytes,
    // where 32-bit rounding would give 12. The product is taken in 64 bits so that wide bitmaps do
    // not overflow.
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = bitmap->width();
    info.bmHeight = bitmap->height();
    // Device-dependent rows are counted in whole 16-bit words, section rows in 32-bit words.
    info.bmWidthBytes = bitmap->section()
                            ? bitmap->stride()
                            : LONG(((std::int64_t(bitmap->width()) * bitmap->bitsPerPixel() + 15) / 16) * 2);
    info.bmPlanes = 1;
    info.bmBitsPixel = WORD(bitmap->bitsPerPixel());
    info.bmBits = bitmap->section() ? bitmap->bits() : nullptr;
    *static_cast<BITMAP*>(out) = info;
    return int(sizeof(BITMAP));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (GdiContext::faulted(GdiFault::Pen))
        return nullptr;
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Negative widths become 0 and large ones stop at 65536. Widths 0 and 1 both count as thin
    // below.
    width = width < 0 ? 0 : std::min(width, 1 << 16);
    // Dotted and dashed styles exist only for thin pens; wider ones are solid.
    if (width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
        style = PS_SOLID;
    return static_cast<HPEN>(HandleTable::instance().add(std::make_shared<Pen>(style, width, color & 0xFFFFFF)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    if (GdiContext::faulted(GdiFault::Brush))
        return nullptr;
    return static_cast<HBRUSH>(HandleTable::instance().add(std::make_shared<Brush>(false, color & 0xFFFFFF)));
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    // Masking off the top byte means a stored colour can never equal CLR_INVALID, which is kept
    // for failure.
    return GdiContext::exchange(hdc, &DeviceContext::textColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc) { return GdiContext::read(hdc, &DeviceContext::textColor, CLR_INVALID); }

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return GdiContext::exchange(hdc, &DeviceContext::backgroundColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc) { return GdiContext::read(hdc, &DeviceContext::backgroundColor, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        // With both a bad mode and a bad handle, the handle is the error reported. The 0 returned
        // is not a valid mode, so it cannot be mistaken for a previous one.
        SetLastError(GdiContext::find(hdc) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    return GdiContext::exchange(hdc, &DeviceContext::backgroundMode, mode, 0);
}

int GetBkMode(HDC hdc) { return GdiContext::read(hdc, &DeviceContext::backgroundMode, 0); }

int SetROP2(HDC hdc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) {
        SetLastError(GdiContext::find(hdc) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    return GdiContext::exchange(hdc, &DeviceContext::mix, mode, 0);
}

int GetROP2(HDC hdc) { return GdiContext::read(hdc, &DeviceContext::mix, 0); }
