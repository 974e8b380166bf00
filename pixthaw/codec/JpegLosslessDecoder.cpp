#include "pixthaw/codec/JpegLosslessDecoder.h"

#include <algorithm>

#include "pixthaw/codec/JpegBits.h"
#include "pixthaw/codec/JpegHuffman.h"
#include "pixthaw/codec/JpegMarkers.h"

namespace {

// The difference a category and its extra bits stand for.
inline int Difference(JpegBits& bits, int category) {
    if (category == 0)
        return 0;
    if (category == 16)
        return 32768;
    const int v = static_cast<int>(bits.get(category));
    return v < (1 << (category - 1)) ? v - (1 << category) + 1 : v;
}

template <int Predictor>
inline int Predict(int a, int b, int c) {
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

struct ScanState {
    JpegBits* bits;
    const JpegHuffman* tables[4];
    int offsets[4]; // sample index of each scan component within a pixel
    int count;      // components in the scan
    int components; // components in a pixel
    int width;
    int shift;      // point transform
    int initial;    // prediction at the start of the image and of each restart interval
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
                                       static_cast<std::size_t>(s.components) * static_cast<std::size_t>(s.bytes);
    for (int x = startX; x < endX; ++x) {
        for (int c = 0; c < n; ++c) {
            const int symbol = s.tables[c]->decode(*s.bits);
            if (symbol < 0 || symbol > 16)
                return false;
            const int diff = Difference(*s.bits, symbol);
            const std::size_t here = static_cast<std::size_t>(x) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c);
            int prediction;
            if (firstRow)
                prediction = x == startX ? s.initial : current[here - static_cast<std::size_t>(n)];
            else if (x == 0)
                prediction = previous[here];
            else
                prediction = Predict<Predictor>(current[here - static_cast<std::size_t>(n)], previous[here],
                                                previous[here - static_cast<std::size_t>(n)]);
            const auto value = static_cast<std::uint16_t>(prediction + diff);
            current[here] = value;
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

RowDecoder RowDecoderFor(int predictor) {
    switch (predictor) {
    case 1: return DecodeRow<1>;
    case 2: return DecodeRow<2>;
    case 3: return DecodeRow<3>;
    case 4: return DecodeRow<4>;
    case 5: return DecodeRow<5>;
    case 6: return DecodeRow<6>;
    default: return DecodeRow<7>;
    }
}

} // namespace

bool JpegLosslessDecoder::readHeader(std::string& theError) {
    itsPosition = 0;
    if (itsSize < 4 || itsData[0] != 0xFF || itsData[1] != 0xD8) {
        theError = "the JPEG codestream does not start with a start-of-image marker";
        return false;
    }
    itsPosition = 2;
    if (!readSegments(theError))
        return false;
    if (!itsFrameSeen || itsEnded) {
        theError = "the JPEG codestream has no frame or no scan";
        return false;
    }
    return true;
}

std::uint64_t JpegLosslessDecoder::getMostSamples() const {
    // Every sample takes at least one bit.
    return static_cast<std::uint64_t>(itsSize) * 8u;
}

bool JpegLosslessDecoder::readSegments(std::string& theError) {
    while (true) {
        JpegSegment segment;
        if (!NextJpegSegment(itsData, itsSize, itsPosition, segment)) {
            if (itsPosition >= itsSize && itsFrameSeen) {
                itsEnded = true; // no end-of-image marker: tolerated once the frame is complete
                return true;
            }
            theError = "the JPEG codestream is truncated or has a damaged marker segment";
            return false;
        }
        const std::size_t body = segment.offset;
        itsPosition = segment.offset + segment.length;
        switch (segment.marker) {
        case 0xD9:
            itsEnded = true;
            return true;
        case 0xC3:
            if (!readFrame(body, theError))
                return false;
            break;
        case 0xC4:
            if (!readTables(body, theError))
                return false;
            break;
        case 0xDD:
            if (segment.length < 2) {
                theError = "the JPEG restart interval segment is truncated";
                return false;
            }
            itsRestartInterval = itsData[body] << 8 | itsData[body + 1];
            break;
        case 0xDA:
            return readScan(body, theError);
        default:
            if (IsJpegFrameMarker(segment.marker)) {
                theError = "the JPEG codestream is not lossless process 14 (frame marker 0xFF" +
                           JpegMarkerHex(segment.marker) + ")";
                return false;
            }
            break; // application data, comments, DNL and the like
        }
    }
}

bool JpegLosslessDecoder::readFrame(std::size_t theBody, std::string& theError) {
    const std::size_t length = itsPosition - theBody;
    if (itsFrameSeen || length < 6) {
        theError = "the JPEG frame header is repeated or truncated";
        return false;
    }
    const std::uint8_t* p = itsData + theBody;
    itsInfo.precision = p[0];
    itsInfo.height = p[1] << 8 | p[2];
    itsInfo.width = p[3] << 8 | p[4];
    itsInfo.components = p[5];
    if (itsInfo.precision < 2 || itsInfo.precision > 16) {
        theError = "the JPEG lossless precision " + std::to_string(itsInfo.precision) + " is not 2 to 16";
        return false;
    }
    if (itsInfo.width == 0 || itsInfo.height == 0 || itsInfo.components < 1 || itsInfo.components > 4 ||
        length < 6u + 3u * static_cast<std::size_t>(itsInfo.components)) {
        theError = "the JPEG frame header has no size, no component or too many components";
        return false;
    }
    for (int i = 0; i < itsInfo.components; ++i) {
        const std::uint8_t* c = p + 6 + 3 * i;
        if (c[1] != 0x11) {
            theError = "subsampled components of a lossless JPEG are not supported";
            return false;
        }
        itsComponents.push_back(Component{c[0], 0});
    }
    itsDecoded.assign(static_cast<std::size_t>(itsInfo.components), false);
    itsFrameSeen = true;
    return true;
}

bool JpegLosslessDecoder::readTables(std::size_t theBody, std::string& theError) {
    std::size_t at = theBody;
    while (at < itsPosition) {
        if (itsPosition - at < 17) {
            theError = "a JPEG Huffman table is truncated";
            return false;
        }
        const int kind = itsData[at] >> 4, slot = itsData[at] & 0x0F;
        const std::uint8_t* counts = itsData + at + 1;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        if (kind != 0 || slot > 3 || total > 256 || itsPosition - at - 17 < static_cast<std::size_t>(total)) {
            theError = "a JPEG Huffman table is not a lossless table or is truncated";
            return false;
        }
        if (!itsTables[slot].build(counts, itsData + at + 17, total)) {
            theError = "a JPEG Huffman table has more codes than its lengths allow";
            return false;
        }
        at += 17u + static_cast<std::size_t>(total);
    }
    return true;
}

bool JpegLosslessDecoder::readScan(std::size_t theBody, std::string& theError) {
    const std::size_t length = itsPosition - theBody;
    if (!itsFrameSeen || length < 1) {
        theError = "a JPEG scan comes before its frame header";
        return false;
    }
    const std::uint8_t* p = itsData + theBody;
    const int count = p[0];
    if (count < 1 || count > itsInfo.components || length != 4u + 2u * static_cast<std::size_t>(count)) {
        theError = "the JPEG scan header is damaged";
        return false;
    }
    itsScanComponents.clear();
    for (int i = 0; i < count; ++i) {
        const int id = p[1 + 2 * i], table = p[2 + 2 * i] >> 4;
        auto found = std::find_if(itsComponents.begin(), itsComponents.end(), [id](const Component& c) { return c.id == id; });
        if (found == itsComponents.end() || table > 3 || !itsTables[table].isDefined()) {
            theError = "a JPEG scan names a component or Huffman table the frame lacks";
            return false;
        }
        found->table = table;
        itsScanComponents.push_back(static_cast<int>(found - itsComponents.begin()));
    }
    itsPredictor = p[1 + 2 * count];
    itsPointTransform = p[3 + 2 * count] & 0x0F;
    if (itsPredictor < 1 || itsPredictor > 7 || itsPointTransform >= itsInfo.precision) {
        theError = "the JPEG scan's predictor " + std::to_string(itsPredictor) + " or point transform is not valid";
        return false;
    }
    return true;
}

bool JpegLosslessDecoder::decode(const SampleBuffer& theOut, std::string& theError) {
    const std::size_t samples = static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(itsInfo.height) *
                                static_cast<std::size_t>(itsInfo.components);
    if ((theOut.bytesPerSample != 1 && theOut.bytesPerSample != 2) ||
        (theOut.bytesPerSample == 1 && itsInfo.precision > 8) ||
        theOut.size < samples * static_cast<std::size_t>(theOut.bytesPerSample)) {
        theError = "the JPEG frame does not fit the buffer";
        return false;
    }
    if (itsScanComponents.empty()) {
        if (!readHeader(theError))
            return false;
    }
    while (!itsEnded) {
        if (!decodeScan(theOut, theError))
            return false;
        if (!readSegments(theError))
            return false;
    }
    if (std::find(itsDecoded.begin(), itsDecoded.end(), false) != itsDecoded.end()) {
        theError = "the JPEG codestream ends before every component is decoded";
        return false;
    }
    return true;
}

bool JpegLosslessDecoder::decodeScan(const SampleBuffer& theOut, std::string& theError) {
    JpegBits bits(itsData + itsPosition, itsData + itsSize);
    ScanState s{};
    s.bits = &bits;
    s.count = static_cast<int>(itsScanComponents.size());
    for (int c = 0; c < s.count; ++c) {
        const int index = itsScanComponents[static_cast<std::size_t>(c)];
        s.tables[c] = &itsTables[itsComponents[static_cast<std::size_t>(index)].table];
        s.offsets[c] = index;
    }
    s.components = itsInfo.components;
    s.width = itsInfo.width;
    s.shift = itsPointTransform;
    s.initial = 1 << (itsInfo.precision - itsPointTransform - 1);
    s.bytes = theOut.bytesPerSample;
    s.out = theOut.data;

    const std::size_t rowLength = static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(s.count);
    std::vector<std::uint16_t> rows(2 * rowLength);
    std::uint16_t* previous = rows.data();
    std::uint16_t* current = rows.data() + rowLength;
    const RowDecoder row = RowDecoderFor(itsPredictor);
    const long long interval = itsRestartInterval;
    long long left = interval; // pixels (units of the scan) until the next restart
    bool firstRow = true;
    for (int y = 0; y < itsInfo.height; ++y) {
        int x = 0;
        while (x < itsInfo.width) {
            int end = itsInfo.width;
            if (interval > 0) {
                if (left == 0) {
                    if (!bits.restart()) {
                        theError = "a JPEG restart marker is missing or the scan is truncated";
                        return false;
                    }
                    left = interval;
                    firstRow = true;
                }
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
        std::swap(previous, current);
    }
    if (bits.overran()) {
        theError = "the JPEG scan is truncated";
        return false;
    }
    itsPosition = static_cast<std::size_t>(bits.position() - itsData);
    for (int index : itsScanComponents)
        itsDecoded[static_cast<std::size_t>(index)] = true;
    return true;
}
