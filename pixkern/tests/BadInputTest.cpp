// Every primitive with each kind of bad plane: null pointers, empty or negative sizes, row steps that
// cannot hold a row, odd 16-bit steps, regions outside the image. Each answers its status without
// touching a sample (the test build runs under AddressSanitizer; the destination is checked unchanged).
#include "pixkern/Pixkern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The arguments a case varies; everything else each call fills validly.
struct Args {
    // Planes travel as raw bytes so that one struct serves 8-bit and 16-bit primitives; the table
    // entries cast them to the sample type. Steps are in bytes, which is what makes an odd step a
    // fault for 16-bit samples.
    const uint8_t* src;
    int srcStep;
    uint8_t* dst;
    int dstStep;
    PixSize roi;
};

// Separate bits, because the conversions read 16-bit samples but write 8-bit ones: Copy_16s_C1R
// carries 1 | 2 = 3, Convert_16u8u_C1R only 1.
constexpr int kSrc16 = 1, kDst16 = 2;

// One table row, filled by position, so the field order must match the entries in primitives().
struct Primitive {
    std::string name;
    bool hasSource; // false: in place or destination only
    // In-place 16-bit entries set both bits although they have one plane; source faults still pass
    // them by, because hasSource is false.
    int sixteen;    // kSrc16 | kDst16: which planes hold 16-bit samples
    std::function<PixStatus(const Args&)> call;
};

// A null pointer stays null through these casts, so the null faults reach the 16-bit primitives
// unchanged.
template <class T> const T* S(const uint8_t* p) { return reinterpret_cast<const T*>(p); }
template <class T> T* D(uint8_t* p) { return reinterpret_cast<T*>(p); }

// Three values go with the four levels below: levels 0, 10, 20, 30 bound three intervals.
const int32_t kValues[3] = {1, 2, 3};
const int32_t kLevels[4] = {0, 10, 20, 30};
// The elements sum to 5 - 4 = 1, which with the divisor 1 used below leaves a uniform plane as it
// is: 5 * 11 - 4 * 11 = 11.
const int32_t kKernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
const uint8_t kOnes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const uint8_t kValue3[3] = {1, 2, 3};
// A permutation of 0 to 2, since an index outside that range has a status of its own.
const int kOrder[3] = {2, 1, 0};
const int32_t* const kValues3[3] = {kValues, kValues, kValues};
const int32_t* const kLevels3[3] = {kLevels, kLevels, kLevels};
const int kCounts3[3] = {4, 4, 4};
// Shared as copy mask and as work buffer, sized for the valid 8 x 4 region. Labelling, for
// example, needs 4 * 4 * 4 + 16 * 4 + 4 = 132 bytes there. Its content carries over from call to
// call, so a test that checks samples must not rely on it.
uint8_t gBuffer[1 << 16];

// The region is made from the same size as the image, so it can't stick out of it, and a zero or
// negative size passes straight through to the primitive.
PixRect whole(PixSize s) { return {0, 0, s.width, s.height}; }

// Both table-driven tests walk this list, so an entry added here gets every applicable fault and
// the valid call. An entry's fixed arguments must be valid for an 8 x 4 region; otherwise the
// answer could come from them and not from the fault under test.
std::vector<Primitive> primitives() {
    return {
        {"Copy_8u_C1R", true, 0, [](const Args& a) { return ippiCopy_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi); }},
        {"Copy_16s_C1R", true, kSrc16 | kDst16,
         [](const Args& a) { return ippiCopy_16s_C1R(S<int16_t>(a.src), a.srcStep, D<int16_t>(a.dst), a.dstStep, a.roi); }},
        {"Copy_8u_C3R", true, 0, [](const Args& a) { return ippiCopy_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi); }},
        {"Copy_8u_C1MR", true, 0,
         [](const Args& a) { return ippiCopy_8u_C1MR(a.src, a.srcStep, a.dst, a.dstStep, a.roi, gBuffer, 64); }},
        {"Copy_16s_C1MR", true, kSrc16 | kDst16,
         [](const Args& a) {
             // The mask has one byte per pixel even for 16-bit samples, so its step of 64 holds
             // the 8-pixel row.
             return ippiCopy_16s_C1MR(S<int16_t>(a.src), a.srcStep, D<int16_t>(a.dst), a.dstStep, a.roi, gBuffer, 64);
         }},
        {"Set_8u_C1R", false, 0, [](const Args& a) { return ippiSet_8u_C1R(7, a.dst, a.dstStep, a.roi); }},
        {"Set_16s_C1R", false, kSrc16 | kDst16, [](const Args& a) { return ippiSet_16s_C1R(7, D<int16_t>(a.dst), a.dstStep, a.roi); }},
        {"Set_8u_C3R", false, 0, [](const Args& a) { return ippiSet_8u_C3R(kValue3, a.dst, a.dstStep, a.roi); }},
        {"SwapChannels_8u_C3IR", false, 0,
         [](const Args& a) { return ippiSwapChannels_8u_C3IR(a.dst, a.dstStep, a.roi, kOrder); }},
        {"Convert_16u8u_C1R", true, kSrc16,
         [](const Args& a) { return ippiConvert_16u8u_C1R(S<uint16_t>(a.src), a.srcStep, a.dst, a.dstStep, a.roi); }},
        {"Convert_16s8u_C1R", true, kSrc16,
         [](const Args& a) { return ippiConvert_16s8u_C1R(S<int16_t>(a.src), a.srcStep, a.dst, a.dstStep, a.roi); }},
        {"CopyReplicateBorder_8u_C1R", true, 0,
         [](const Args& a) {
             // Equal source and destination sizes with offsets 0, 0 ask for a border of no width,
             // so one region describes both planes.
             return ippiCopyReplicateBorder_8u_C1R(a.src, a.srcStep, a.roi, a.dst, a.dstStep, a.roi, 0, 0);
         }},
        {"CopyReplicateBorder_16s_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiCopyReplicateBorder_16s_C1R(S<int16_t>(a.src), a.srcStep, a.roi, D<int16_t>(a.dst), a.dstStep,
                                                    a.roi, 0, 0);
         }},
        {"CopyReplicateBorder_8u_C3R", true, 0,
         [](const Args& a) {
             return ippiCopyReplicateBorder_8u_C3R(a.src, a.srcStep, a.roi, a.dst, a.dstStep, a.roi, 0, 0);
         }},
        {"Mirror_8u_C1IR", false, 0, [](const Args& a) { return ippiMirror_8u_C1IR(a.dst, a.dstStep, a.roi, 3); }},
        {"Mirror_16u_C1IR", false, kSrc16 | kDst16,
         [](const Args& a) { return ippiMirror_16u_C1IR(D<uint16_t>(a.dst), a.dstStep, a.roi, 3); }},
        {"Mirror_8u_C3IR", false, 0, [](const Args& a) { return ippiMirror_8u_C3IR(a.dst, a.dstStep, a.roi, 3); }},
        {"Rotate_8u_C1R", true, 0,
         [](const Args& a) {
             // A half turn negates both coordinates, and the shifts bring them back into the
             // plane: for 8 x 4 they are 7 and 3, so pixel (0, 0) lands on (7, 3).
             return ippiRotate_8u_C1R(a.src, a.roi, a.srcStep, whole(a.roi), a.dst, a.dstStep, whole(a.roi), 180,
                                      a.roi.width - 1, a.roi.height - 1, 0);
         }},
        {"Rotate_16u_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiRotate_16u_C1R(S<uint16_t>(a.src), a.roi, a.srcStep, whole(a.roi), D<uint16_t>(a.dst),
                                       a.dstStep, whole(a.roi), 180, a.roi.width - 1, a.roi.height - 1, 0);
         }},
        {"Rotate_8u_C3R", true, 0,
         [](const Args& a) {
             return ippiRotate_8u_C3R(a.src, a.roi, a.srcStep, whole(a.roi), a.dst, a.dstStep, whole(a.roi), 180,
                                      a.roi.width - 1, a.roi.height - 1, 0);
         }},
        {"ResizeCenter_8u_C1R", true, 0,
         [](const Args& a) {
             // Factors of 1 about the centre (2, 2) keep the scale, so the destination can share
             // the source's size.
             return ippiResizeCenter_8u_C1R(a.src, a.roi, a.srcStep, whole(a.roi), a.dst, a.dstStep, a.roi, 1, 1, 2, 2,
                                            PIX_INTER_LINEAR);
         }},
        {"ResizeCenter_16u_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiResizeCenter_16u_C1R(S<uint16_t>(a.src), a.roi, a.srcStep, whole(a.roi), D<uint16_t>(a.dst),
                                             a.dstStep, a.roi, 1, 1, 2, 2, PIX_INTER_LINEAR);
         }},
        {"ResizeCenter_8u_C3R", true, 0,
         [](const Args& a) {
             // The interpolation differs between the resize entries so that the table as a whole
             // also passes the super, cubic and nearest modes.
             return ippiResizeCenter_8u_C3R(a.src, a.roi, a.srcStep, whole(a.roi), a.dst, a.dstStep, a.roi, 1, 1, 2, 2,
                                            PIX_INTER_SUPER);
         }},
        {"ResizeSqrPixel_8u_C1R", true, 0,
         [](const Args& a) {
             // Factors 1 and shifts 0 map the region onto itself, which lets whole(a.roi) serve on
             // both sides.
             return ippiResizeSqrPixel_8u_C1R(a.src, a.roi, a.srcStep, whole(a.roi), a.dst, a.dstStep, whole(a.roi), 1,
                                              1, 0, 0, PIX_INTER_LINEAR, gBuffer);
         }},
        {"ResizeSqrPixel_16u_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiResizeSqrPixel_16u_C1R(S<uint16_t>(a.src), a.roi, a.srcStep, whole(a.roi), D<uint16_t>(a.dst),
                                               a.dstStep, whole(a.roi), 1, 1, 0, 0, PIX_INTER_LINEAR, gBuffer);
         }},
        {"ResizeSqrPixel_16s_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiResizeSqrPixel_16s_C1R(S<int16_t>(a.src), a.roi, a.srcStep, whole(a.roi), D<int16_t>(a.dst),
                                               a.dstStep, whole(a.roi), 1, 1, 0, 0, PIX_INTER_NN, gBuffer);
         }},
        {"ResizeSqrPixel_8u_C3R", true, 0,
         [](const Args& a) {
             return ippiResizeSqrPixel_8u_C3R(a.src, a.roi, a.srcStep, whole(a.roi), a.dst, a.dstStep, whole(a.roi), 1,
                                              1, 0, 0, PIX_INTER_CUBIC, gBuffer);
         }},
        {"LUT_8u_C1R", true, 0,
         [](const Args& a) { return ippiLUT_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, kValues, kLevels, 4); }},
        {"LUT_16u_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiLUT_16u_C1R(S<uint16_t>(a.src), a.srcStep, D<uint16_t>(a.dst), a.dstStep, a.roi, kValues,
                                    kLevels, 4);
         }},
        {"LUT_16s_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiLUT_16s_C1R(S<int16_t>(a.src), a.srcStep, D<int16_t>(a.dst), a.dstStep, a.roi, kValues, kLevels,
                                    4);
         }},
        {"LUT_8u_C3R", true, 0,
         [](const Args& a) {
             // The three-channel form takes one table per channel; all three channels share the
             // same values and levels here.
             return ippiLUT_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, kValues3, kLevels3, kCounts3);
         }},
        {"Filter_8u_C1R", true, 0,
         [](const Args& a) {
             // A 3 x 3 mask anchored at its middle covers one neighbour on each side of a pixel,
             // so the source needs readable samples around the region.
             return ippiFilter_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, kKernel, {3, 3}, {1, 1}, 1);
         }},
        {"Filter_16s_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiFilter_16s_C1R(S<int16_t>(a.src), a.srcStep, D<int16_t>(a.dst), a.dstStep, a.roi, kKernel,
                                       {3, 3}, {1, 1}, 1);
         }},
        {"Filter_8u_C3R", true, 0,
         [](const Args& a) {
             return ippiFilter_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, kKernel, {3, 3}, {1, 1}, 1);
         }},
        {"FilterMedian_8u_C1R", true, 0,
         [](const Args& a) {
             return ippiFilterMedian_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, {3, 3}, {1, 1});
         }},
        {"DilateBorderReplicate_8u_C1R", true, 0,
         [](const Args& a) {
             // The state is built anew for each call, with a width of 64 that is ample for the
             // 8-pixel region.
             PixMorphState* st = nullptr;
             // No fault expects this status, so a failed set-up shows up as a mismatch and can't
             // pass for the answer under test. The type is spelled out because both returns must
             // agree for the lambda's return type to be deduced.
             if (ippiMorphologyInitAlloc_8u_C1R(64, kOnes, {3, 3}, {1, 1}, &st) != PIX_OK)
                 return PixStatus{PIX_ERR_MEM_ALLOC};
             // The status is held back so that the state is freed on the fault paths as well.
             const PixStatus s =
                 ippiDilateBorderReplicate_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, PIX_BORDER_REPLICATE, st);
             ippiMorphologyFree(st);
             return s;
         }},
        {"Threshold_GTVal_8u_C1R", true, 0,
         [](const Args& a) { return ippiThreshold_GTVal_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, 3, 9); }},
        {"Threshold_GTVal_16u_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             // Samples above 3 become 9, so the source fill of 11 would turn into 9 on a valid
             // call.
             return ippiThreshold_GTVal_16u_C1R(S<uint16_t>(a.src), a.srcStep, D<uint16_t>(a.dst), a.dstStep, a.roi, 3,
                                                9);
         }},
        {"Threshold_GTVal_16s_C1R", true, kSrc16 | kDst16,
         [](const Args& a) {
             return ippiThreshold_GTVal_16s_C1R(S<int16_t>(a.src), a.srcStep, D<int16_t>(a.dst), a.dstStep, a.roi, 3,
                                                9);
         }},
        {"Threshold_LTValGTVal_8u_C1R", true, 0,
         [](const Args& a) {
             // The thresholds must be in order: this primitive compares them before it looks at
             // the planes, so a reversed pair would answer PIX_ERR_THRESHOLD for every fault.
             return ippiThreshold_LTValGTVal_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, 3, 0, 200, 255);
         }},
        {"LabelMarkers_8u_C1IR", false, 0,
         [](const Args& a) {
             // The count needs a real address, because a null one answers PIX_ERR_NULL_PTR by
             // itself and would hide whether the null plane was noticed. Labels 1 to 254 are the
             // widest range accepted.
             int n = 0;
             return ippiLabelMarkers_8u_C1IR(a.dst, a.dstStep, a.roi, 1, 254, PIX_NORM_INF, &n, gBuffer);
         }},
        // Primitives that only read: the "destination" plane is their source.
        {"ComputeThreshold_Otsu_8u_C1R", false, 0,
         [](const Args& a) {
             uint8_t t = 0;
             return ippiComputeThreshold_Otsu_8u_C1R(a.dst, a.dstStep, a.roi, &t);
         }},
        {"CountInRange_8u_C1R", false, 0,
         [](const Args& a) {
             int n = 0;
             return ippiCountInRange_8u_C1R(a.dst, a.dstStep, a.roi, &n, 0, 9);
         }},
    };
}

// One way to spoil a call, with the single status expected from every primitive it applies to,
// whatever the sample type or channel count. Rows are filled by position.
struct Fault {
    const char* what;
    bool nullSrc, nullDst;
    PixSize roi;
    int srcStep, dstStep;
    PixStatus expected;
    bool sourceFault; // applies only to primitives with a separate source
    int sixteenOnly;  // applies only where this plane holds 16-bit samples
};

TEST(PixkernBadInput, EveryPrimitiveAnswersAStatusAndTouchesNothing) {
    // Each row leaves the other arguments good, so that one status is the right answer. Step 7 is
    // one byte short of the 8-pixel row. The 65535-wide row gets a step of 65535 * 6 bytes, enough
    // for three channels or 16-bit samples, so only the total size can fail. The huge region
    // breaks both step and size, and the step is the one expected to be reported.
    const Fault faults[] = {
        {"null source", true, false, {8, 4}, 256, 256, PIX_ERR_NULL_PTR, true, 0},
        {"null destination", false, true, {8, 4}, 256, 256, PIX_ERR_NULL_PTR, false, 0},
        {"width 0", false, false, {0, 4}, 256, 256, PIX_ERR_SIZE, false, 0},
        {"height 0", false, false, {8, 0}, 256, 256, PIX_ERR_SIZE, false, 0},
        {"negative width", false, false, {-8, 4}, 256, 256, PIX_ERR_SIZE, false, 0},
        {"negative height", false, false, {8, -1}, 256, 256, PIX_ERR_SIZE, false, 0},
        {"destination step below the row", false, false, {8, 4}, 256, 7, PIX_ERR_STEP, false, 0},
        {"destination step 0", false, false, {8, 4}, 256, 0, PIX_ERR_STEP, false, 0},
        {"destination step negative", false, false, {8, 4}, 256, -256, PIX_ERR_STEP, false, 0},
        {"source step below the row", false, false, {8, 4}, 7, 256, PIX_ERR_STEP, true, 0},
        {"huge region, small step", false, false, {1 << 28, 1 << 28}, 256, 256, PIX_ERR_STEP, false, 0},
        {"65535 x 65535 x 3 beyond the cap", false, false, {65535, 65535}, 65535 * 6, 65535 * 6, PIX_ERR_SIZE, false, 0},
        {"rows beyond the cap", false, false, {8, 0x7FFFFFFF}, 256, 256, PIX_ERR_SIZE, false, 0},
        {"odd 16-bit destination step", false, false, {8, 4}, 256, 257, PIX_ERR_ALIGN, false, kDst16},
        {"odd 16-bit source step", false, false, {8, 4}, 257, 256, PIX_ERR_ALIGN, true, kSrc16},
    };
    // The destination fill 0xEE differs from the source fill 11, so copied samples would show in
    // the comparison.
    std::vector<uint8_t> src(1 << 16, 11), dst(1 << 16, 0xEE);
    const std::vector<uint8_t> untouched = dst;
    for (const Primitive& p : primitives())
        for (const Fault& f : faults) {
            // Example: the odd destination step skips Convert_16u8u_C1R, as 1 & 2 is 0 and 257 is
            // a valid step for its 8-bit output.
            if ((f.sourceFault && !p.hasSource) || (f.sixteenOnly != 0 && (p.sixteen & f.sixteenOnly) == 0))
                continue;
            // Without a separate source a null one changes nothing in the call, so no error could
            // be expected.
            if (!p.hasSource && f.nullSrc)
                continue;
            // Sources of pre-bordered primitives start inside the buffer so that their border is there.
            const Args a{f.nullSrc ? nullptr : src.data() + 4096, f.srcStep, f.nullDst ? nullptr : dst.data() + 4096,
                         f.dstStep, f.roi};
            // A wrong status lets the loop go on, so one run lists every mismatching pair.
            EXPECT_EQ(f.expected, p.call(a)) << p.name << ": " << f.what;
            // The whole buffer is compared, including the 4096 bytes before the plane. This one
            // stops the test, because after a stray write every later comparison would fail as
            // well.
            ASSERT_TRUE(dst == untouched) << p.name << " wrote on " << f.what;
        }
}

TEST(PixkernBadInput, ValidCallsOfTheSameTableSucceed) {
    // The table's calls are sound with good planes, so the faults above are what the statuses answer.
    std::vector<uint8_t> src(1 << 16, 11), dst(1 << 16, 0);
    for (const Primitive& p : primitives()) {
        // A step of 256 is even and holds 8 pixels of any kind in the table, up to 24 bytes for
        // three channels. The destination isn't reset between entries, so in-place primitives work
        // on what earlier ones left; only the status is checked.
        const Args a{src.data() + 4096, 256, dst.data() + 4096, 256, {8, 4}};
        EXPECT_EQ(PIX_OK, p.call(a)) << p.name;
    }
}

TEST(PixkernBadInput, RegionsOutsideTheImage) {
    std::vector<uint8_t> src(4096, 1), dst(4096, 0xEE);
    const PixSize image{16, 8};
    // Each rectangle breaks one edge by a single pixel: left, top, right (13 + 4 = 17 > 16),
    // bottom (5 + 4 = 9 > 8), then a width and a height one too large.
    const PixRect outside[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {13, 0, 4, 4}, {0, 5, 4, 4}, {0, 0, 17, 8}, {0, 0, 16, 9}};
    for (const PixRect& r : outside) {
        EXPECT_EQ(PIX_ERR_ROI, ippiRotate_8u_C1R(src.data(), image, 16, r, dst.data(), 16, {0, 0, 16, 8}, 0, 0, 0, 0));
        EXPECT_EQ(PIX_ERR_ROI, ippiResizeCenter_8u_C1R(src.data(), image, 16, r, dst.data(), 16, image, 1, 1, 8, 4,
                                                       PIX_INTER_NN));
        EXPECT_EQ(PIX_ERR_ROI, ippiResizeSqrPixel_8u_C1R(src.data(), image, 16, r, dst.data(), 16, {0, 0, 16, 8}, 1, 1,
                                                         0, 0, PIX_INTER_NN, gBuffer));
    }
    // An empty region lying inside the image is a size error, not a region error.
    EXPECT_EQ(PIX_ERR_SIZE, ippiResizeCenter_8u_C1R(src.data(), image, 16, {0, 0, 0, 4}, dst.data(), 16, image, 1, 1,
                                                    8, 4, PIX_INTER_NN));
    // A destination region must start inside the destination and fit its row step.
    EXPECT_EQ(PIX_ERR_ROI, ippiRotate_8u_C1R(src.data(), image, 16, {0, 0, 16, 8}, dst.data(), 16, {-1, 0, 8, 8}, 0, 0,
                                             0, 0));
    // The call passes no destination size, so the row step is the only right-hand limit: 9 + 8 =
    // 17 bytes exceed 16.
    EXPECT_EQ(PIX_ERR_STEP, ippiRotate_8u_C1R(src.data(), image, 16, {0, 0, 16, 8}, dst.data(), 16, {9, 0, 8, 8}, 0,
                                              0, 0, 0));
    // A source image whose rows do not fit its step.
    EXPECT_EQ(PIX_ERR_STEP, ippiResizeCenter_8u_C1R(src.data(), image, 15, {0, 0, 4, 4}, dst.data(), 16, image, 1, 1,
                                                    8, 4, PIX_INTER_NN));
    // One check at the end is enough, since every call above is expected to fail before writing.
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xEE; }));
}

} // namespace
