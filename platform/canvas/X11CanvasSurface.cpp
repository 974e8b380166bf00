#include "platform/canvas/X11CanvasSurface.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

// The pixel memory of the pictures put on one display, kept from one paint to the next: a segment shared with
// the X server (MIT-SHM) where the display offers one, else memory of the process. A picture written into the
// shared segment is read by the server after the call returns, so the segment is written again only after the
// server has caught up (XSync).
class DisplayMemory {
public:
    explicit DisplayMemory(Display* display) : itsDisplay(display) {}

    // Memory for a picture of the size, shared with the server when allowed and possible; shared says which.
    char* take(std::size_t size, bool allowShared, bool& shared) {
        if (itsPending) {
            XSync(itsDisplay, False);
            itsPending = false;
        }
        shared = allowShared && useShared(size);
        if (shared)
            return itsSegment.shmaddr;
        if (itsPlain.size() < size)
            itsPlain.resize(size);
        return itsPlain.data();
    }
    XShmSegmentInfo* segment() { return &itsSegment; }
    void markPending() { itsPending = true; }
    Display* display() const { return itsDisplay; }

private:
    static int RecordError(Display*, XErrorEvent*) {
        gFailed = true;
        return 0;
    }

    bool useShared(std::size_t size) {
        if (itsSharedRefused)
            return false;
        if (itsSegment.shmaddr && itsCapacity >= size)
            return true;
        release();
        if (!XShmQueryExtension(itsDisplay)) {
            itsSharedRefused = true;
            return false;
        }
        itsSegment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (itsSegment.shmid < 0) {
            itsSharedRefused = true;
            return false;
        }
        void* address = shmat(itsSegment.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(itsSegment.shmid, IPC_RMID, nullptr);
            itsSharedRefused = true;
            return false;
        }
        itsSegment.shmaddr = static_cast<char*>(address);
        itsSegment.readOnly = False;
        // A display on another machine refuses the segment with an X error, which must not end the process.
        gFailed = false;
        XErrorHandler previous = XSetErrorHandler(&RecordError);
        const Bool attached = XShmAttach(itsDisplay, &itsSegment);
        XSync(itsDisplay, False);
        XSetErrorHandler(previous);
        // The segment goes when both sides have let it go.
        shmctl(itsSegment.shmid, IPC_RMID, nullptr);
        if (!attached || gFailed) {
            shmdt(itsSegment.shmaddr);
            itsSegment.shmaddr = nullptr;
            itsSharedRefused = true;
            return false;
        }
        itsCapacity = size;
        return true;
    }

    void release() {
        if (!itsSegment.shmaddr)
            return;
        XShmDetach(itsDisplay, &itsSegment);
        XSync(itsDisplay, False);
        shmdt(itsSegment.shmaddr);
        itsSegment.shmaddr = nullptr;
        itsCapacity = 0;
    }

    static inline bool gFailed = false;
    Display* itsDisplay;
    XShmSegmentInfo itsSegment{};
    std::size_t itsCapacity = 0;
    bool itsSharedRefused = false;
    bool itsPending = false;
    std::vector<char> itsPlain;
};

// The memory of each display the process paints on; displays live as long as the process (AWT's does).
std::mutex gMemoryLock;
std::vector<std::unique_ptr<DisplayMemory>> gMemories;

DisplayMemory& MemoryOf(Display* display) {
    for (auto& memory : gMemories)
        if (memory->display() == display)
            return *memory;
    gMemories.push_back(std::make_unique<DisplayMemory>(display));
    return *gMemories.back();
}

// An image header over memory it does not own.
struct ImageHeader {
    XImage* image = nullptr;
    ~ImageHeader() {
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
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

    std::lock_guard<std::mutex> hold(gMemoryLock);
    DisplayMemory& memory = MemoryOf(itsDisplay);
    // The layout the display wants, from a header without memory.
    ImageHeader probe;
    probe.image = XCreateImage(itsDisplay, visual, static_cast<unsigned>(itsDepth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!probe.image ||
        (probe.image->bits_per_pixel != 16 && probe.image->bits_per_pixel != 24 && probe.image->bits_per_pixel != 32))
        return false;
    const std::size_t size = static_cast<std::size_t>(probe.image->bytes_per_line) * static_cast<std::size_t>(height);
    bool shared = false;
    char* data = memory.take(size, true, shared);
    ImageHeader target;
    if (shared) {
        target.image = XShmCreateImage(itsDisplay, visual, static_cast<unsigned>(itsDepth), ZPixmap, data,
                                       memory.segment(), static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!target.image || target.image->bytes_per_line != probe.image->bytes_per_line) {
            // A layout of its own for shared images: the picture goes the plain way.
            ImageHeader refused;
            std::swap(refused.image, target.image);
            data = memory.take(size, false, shared);
        }
    }
    if (!shared) {
        std::swap(target.image, probe.image);
        target.image->data = data;
    }

    std::uint32_t table[256];
    const std::uint32_t* colors = nullptr;
    if (image.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            table[i] = Pixel(layout, image.colors[i] & 0x00FFFFFFu);
        colors = table;
    }
    const int sourceX = static_cast<int>(left - x);
    for (int row = 0; row < height; ++row)
        WriteRow(image, sourceX, static_cast<int>(top - y) + row, width, layout, colors, *target.image, row);

    GC gc = XCreateGC(itsDisplay, itsDrawable, 0, nullptr);
    if (!gc)
        return false;
    if (shared) {
        XShmPutImage(itsDisplay, itsDrawable, gc, target.image, 0, 0, static_cast<int>(left), static_cast<int>(top),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
        memory.markPending();
    } else {
        XPutImage(itsDisplay, itsDrawable, gc, target.image, 0, 0, static_cast<int>(left), static_cast<int>(top),
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XFreeGC(itsDisplay, gc);
    XFlush(itsDisplay);
    return true;
}
