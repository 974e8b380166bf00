// The annotation-only redraw of a 1024 x 1280 picture: the rendered 8-bit image copied into a 24-bit
// section bitmap, then 1000 annotation shapes outlined and filled and 100 lines of text drawn over it,
// as the renderer does when only the annotations change (budget: 10 ms). There is no independent
// rasteriser with the same pixel rules to compare with; the figure is reported against the budget.
#include "bench/BenchMain.h"
#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures how long an annotation redraw takes and sets it against budgetMs. One Scene, built on
// first use from a fixed seed, holds the picture, the shapes, the texts and the target bitmap. A
// frame is copyPicture, which wipes the previous drawing, then drawShapes, then drawTexts. The
// benchmarks time the whole frame, each step alone and a set of exclusive-or lines; main then
// times 50 more frames for the summary. They all draw through the same targetDc, so whatever pen,
// brush, font or mix mode a step selects must be put back.
constexpr int width = 1024, height = 1280;
constexpr double budgetMs = 10.0;

// BITMAPINFO declares room for one colour only, hence the larger buffer: 40 + 256 x 4 = 1064
// bytes. The negative height makes the rows run from the top down. The pixels returned through
// bits belong to the bitmap and go when it is deleted.
HBITMAP section(int bpp, void** bits) {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    bmi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, WORD(bpp), 0, 0, 0, 0, 0, 0};
    auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // A grey ramp, so an 8-bit pixel of 100 shows as RGB(100, 100, 100). The 24-bit section does
    // not need the table.
    for (int i = 0; i < 256; ++i)
        colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

// The box may reach past the picture: left goes up to 1023 and the size up to 120, so right can be
// 1143, and drawing has to clip.
struct Shape {
    int kind; // 0 ellipse, 1 rectangle, 2 measurement line with ticks
    int left, top, right, bottom;
    int width;
    COLORREF colour;
};

struct Scene {
    Scene() {
        // The fixed seed gives the same scene on every run, which keeps timings comparable.
        std::mt19937 random(42);
        std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1), size(6, 120), pen(1, 6), kind(0, 2);
        for (int i = 0; i < 1000; ++i) {
            const int l = x(random), t = y(random);
            // A first draw of 1 to 4 gives width 1; otherwise a second draw picks 1 to 6. Width 1
            // thus comes up in 4/6 + 2/6 x 1/6, about 72 percent. Braces evaluate left to right,
            // so reordering the fields changes the scene.
            shapes.push_back(Shape{kind(random), l, t, l + size(random), t + size(random), pen(random) <= 4 ? 1 : pen(random),
                                   RGB(BYTE(random()), BYTE(random()), BYTE(random()))});
        }
        for (int i = 0; i < 100; ++i)
            texts.push_back("Line " + std::to_string(i) + ": W 400 L 2000  Zoom 1.25 x  Im: 12/48  R MLO");
        void* bits = nullptr;
        picture = section(8, &bits);
        auto* p = static_cast<BYTE*>(bits);
        // The 1024-byte rows are already a multiple of four and carry no padding, so one flat loop
        // reaches every pixel. The cast keeps the low eight bits: pixel 37 gives 259, stored as 3.
        for (int i = 0; i < width * height; ++i)
            p[i] = BYTE(i * 7);
        target = section(24, &bits);
        pictureDc = CreateCompatibleDC(nullptr);
        targetDc = CreateCompatibleDC(nullptr);
        SelectObject(pictureDc, picture);
        SelectObject(targetDc, target);
        font = CreateFontA(16, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    }
    ~Scene() {
        // The contexts go first, because GDI does not delete a bitmap that is still selected into
        // one.
        DeleteDC(pictureDc);
        DeleteDC(targetDc);
        DeleteObject(picture);
        DeleteObject(target);
        DeleteObject(font);
    }

    // Turns each 8-bit pixel into 24 bits through the grey table and covers everything drawn in
    // the previous frame.
    void copyPicture() { BitBlt(targetDc, 0, 0, width, height, pictureDc, 0, 0, SRCCOPY); }

    void drawShapes() {
        for (const Shape& s : shapes) {
            // For pens wider than 1, PS_INSIDEFRAME keeps the ellipse's outline within its box
            // instead of centring it on the edge.
            HPEN pen = CreatePen(s.width > 1 ? PS_INSIDEFRAME : PS_SOLID, s.width, s.colour);
            // Flips the top bit of each channel (0x20 becomes 0xA0), so the fill differs from the
            // outline by 128 in all three.
            HBRUSH brush = CreateSolidBrush(s.colour ^ 0x808080);
            HGDIOBJ oldPen = SelectObject(targetDc, pen), oldBrush = SelectObject(targetDc, brush);
            switch (s.kind) {
            case 0:
                Ellipse(targetDc, s.left, s.top, s.right, s.bottom);
                break;
            case 1: {
                RECT inside{s.left, s.top, s.right, s.bottom};
                // FillRect leaves out the right column and bottom row; the outline drawn next runs
                // along them.
                FillRect(targetDc, &inside, brush);
                MoveToEx(targetDc, s.left, s.top, nullptr);
                LineTo(targetDc, s.right, s.top);
                LineTo(targetDc, s.right, s.bottom);
                LineTo(targetDc, s.left, s.bottom);
                LineTo(targetDc, s.left, s.top);
                break;
            }
            default:
                // A measurement: the line, then a 7-pixel tick across each end, and a filled end dot.
                MoveToEx(targetDc, s.left, s.top, nullptr);
                LineTo(targetDc, s.right, s.bottom);
                // LineTo does not draw its end point, hence -3 and +4: with right at 100 the tick
                // covers columns 97 to 103.
                MoveToEx(targetDc, s.right - 3, s.bottom + 3, nullptr);
                LineTo(targetDc, s.right + 4, s.bottom - 4);
                MoveToEx(targetDc, s.left - 3, s.top + 3, nullptr);
                LineTo(targetDc, s.left + 4, s.top - 4);
                Ellipse(targetDc, s.left - 3, s.top - 3, s.left + 3, s.top + 3);
            }
            // The old pen and brush must be back in the context before the new ones can be
            // deleted.
            SelectObject(targetDc, oldPen);
            SelectObject(targetDc, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        }
    }

    void drawTexts() {
        HGDIOBJ old = SelectObject(targetDc, font);
        SetBkMode(targetDc, TRANSPARENT);
        SetTextColor(targetDc, RGB(255, 255, 0));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            RECT area{0, 0, width, height};
            area.top = int(i % 50) * 19 + 19;
            DrawTextA(targetDc, texts[i].c_str(), int(texts[i].size()), &area, i < 50 ? 0x120 : 0x122);
        }
        SelectObject(targetDc, old);
    }

    std::vector<Shape> shapes;
    std::vector<std::string> texts;
    HBITMAP picture, target;
    HDC pictureDc, targetDc;
    HFONT font;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_AnnotationRedraw(benchmark::State& state) {
    // Fetched before the loop, so building the scene is not timed.
    Scene& s = scene();
    for (auto _ : state) {
        s.copyPicture();
        s.drawShapes();
        s.drawTexts();
        // Finishes any drawing GDI has batched, so that it counts in this round.
        GdiFlush();
    }
}
BENCHMARK(BM_AnnotationRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyPicture(benchmark::State& state) {
    for (auto _ : state)
        scene().copyPicture();
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without the copy, each round paints the same shapes over those of the round before.
void BM_Shapes(benchmark::State& state) {
    for (auto _ : state)
        scene().drawShapes();
}
BENCHMARK(BM_Shapes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Text(benchmark::State& state) {
    for (auto _ : state)
        scene().drawTexts();
}
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cross-reference lines drawn and taken away again with the exclusive-or mix, as on every paint.
void BM_ExclusiveOrLines(benchmark::State& state) {
    Scene& s = scene();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(s.targetDc, pen);
    // Exclusive-or with white inverts a pixel, and a second pass restores it. Each iteration is
    // one pass over the four lines, so odd rounds draw them and even rounds take them away.
    SetROP2(s.targetDc, R2_XORPEN);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            MoveToEx(s.targetDc, 0, 100 + 300 * i, nullptr);
            LineTo(s.targetDc, width, 300 + 250 * i);
        }
    }
    // The context is shared; left in exclusive-or mode, it would spoil the frames main draws
    // afterwards.
    SetROP2(s.targetDc, R2_COPYPEN);
    SelectObject(s.targetDc, old);
    DeleteObject(pen);
}
BENCHMARK(BM_ExclusiveOrLines)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarks(argc, argv))
        return 1;
    // The budget comparison, measured once more outside the framework for the summary line.
    Scene& s = scene();
    const int rounds = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        s.copyPicture();
        s.drawShapes();
        s.drawTexts();
    }
    // The mean of all rounds: 400 ms in total gives 8.00 ms a frame and a ratio to budget of 0.80.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
    std::printf("annotation-only redraw 1024x1280x24: %.2f ms, budget %.0f ms, ratio to budget %.2f\n", ms, budgetMs,
                ms / budgetMs);
    return 0;
}
