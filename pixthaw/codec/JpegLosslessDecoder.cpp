/*
 * Decodes lossless JPEG (process 14) scans, where each sample is a prediction from its neighbours
 * plus a Huffman-coded difference. The frame header is checked first, then the scan fields give
 * the predictor and point transform, and decodeScan uses both to rebuild the scan row by row.
 * ScanState carries what stays fixed during a scan, while two row buffers hold the values that
 * later predictions need. Restart intervals cut rows into runs, and prediction begins afresh after
 * each marker.
 */
#include "pixthaw/codec/JpegLosslessDecoder.h"

#include <algorithm>

#include "pixthaw/codec/JpegBits.h"
#include "pixthaw/codec/JpegHuffman.h"
#include "pixthaw/codec/JpegMarkers.h"

namespace {

// The difference a category and its extra bits stand for.
inline int Difference(JpegBits& bits, int category) {
    // Categories 0 and 16 have no extra bits, and get takes only 1 to 16.
    if (category == 0)
        return 0;
    if (category == 16)
        return 32768;
    const int v = static_cast<int>(bits.get(category));
    // The lower half of the range stands for negative differences. In category 3, the bits 010
    // give 2 - 8 + 1 = -5, while 101 gives 5.
    return v < (1 << (category - 1)) ? v - (1 << category) + 1 : v;
}

// a is the value to the left, b the one above and c the one above left. The shifts round down for
// negative numbers too: predictor 5 with a = 10, b = 7, c = 10 gives 10 + (-3 >> 1) = 8.
template <int Predictor> inline int Predict(int a, int b, int c) {
    if constexpr (Predictor == 1)
        return a;
    else if constexpr (Predictor == 2)
        return b;
    else if constexpr (Predictor == 3)
        return c;
    else if constexpr (Predictor == 4)
        return a + b - c;
    else if constexpr (Predictor == 5)
        return a + ((b - c) >> 1);
    else if constexpr (Predictor == 6)
        return b + ((a - c) >> 1);
    else
        return (a + b) >> 1;
}

// count and components differ when components come in separate scans: each scan then has a count
// of 1, but still steps over whole pixels in the output.
struct ScanState {
    JpegBits* bits;
    const JpegHuffman* tables[4];
    int offsets[4]; // sample index of each scan component within a pixel
    int count;      // components in the scan
    int components; // components in a pixel
    int width;
    int shift;   // point transform
    int initial; // prediction at the start of the image and of each restart interval
    int bytes;
    std::uint8_t* out;
};

// One row of the scan: reconstructed values into current (count values per pixel), the output samples
// shifted by the point transform. The first row of an interval predicts from the left only.
template <int Predictor>
bool DecodeRow(ScanState& s, int y, const std::uint16_t* previous, std::uint16_t* current, bool firstRow,
               int startX, int endX) {
    const int n = s.count;
    std::uint8_t* rowOut = s.out + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) *
                                       static_cast<std::size_t>(s.components) *
                                       static_cast<std::size_t>(s.bytes);
    for (int x = startX; x < endX; ++x) {
        for (int c = 0; c < n; ++c) {
            const int symbol = s.tables[c]->decode(*s.bits);
            // decode gives -1 for an unknown code, and a category above 16 does not exist in
            // lossless JPEG.
            if (symbol < 0 || symbol > 16)
                return false;
            const int diff = Difference(*s.bits, symbol);
            const std::size_t here =
                static_cast<std::size_t>(x) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c);
            int prediction;
            // The first pixel of an interval has no neighbour to use and takes the fixed initial
            // value. On other rows the pixel at x = 0 has none to its left, so it takes the value
            // above, whatever the predictor.
            if (firstRow)
                prediction = x == startX ? s.initial : current[here - static_cast<std::size_t>(n)];
            else if (x == 0)
                prediction = previous[here];
            else
                prediction = Predict<Predictor>(current[here - static_cast<std::size_t>(n)], previous[here],
                                                previous[here - static_cast<std::size_t>(n)]);
            // The sum is kept modulo 65536, as the format defines it: 40000 + 32768 = 72768 is
            // stored as 7232.
            const auto value = static_cast<std::uint16_t>(prediction + diff);
            current[here] = value;
            // Only the output is shifted. current keeps the unshifted value, because the
            // differences were coded against those: with a shift of 2, a value of 50 is written as
            // 200 and still predicts as 50.
            const unsigned sample = static_cast<unsigned>(value) << s.shift;
            const std::size_t at = (static_cast<std::size_t>(x) * static_cast<std::size_t>(s.components) +
                                    static_cast<std::size_t>(s.offsets[c]));
            if (s.bytes == 1)
                rowOut[at] = static_cast<std::uint8_t>(sample);
            else
                reinterpret_cast<std::uint16_t*>(rowOut)[at] = static_cast<std::uint16_t>(sample);
        }
    }
    return true;
}

using RowDecoder = bool (*)(ScanState&, int, const std::uint16_t*, std::uint16_t*, bool, int, int);

// The predictor is fixed for a scan, so it is chosen once here and each DecodeRow has it compiled
// in. The default stands for 7, since readScanFields refuses numbers outside 1 to 7.
RowDecoder RowDecoderFor(int predictor) {
    switch (predictor) {
    case 1:
        return DecodeRow<1>;
    case 2:
        return DecodeRow<2>;
    case 3:
        return DecodeRow<3>;
    case 4:
        return DecodeRow<4>;
    case 5:
        return DecodeRow<5>;
    case 6:
        return DecodeRow<6>;
    default:
        return DecodeRow<7>;
    }
}

} // namespace

std::uint64_t JpegLosslessDecoder::getMostSamples() const {
    // Every sample takes at least one bit.
    return static_cast<std::uint64_t>(itsSize) * 8u;
}

bool JpegLosslessDecoder::readFrame(int theMarker, const std::uint8_t* theBody, std::size_t theLength,
                                    std::string& theError) {
    if (theMarker != 0xC3) {
        theError = "the JPEG codestream is not lossless process 14 (frame marker 0xFF" +
                   JpegMarkerHex(theMarker) + ")";
        return false;
    }
    return readFrameHeader(theBody, theLength, 2, 16, false, theError);
}

bool JpegLosslessDecoder::readScanFields(const std::uint8_t* theFields, std::string& theError) {
    itsPredictor = theFields[0];
    // The point transform is the low half of the byte. It must stay below the precision, or the
    // shift that makes the initial prediction in decodeScan would be negative; the frame header
    // therefore has to be read before this.
    itsPointTransform = theFields[2] & 0x0F;
    if (itsPredictor < 1 || itsPredictor > 7 || itsPointTransform >= itsInfo.precision) {
        theError =
            "the JPEG scan's predictor " + std::to_string(itsPredictor) + " or point transform is not valid";
        return false;
    }
    return true;
}

bool JpegLosslessDecoder::fits(const SampleBuffer& theOut) const {
    const std::size_t samples = static_cast<std::size_t>(itsInfo.width) *
                                static_cast<std::size_t>(itsInfo.height) *
                                static_cast<std::size_t>(itsInfo.components);
    // Two-byte output takes any precision, one-byte output no more than 8 bits.
    return (theOut.bytesPerSample == 1 || theOut.bytesPerSample == 2) &&
           !(theOut.bytesPerSample == 1 && itsInfo.precision > 8) &&
           theOut.size >= samples * static_cast<std::size_t>(theOut.bytesPerSample);
}

bool JpegLosslessDecoder::decodeScan(const SampleBuffer& theOut, std::string& theError) {
    JpegBits bits(itsData + itsPosition, itsData + itsSize);
    ScanState s{};
    s.bits = &bits;
    s.count = static_cast<int>(itsScanComponents.size());
    for (int c = 0; c < s.count; ++c) {
        const int index = itsScanComponents[static_cast<std::size_t>(c)];
        // The tables are borrowed from itsDc for the length of the scan. The component's index is
        // also its place in the pixel: a scan of component 1 alone, out of three, fills samples 1,
        // 4, 7.
        s.tables[c] = &itsDc[itsComponents[static_cast<std::size_t>(index)].dcTable];
        s.offsets[c] = index;
    }
    s.components = itsInfo.components;
    s.width = itsInfo.width;
    s.shift = itsPointTransform;
    // Half the range left after the point transform: 12 bits without a shift give 2048, 16 bits
    // with a shift of 2 give 8192.
    s.initial = 1 << (itsInfo.precision - itsPointTransform - 1);
    s.bytes = theOut.bytesPerSample;
    s.out = theOut.data;

    const std::size_t rowLength = static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(s.count);
    // Only two rows are kept, as no predictor looks further back than the row above.
    std::vector<std::uint16_t> rows(2 * rowLength);
    std::uint16_t* previous = rows.data();
    std::uint16_t* current = rows.data() + rowLength;
    const RowDecoder row = RowDecoderFor(itsPredictor);
    const long long interval = itsRestartInterval;
    // Starting with a full interval means that no marker is expected before the first pixel.
    long long left = interval; // pixels (units of the scan) until the next restart
    bool firstRow = true;
    for (int y = 0; y < itsInfo.height; ++y) {
        int x = 0;
        while (x < itsInfo.width) {
            int end = itsInfo.width;
            if (interval > 0) {
                // Tested only when another pixel is due, so an interval that ends with the image
                // needs no marker after it.
                if (left == 0) {
                    if (!bits.restart()) {
                        theError = "a JPEG restart marker is missing or the scan is truncated";
                        return false;
                    }
                    left = interval;
                    firstRow = true;
                }
                // A run stops at the row's end or the interval's, whichever is nearer. With a
                // width of 10 and an interval of 15, row 0 is one run, and row 1 is split into
                // pixels 0 to 4 and, after the restart, 5 to 9.
                end = static_cast<int>(std::min<long long>(itsInfo.width, x + left));
                left -= end - x;
            }
            // After a restart inside a row, its rest is predicted as a first row.
            if (!row(s, y, previous, current, firstRow, x, end)) {
                theError = "the JPEG scan holds a code its Huffman table lacks";
                return false;
            }
            x = end;
        }
        firstRow = false;
        // The finished row becomes the one above; the older buffer is overwritten next.
        std::swap(previous, current);
    }
    return endScan(bits, theError);
}
