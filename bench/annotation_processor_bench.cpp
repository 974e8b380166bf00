// The annotation-only redraw of the renderer at 1024 x 1280: the rendered 8-bit image copied into the 24-bit
// section bitmap, then everything the annotation processor draws over it for the test scene of every kind
// (zoom text, image-number line, view code, the DICOM overlay in eight areas with both rulers, cut lines,
// graphic annotations of every shape with an icon and texts, spine labels, CAD markings and summary), and
// the cross-reference lines and the 3D cursor with XOR, as a repaint does when only annotations change.
// Budget: 10 ms. There is no independent renderer with the same drawing rules to compare with; the figure
// is reported against the budget, with the shadow mode (every shape drawn twice) beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchMedian.h"
#include "platform/gdi/Gdi.h"
#include "rastro/drawing/QNDeviceContext.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/image/QNImage.h"
#include "rastro/processors/QNAnnotationProcessor.h"
#include "rastro/tests/unit/AnnotationScene.h"

namespace {

constexpr int kWidth = 1024, kHeight = 1280;
constexpr double kBudgetMs = 10.0;

HBITMAP Section(int bitsPerPixel, void** bits) {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
    header->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, WORD(bitsPerPixel), 0, 0, 0, 0, 0, 0};
    auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i)
        colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return CreateDIBSection(nullptr, header, DIB_RGB_COLORS, bits, nullptr, 0);
}

class Redraw {
public:
    explicit Redraw(bool shadow) {
        QNShadowMode::set(shadow);
        annotation_scene::Fill(itsState);
        QNShadowMode::set(false);
        itsImage.setWidth(kWidth);
        itsImage.setHeight(kHeight);
        void* bits = nullptr;
        itsPicture = Section(8, &bits);
        auto* pixels = static_cast<BYTE*>(bits);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[y * kWidth + x] = BYTE((x * 3 + y * 5) / 16);
        itsTarget = Section(24, &bits);
        itsPictureDc = CreateCompatibleDC(nullptr);
        itsTargetDc = CreateCompatibleDC(nullptr);
        SelectObject(itsPictureDc, itsPicture);
        SelectObject(itsTargetDc, itsTarget);
        itsDc = std::make_unique<QNDeviceContext>(itsTargetDc);
        itsShadow = shadow;
    }
    ~Redraw() {
        itsDc.reset();
        DeleteDC(itsPictureDc);
        DeleteDC(itsTargetDc);
        DeleteObject(itsPicture);
        DeleteObject(itsTarget);
    }

    void copyPicture() { BitBlt(itsTargetDc, 0, 0, kWidth, kHeight, itsPictureDc, 0, 0, SRCCOPY); }
    void annotate() {
        QNShadowMode::set(itsShadow);
        itsProcessor.apply1(&itsImage, &itsState, itsDc.get());
        itsProcessor.drawCrossReferenceLine(&itsImage, &itsState, itsDc.get(), true);
        itsProcessor.drawThreeDCursor(&itsImage, &itsState, itsDc.get(), true);
        QNShadowMode::set(false);
    }
    void redraw() {
        copyPicture();
        annotate();
        GdiFlush();
    }

private:
    QNPresentationState itsState;
    QNAnnotationProcessor itsProcessor;
    QNImage itsImage;
    HBITMAP itsPicture = nullptr, itsTarget = nullptr;
    HDC itsPictureDc = nullptr, itsTargetDc = nullptr;
    std::unique_ptr<QNDeviceContext> itsDc;
    bool itsShadow = false;
};

Redraw& Plain() {
    static Redraw redraw(false);
    return redraw;
}

Redraw& Shadowed() {
    static Redraw redraw(true);
    return redraw;
}

void BM_AnnotationOnlyRedraw(benchmark::State& state) {
    for (auto _ : state)
        Plain().redraw();
}
BENCHMARK(BM_AnnotationOnlyRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnnotationOnlyRedrawShadowed(benchmark::State& state) {
    for (auto _ : state)
        Shadowed().redraw();
}
BENCHMARK(BM_AnnotationOnlyRedrawShadowed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnnotationsWithoutTheCopy(benchmark::State& state) {
    for (auto _ : state)
        Plain().annotate();
}
BENCHMARK(BM_AnnotationsWithoutTheCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarks(argc, argv))
        return 1;
    const double plain = Median(41, [] { Plain().redraw(); });
    const double shadowed = Median(41, [] { Shadowed().redraw(); });
    std::printf("annotation-only redraw of the scene at %dx%d: median %.2f ms (shadow mode %.2f ms), budget %.0f ms, "
                "ratio to budget %.2f\n",
                kWidth, kHeight, plain, shadowed, kBudgetMs, plain / kBudgetMs);
    return 0;
}
