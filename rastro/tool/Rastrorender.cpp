// Rastrorender: renders a DICOM Part 10 image through the buffer renderer into an 8-bit binary PGM.
//
//   Rastrorender [options] input.dcm output.pgm
//     --window C W     window centre and width, the width greater than 0 (default: the image's own window)
//     --width N        output width in pixels, 1 to 65535 (default: the image's width); the height keeps the
//                      aspect
//     --rotate D       0, 90, 180 or 270 degrees clockwise
//     --flip           mirror left and right
//     --zoom Z         zoom factor greater than 0 instead of fitting the output
//     --sharpen L      sharpen level 0 (none), 1, 2 or 3
//     --dictionary F   data dictionary to load first (default: the one shipped with the sources)
//     --repeat N       render N times, 1 to 100000 (timing runs); the last result is written
//     --frame N        frame N of a multi-frame image (1 the first, the default)
// A value outside what an option takes is a usage error (exit 2, the option and what it takes on stderr);
// a file that cannot be read or rendered exits 1.
// Every pixel data the decoding library reads renders: native, RLE, JPEG, JPEG lossless, JPEG-LS, JPEG 2000.
// The 1-pixel frame around the zoomed image is black, as on the viewer's screen.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "rastro/image/QNImage.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/toolkit/TCKInitializer.h"

#ifndef QN_DATA_DIR
#define QN_DATA_DIR "data"
#endif

namespace {

int Usage() {
    std::fprintf(stderr, "usage: Rastrorender [--window C W] [--width N] [--rotate D] [--flip] [--zoom Z] "
                         "[--sharpen L] [--dictionary F] [--repeat N] [--frame N, counted from 1] input.dcm "
                         "output.pgm\n");
    return 2;
}

bool Number(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && end != text && *end == '\0' && std::isfinite(value);
}

bool Whole(double value, double lowest, double highest) {
    return value >= lowest && value <= highest && value == std::floor(value);
}

// What each option takes, as the usage errors say it.
constexpr const char* kCentre = "the window centre must be a number";
constexpr const char* kWindowWidth = "the window width must be a number greater than 0";
constexpr const char* kOutputWidth = "the output width must be a whole number of pixels from 1 to 65535";
constexpr const char* kRotation = "the rotation must be 0, 90, 180 or 270";
constexpr const char* kZoom = "the zoom must be a number greater than 0";
constexpr const char* kSharpen = "the sharpen level must be 0, 1, 2 or 3";
constexpr const char* kRepeat = "the repeat count must be a whole number from 1 to 100000";
constexpr const char* kFrame = "the frame must be a whole number from 1 to 2147483647";
constexpr const char* kDictionary = "the dictionary must be a file name";

} // namespace

int main(int argc, char** argv) {
    double centre = 0.0, width = 0.0, zoom = 0.0, outWidth = 0.0, rotation = 0.0, sharpen = 0.0, repeat = 1.0,
           frame = 1.0;
    bool window = false, flip = false;
    std::string dictionary = QN_DATA_DIR "/datadict.txt";
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    // Reads the value after the option into `value`; a missing value or one `allowed` refuses is a usage
    // error that names the option, the value given and what the option takes.
    bool refused = false;
    auto take = [&](int& i, const char* option, double& value, const char* takes, auto allowed) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "Rastrorender: %s needs a value: %s\n", option, takes);
            refused = true;
            return false;
        }
        const char* text = argv[++i];
        if (!Number(text, value) || !allowed(value)) {
            std::fprintf(stderr, "Rastrorender: %s %s: %s\n", option, text, takes);
            refused = true;
            return false;
        }
        return true;
    };
    auto any = [](double) { return true; };
    for (int i = 1; i < argc && !refused; ++i) {
        const std::string a = argv[i];
        if (a == "--window") {
            if (take(i, "--window", centre, kCentre, any)) {
                const std::string given = std::string("--window ") + argv[i];
                take(i, given.c_str(), width, kWindowWidth, [](double v) { return v > 0; });
            }
            window = true;
        } else if (a == "--width") {
            take(i, argv[i], outWidth, kOutputWidth, [](double v) { return Whole(v, 1, 65535); });
        } else if (a == "--rotate") {
            take(i, argv[i], rotation, kRotation,
                 [](double v) { return v == 0 || v == 90 || v == 180 || v == 270; });
        } else if (a == "--flip") {
            flip = true;
        } else if (a == "--zoom") {
            take(i, argv[i], zoom, kZoom, [](double v) { return v > 0; });
        } else if (a == "--sharpen") {
            take(i, argv[i], sharpen, kSharpen, [](double v) { return Whole(v, 0, 3); });
        } else if (a == "--repeat") {
            take(i, argv[i], repeat, kRepeat, [](double v) { return Whole(v, 1, 100000); });
        } else if (a == "--frame") {
            take(i, argv[i], frame, kFrame, [](double v) { return Whole(v, 1, 2147483647.0); });
        } else if (a == "--dictionary") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "Rastrorender: --dictionary needs a value: %s\n", kDictionary);
                refused = true;
            } else {
                dictionary = argv[++i];
            }
        } else if (pathCount < 2 && !a.empty() && a[0] != '-') {
            paths[pathCount++] = argv[i];
        } else if (a.empty()) {
            std::fprintf(stderr, "Rastrorender: a file name is empty\n");
            refused = true;
        } else if (a[0] == '-') {
            std::fprintf(stderr, "Rastrorender: unknown option %s\n", argv[i]);
            refused = true;
        } else {
            std::fprintf(stderr, "Rastrorender: %s: one input and one output file only\n", argv[i]);
            refused = true;
        }
    }
    if (refused)
        return Usage();
    if (pathCount != 2)
        return Usage();

    try {
        if (!TCKInitializer::SetDataDictionary(RWCString(dictionary.c_str()))) {
            std::fprintf(stderr, "Rastrorender: cannot load the data dictionary %s\n", dictionary.c_str());
            return 1;
        }
        DICOMDataObject dataSet;
        TCResultCode result = TCNoError;
        int systemError = 0;
        if (!dataSet.LoadFromFile(RWCString(paths[0]), result, systemError)) {
            std::fprintf(stderr, "Rastrorender: cannot load %s: %s\n", paths[0], TCResult::Describe(result).data());
            return 1;
        }
        // The command line numbers frames from 1, and so do the texts.
        RenderableFiller filler;
        if (!filler.fill(dataSet, static_cast<int>(frame), 1)) {
            std::fprintf(stderr, "Rastrorender: %s: %s\n", paths[0], filler.getFailure());
            return 1;
        }
        QNBufferRenderer renderer;
        if (!renderer.setImageModel(&dataSet, filler.getRenderable())) {
            const std::string fault =
                renderer.getImageModel() ? renderer.getImageModel()->getRenderableFault() : std::string();
            std::fprintf(stderr, "Rastrorender: %s: the image cannot be rendered%s%s\n", paths[0],
                         fault.empty() ? "" : ": ", fault.c_str());
            return 1;
        }
        double slope = 1.0, intercept = 0.0;
        if (renderer.getImageModel()->getRescaleSlopeIntercept(slope, intercept, true) && slope == 0.0) {
            std::fprintf(stderr, "Rastrorender: %s: Rescale Slope (0028,1053) 0 maps every value to one grey\n",
                         paths[0]);
            return 1;
        }
        const QNImage* source = renderer.getInputImage();
        if (!window) {
            int w = 0, c = 0;
            renderer.getSystemGeneratedWindowLevel(w, c);
            width = w;
            centre = c;
        }
        const bool monochrome1 =
            source->getColorModel() == MONOCHROME1_8 || source->getColorModel() == MONOCHROME1_16;
        auto makeState = [&](double theCentre) {
            QNPresentationState* state = source->isColor()
                                             ? static_cast<QNPresentationState*>(new QNColorPresentationState())
                                             : new QNGrayscalePresentationState();
            state->setWindow(width, theCentre);
            state->setColorWindowLevelApplied(window);
            state->setZoomFactor(zoom);
            state->setRotation(static_cast<short>(rotation));
            state->setHorizontalFlip(flip);
            state->setSharpenLevel(static_cast<int>(sharpen));
            // As the viewer does: a MONOCHROME1 image shows with its lowest values white.
            state->setInvert(monochrome1);
            return state;
        };

        const bool quarter = static_cast<int>(rotation) == 90 || static_cast<int>(rotation) == 270;
        const int w = quarter ? source->getHeight() : source->getWidth();
        const int h = quarter ? source->getWidth() : source->getHeight();
        const int W = outWidth > 0 ? static_cast<int>(outWidth) : w;
        const int H = std::max(1, static_cast<int>(std::lround(static_cast<double>(W) * h / w)));

        const std::uint8_t* pixels = nullptr;
        std::int64_t size = 0;
        auto start = std::chrono::steady_clock::now();
        const int runs = static_cast<int>(repeat);
        for (int n = 0; n < runs; ++n) {
            // Every run has a centre of its own, so that each one builds its table anew as a new window does.
            renderer.setPresentationState(makeState(centre + (runs - 1 - n)));
            pixels = renderer.renderInMemory(W, H, size);
        }
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!pixels || size <= 0) {
            std::fprintf(stderr, "Rastrorender: %s: rendering failed\n", paths[0]);
            return 1;
        }
        const std::int64_t count = std::int64_t{W} * H;
        if (size != count && size != 3 * count) {
            std::fprintf(stderr, "Rastrorender: %s: the rendered picture holds %lld bytes, not %d x %d pixels\n",
                         paths[0], static_cast<long long>(size), W, H);
            return 1;
        }
        const int bytesPerPixel = static_cast<int>(size / count);
        std::FILE* out = std::fopen(paths[1], "wb");
        if (!out) {
            std::fprintf(stderr, "Rastrorender: cannot write %s\n", paths[1]);
            return 1;
        }
        std::fprintf(out, "P5\n%d %d\n255\n", W, H);
        bool written = true;
        if (bytesPerPixel == 1) {
            written = std::fwrite(pixels, 1, static_cast<std::size_t>(count), out) == static_cast<std::size_t>(count);
        } else {
            // Colour pictures (blue, green, red) are written as their luminance, a row at a time; a grey
            // picture in three equal channels keeps its grey.
            std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
            for (int y = 0; y < H && written; ++y) {
                const std::uint8_t* p = pixels + std::int64_t{y} * W * 3;
                for (int x = 0; x < W; ++x, p += 3)
                    row[static_cast<std::size_t>(x)] =
                        static_cast<std::uint8_t>((299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000);
                written = std::fwrite(row.data(), 1, row.size(), out) == row.size();
            }
        }
        if (std::fclose(out) != 0 || !written) {
            std::fprintf(stderr, "Rastrorender: cannot write %s\n", paths[1]);
            return 1;
        }
        if (repeat > 1)
            std::fprintf(stderr, "Rastrorender: %d renders in %.1f ms\n", static_cast<int>(repeat), milliseconds);
        return 0;
    } catch (const ExceptionBase& caught) {
        std::fprintf(stderr, "Rastrorender: %s\n", caught.why());
        return 1;
    }
}
