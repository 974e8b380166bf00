#pragma once

// The renderer's road without a Java VM, shared by the render targets: a Part 10 file loaded from memory,
// its decoded-pixel record made, the buffer renderer given the image, a presentation state of the
// renderer's own set from two option bytes, the image transformed and rendered at a small output size, a
// second render after a window change, then the renderer's pixel, statistics and window queries. The
// renderer's log lines are formatted in full and dropped; the window-level tables go with the input.
//
// Input: option byte 0, option byte 1, then the Part 10 file.
//   byte 0: bits 0-1 rotation (0, 90, 180, 270 degrees), bit 2 flip, bit 3 overlay planes burnt in, bit 4
//           invert, bit 5 the image's own window (else its stored range), bit 6 window level instead of a
//           VOI table, bit 7 auto-invert (tissue-only inversion through the stored or detected edges)
//   byte 1: bits 0-1 zoom (fit, 0.5, 2, 7.3), bits 2-3 sharpen level, bits 4-5 output size (32 x 32,
//           64 x 48, 17 x 90, 100 x 100), bit 6 the second VOI table, bit 7 a colour mapping of grey

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace fuzz {

inline volatile std::size_t gRendererLogLength;

inline void DropRendererLine(int, const char* line) {
    gRendererLogLength = gRendererLogLength + std::strlen(line);
}

// What the renderer's targets may hold beside eight times their input: the output images, the display
// tables (65536 entries for 16-bit samples), fonts and glyphs of the annotations.
constexpr long long kRendererAllowance = 4ll << 20;

// The toolkit's set-up, the renderer's log recorder and allocation allowance.
inline void InitRenderer() {
    Init();
    QNLog::setRecorder(DropRendererLine);
    SetAllocationAllowance(kRendererAllowance);
}

// A ramp image through the stored values of a sample layout, lowest first (cycling when the image holds
// fewer samples than there are values, else every value in even steps). Layout byte: bits 0-2 bits stored
// (1, 6, 8, 10, 12, 14, 15, 16), bit 3 signed, bit 4 MONOCHROME1, bit 5 8-bit samples (bits stored up to
// 8), bit 6 a padding value (the largest stored value).
inline std::unique_ptr<QNImage> RampImage(uint8_t kind, int theWidth, int theHeight) {
    static const int kBitsStored[] = {1, 6, 8, 10, 12, 14, 15, 16};
    const int bitsStored = kBitsStored[kind & 7];
    const bool isSigned = kind & 0x08;
    const bool monochrome1 = kind & 0x10;
    const bool narrow = (kind & 0x20) && bitsStored <= 8;
    const QNCOLORMODEL model = narrow ? (monochrome1 ? MONOCHROME1_8 : MONOCHROME2_8)
                                      : (monochrome1 ? MONOCHROME1_16 : MONOCHROME2_16);
    std::unique_ptr<QNImage> image(QNProcessor::create(theWidth, theHeight, model, isSigned));
    if (!image)
        return nullptr;
    image->setBitsAllocated(narrow ? 8 : 16);
    image->setBitsStored(bitsStored);
    image->setHighBit(bitsStored - 1);
    const long long levels = 1LL << bitsStored;
    const long long lowest = isSigned ? -(levels / 2) : 0;
    for (int y = 0; y < theHeight; ++y) {
        auto* row = static_cast<uint8_t*>(image->getData()) + static_cast<std::ptrdiff_t>(y) * image->getStepBytes();
        for (int x = 0; x < theWidth; ++x) {
            const long long step = levels > theWidth * theHeight ? levels / (theWidth * theHeight) : 1;
            const long long value = lowest + ((static_cast<long long>(y) * theWidth + x) * step) % levels;
            if (narrow)
                row[x] = static_cast<uint8_t>(value);
            else
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
        }
    }
    if (kind & 0x40)
        image->setPixelPaddingValue(static_cast<int>(lowest + levels - 1));
    image->updateMinMaxPixelValue();
    return image;
}

// Each input is a study of its own: the window-level tables its renderer leaves in the process-wide cache
// go as the viewer's study-removed call frees them (else the cache keeps one table per input ever run).
inline void EndStudy() {
    QNLUTCache::freeLUTCache();
}

// Adds what a variant draws to a new presentation state.
using StateDecoration = void (*)(QNPresentationState& state);

inline void RenderRoad(const uint8_t* data, size_t size, StateDecoration decorate) {
    if (size < 2)
        return;
    const uint8_t options = data[0];
    const uint8_t more = data[1];
    DICOMDataObject dataSet;
    if (!LoadPart10(data + 2, size - 2, dataSet))
        return;
    RenderableFiller filler;
    if (!filler.fill(dataSet))
        return;
    try {
        QNBufferRenderer renderer;
        if (!renderer.setImageModel(&dataSet, filler.getRenderable()))
            return;
        const QNImage* source = renderer.getInputImage();
        int width = 0, centre = 0;
        if (options & 0x20) {
            renderer.getSystemGeneratedWindowLevel(width, centre);
        } else {
            int lowest = 0, highest = 0;
            renderer.getMinMaxPixelValue(lowest, highest);
            width = static_cast<int>(std::min<long long>(0x7FFFFFFF, 1LL + highest - lowest));
            centre = static_cast<int>((static_cast<long long>(lowest) + highest) / 2);
        }
        static const double kZooms[] = {0.0, 0.5, 2.0, 7.3};
        static const int kSizes[][2] = {{32, 32}, {64, 48}, {17, 90}, {100, 100}};
        auto makeState = [&](double theCentre) {
            std::unique_ptr<QNPresentationState> state;
            if (source->isColor())
                state = std::make_unique<QNColorPresentationState>();
            else
                state = std::make_unique<QNGrayscalePresentationState>();
            state->setWindow(width, theCentre);
            state->setColorWindowLevelApplied(true);
            state->setRotation(static_cast<short>(90 * (options & 3)));
            state->setHorizontalFlip(options & 0x04);
            state->setOverlayPlanesBurntIn(options & 0x08);
            state->setInvert(options & 0x10);
            state->setWindowLevelInsteadOfVOILUT(options & 0x40);
            state->setAutoInvert(options & 0x80);
            state->setZoomFactor(kZooms[more & 3]);
            state->setSharpenLevel((more >> 2) & 3);
            state->setVOILUTIndex((more >> 6) & 1);
            state->setColorMapping(more & 0x80);
            if (decorate)
                decorate(*state);
            return state.release();
        };
        const int* output = kSizes[(more >> 4) & 3];
        std::int64_t bytes = 0;
        renderer.setPresentationState(makeState(centre));
        renderer.renderInMemory(output[0], output[1], bytes);
        // A window change renders again through the cached tables of the first.
        renderer.setPresentationState(makeState(centre + width / 4.0 + 1.0));
        renderer.renderInMemory(output[0], output[1], bytes);

        const int columns = source->getWidth(), rows = source->getHeight();
        renderer.getPixelValue(columns / 2, rows / 2, true);
        renderer.getPixelValue(columns - 1, rows - 1, false);
        int statistics[4] = {0, 0, 0, 0};
        renderer.getPixelStatistics(columns / 4, rows / 4, columns / 2 + 1, rows / 2 + 1, statistics);
        int w = 0, c = 0, w2 = 0, c2 = 0;
        renderer.getAutoGeneratedWindowLevel(w, c);
        renderer.getROIWindowLevel(w, c, 0, 0, columns, rows);
        renderer.getMinMaxWindowLevel(w, w2, c, c2);
    } catch (const ExceptionBase&) {
        // A refused image or a failed transformation: what the natives hand Java as a RendererException.
    }
    EndStudy();
}

} // namespace fuzz
