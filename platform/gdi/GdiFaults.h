#pragma once

#include "platform/gdi/GdiApi.h"

// Failures of the drawing layer that callers must survive, forced on purpose by tests: while a fault is
// armed, the calls of its kind fail as they would when the system runs out of resources (a null handle
// or ERROR, last error ERROR_NOT_ENOUGH_MEMORY).
enum class GdiFault {
    Pen,           // CreatePen
    Brush,         // CreateSolidBrush
    Region,        // CreateRectRgn, CreateEllipticRgn, CombineRgn
    ScreenContext, // GetDC, GetWindowDC
    MemoryContext, // CreateCompatibleDC
    Bitmap,        // CreateDIBSection, CreateBitmap, CreateCompatibleBitmap
    Font,          // CreateFontA
};

class GDI_API GdiFaults {
public:
    // Makes the next `times` calls of the kind fail; a negative count fails them until cleared.
    static void arm(GdiFault fault, int times = -1);
    static void clear(GdiFault fault);
    static void clearAll();
    // True (and one failure used up) when a call of the kind must fail now.
    static bool take(GdiFault fault);
};
