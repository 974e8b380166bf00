// Aligned image and work-buffer allocation.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <cstdlib>

namespace pixkern {

namespace {

constexpr size_t kBaseAlignment = 64;
constexpr int64_t kStepAlignment = 32;

// An image block of height rows of rowBytes each, rows padded to a multiple of 32 bytes.
void* allocImage(int width, int height, int64_t bytesPerPixel, int* pStepBytes) {
    if (width <= 0 || height <= 0 || pStepBytes == nullptr)
        return nullptr;
    const int64_t row = static_cast<int64_t>(width) * bytesPerPixel;
    const int64_t step = (row + kStepAlignment - 1) / kStepAlignment * kStepAlignment;
    // step <= 3 * 2^31 and height < 2^31: the product fits in 64 bits.
    if (step > PIX_MAX_ALLOC_BYTES || step * height > PIX_MAX_ALLOC_BYTES)
        return nullptr;
    void* p = allocWork(static_cast<size_t>(step * height));
    if (p != nullptr)
        *pStepBytes = static_cast<int>(step);
    return p;
}

} // namespace

void* allocWork(size_t bytes) {
    if (bytes == 0 || bytes > static_cast<size_t>(PIX_MAX_ALLOC_BYTES))
        return nullptr;
    // aligned_alloc wants a multiple of the alignment.
    const size_t rounded = (bytes + kBaseAlignment - 1) / kBaseAlignment * kBaseAlignment;
    return std::aligned_alloc(kBaseAlignment, rounded);
}

void freeWork(void* p) { std::free(p); }

} // namespace pixkern

extern "C" {

uint8_t* ippiMalloc_8u_C1(int width, int height, int* pStepBytes) {
    return static_cast<uint8_t*>(pixkern::allocImage(width, height, 1, pStepBytes));
}

uint16_t* ippiMalloc_16u_C1(int width, int height, int* pStepBytes) {
    return static_cast<uint16_t*>(pixkern::allocImage(width, height, 2, pStepBytes));
}

int16_t* ippiMalloc_16s_C1(int width, int height, int* pStepBytes) {
    return static_cast<int16_t*>(pixkern::allocImage(width, height, 2, pStepBytes));
}

uint8_t* ippiMalloc_8u_C3(int width, int height, int* pStepBytes) {
    return static_cast<uint8_t*>(pixkern::allocImage(width, height, 3, pStepBytes));
}

void ippiFree(void* ptr) { pixkern::freeWork(ptr); }

void* ippMalloc(int length) {
    if (length <= 0)
        return nullptr;
    return pixkern::allocWork(static_cast<size_t>(length));
}

void ippFree(void* ptr) { pixkern::freeWork(ptr); }

} // extern "C"
