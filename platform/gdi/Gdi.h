#pragma once

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/GdiTypes.h"

// The raster drawing layer: device contexts over device-independent bitmaps, pens, brushes, regions,
// paths and monochrome text, with the classic calls' shapes and pixel rules. There is no display: the
// screen context is a virtual 24-bit device without pixels, and text comes from installed scalable fonts
// through fontconfig and FreeType. Handles are checked: a deleted or foreign handle fails the call
// (ERROR_INVALID_HANDLE) instead of touching memory. All calls are thread-safe as far as the handle
// table goes; one device context is drawn on by one thread at a time.
//
// Pixel rules (a pixel's centre is its integer coordinate):
// - Lines with a pen of width 0 or 1 light one pixel per step of the longer axis, from the start up to
//   but not including the end; where the ideal line lies exactly half-way between two pixels, the pixel
//   with the smaller coordinate is taken, so a line and its reverse differ only in the excluded end.
//   Dotted and dashed styles count pixels from the last MoveToEx; their gaps take the background colour
//   when the background mode is OPAQUE. Styles apply to width 0 and 1 only; wider styled pens draw solid.
// - Wider pens draw the segment with round ends: the pixels whose point (x + 1/256, y + 1/256) lies
//   within half the width of the segment. The end pixel is included.
// - Ellipse (left, top, right, bottom) covers the pixels whose centre (x + 0.5, y + 0.5) lies in the
//   ellipse inscribed in the box (boundary included); right and bottom are therefore exclusive. Inverted
//   boxes are ordered first; an empty box draws nothing. A pen of width 0 or 1 paints the pixels of that
//   set that have a 4-neighbour outside it, the brush the rest. A wider pen paints the band between the
//   set for the box grown by width / 2 and the one for the box shrunk by width - width / 2
//   (PS_INSIDEFRAME: the box itself and the box shrunk by width). Arc paints the same outline, limited
//   to the counter-clockwise sweep from the start radial to the end radial (the whole outline when the
//   two radials coincide). CreateEllipticRgn holds exactly the pixels Ellipse paints for the same box.
// - FillRect and rectangular regions cover left <= x < right, top <= y < bottom.
// - Text is monochrome (no smoothing). A font's positive height is its cell height (ascent + descent),
//   a negative one its em height. Weights of 600 and above take the bold face (made bold when the
//   family has none). Characters are Windows-1252.

// Last error of the calling thread, set by the calls of this layer that fail.
GDI_API DWORD GetLastError();
GDI_API void SetLastError(DWORD error);

// Device contexts.
GDI_API HDC CreateCompatibleDC(HDC reference);
GDI_API BOOL DeleteDC(HDC hdc);
GDI_API HDC GetDC(HWND window);
GDI_API HDC GetWindowDC(HWND window);
GDI_API int ReleaseDC(HWND window, HDC hdc);
GDI_API int GetDeviceCaps(HDC hdc, int index);
GDI_API BOOL GdiFlush();

// Objects. A memory device context starts with the black pen, the white brush, the system font and a
// shared 1 x 1 monochrome bitmap (never drawn on); the screen context has no bitmap. A bitmap goes into
// one memory device context at a time. An object selected into a device context is not deleted
// (DeleteObject fails with ERROR_BUSY); deleting a device context leaves its objects alive. Stock objects
// are never deleted. Regions are not selected (no clip regions); GetObjectA describes bitmaps only.
GDI_API HGDIOBJ GetStockObject(int which);
GDI_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
GDI_API HGDIOBJ GetCurrentObject(HDC hdc, UINT kind);
GDI_API BOOL DeleteObject(HGDIOBJ object);
GDI_API int GetObjectA(HGDIOBJ object, int size, void* out);
GDI_API HPEN CreatePen(int style, int width, COLORREF color);
GDI_API HBRUSH CreateSolidBrush(COLORREF color);

// Bitmaps of 1, 8 or 24 bits, rows padded to 4 bytes (up to 1 GiB of pixels). Section bitmaps keep
// the caller's row order (negative height: from the top) and colour table, and hand out their pixels,
// valid until the bitmap is deleted. CreateBitmap takes 1 or 24 bits with rows padded to 2 bytes, and an
// empty size gives a 1 x 1 monochrome bitmap, as CreateCompatibleBitmap does; a compatible bitmap is like
// the bitmap selected into a memory context (monochrome for a new one) or 24-bit for the screen.
// GetDIBits gives the bitmap's own depth or 24 bits, rows padded to 4 bytes, bottom-up for a positive
// height. BitBlt copies (SRCCOPY only), clipped to both bitmaps; monochrome 0 becomes the target's text
// colour and 1 its background colour, and a colour becomes monochrome 1 when it is the source's
// background colour.
GDI_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                 DWORD offset);
GDI_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
GDI_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
GDI_API int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                      UINT usage);
GDI_API BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    DWORD rop);
GDI_API COLORREF GetPixel(HDC hdc, int x, int y);
GDI_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

// Drawing state.
GDI_API COLORREF SetTextColor(HDC hdc, COLORREF color);
GDI_API COLORREF GetTextColor(HDC hdc);
GDI_API COLORREF SetBkColor(HDC hdc, COLORREF color);
GDI_API COLORREF GetBkColor(HDC hdc);
GDI_API int SetBkMode(HDC hdc, int mode);
GDI_API int GetBkMode(HDC hdc);
GDI_API int SetROP2(HDC hdc, int mode);
GDI_API int GetROP2(HDC hdc);

// Lines, curves, fills. Ellipse and Arc refuse boxes with a coordinate beyond +-2^30 (FALSE,
// ERROR_INVALID_PARAMETER); lines and fills take any coordinates and draw what is visible.
GDI_API BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
GDI_API BOOL GetCurrentPositionEx(HDC hdc, POINT* position);
GDI_API BOOL LineTo(HDC hdc, int x, int y);
GDI_API BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);
GDI_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
GDI_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

// Regions. An elliptic region of more than 2^20 rows cannot be made (null, ERROR_NOT_ENOUGH_MEMORY).
GDI_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
GDI_API HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
GDI_API int CombineRgn(HRGN target, HRGN first, HRGN second, int mode);
GDI_API BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
GDI_API BOOL PtInRegion(HRGN region, int x, int y);
GDI_API int GetRgnBox(HRGN region, RECT* box);

// Paths: while a path is open, text adds its glyph pixels to the path instead of drawing; FillPath then
// paints those pixels with the selected brush through the mix mode (SetROP2). Other drawing inside the
// bracket draws nothing and adds nothing.
GDI_API BOOL BeginPath(HDC hdc);
GDI_API BOOL EndPath(HDC hdc);
GDI_API BOOL AbortPath(HDC hdc);
GDI_API BOOL FillPath(HDC hdc);

// Text. CreateFontA uses height, weight, italic and face (31 characters at most); cell or em heights
// beyond 512 pixels are made 512. DrawTextA knows DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM (these
// two with DT_SINGLELINE only), DT_SINGLELINE, DT_NOCLIP, DT_CALCRECT and DT_NOPREFIX; several lines break
// at CR, LF and CR LF; "&x" draws x underlined and "&&" an ampersand unless DT_NOPREFIX. The background
// mode OPAQUE fills each line's cell with the background colour; text ignores the mix mode.
GDI_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                          DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                          DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
GDI_API int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);
GDI_API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);
GDI_API BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);
