/*
 * Maps a sharpening level to a fixed kernel and leaves the convolution to QNProcessor.
 */
#include "rastro/pipeline/QNSharpenProcessor.h"

#include "rastro/image/QNProcessor.h"

namespace {

// The weights of each kernel add up to 1, which keeps flat areas unchanged: here 5 - 4 = 1, so a
// region of 100 gives 500 - 400 = 100.
constexpr int kLevel1[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
constexpr int kLevel2[9] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
constexpr int kLevel3[25] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 25,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

} // namespace

QNSharpenProcessor::~QNSharpenProcessor() = default;

QNImage* QNSharpenProcessor::apply(const QNImage* theSource, int theLevel) const {
    switch (theLevel) {
    case 1: return QNProcessor::filter(theSource, kLevel1, 3, 3, 1, 1);
    case 2: return QNProcessor::filter(theSource, kLevel2, 3, 3, 1, 1);
    case 3: return QNProcessor::filter(theSource, kLevel3, 5, 5, 2, 2);
    default: return nullptr;
    }
}
