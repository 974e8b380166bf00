#include "pixthaw/codec/Jpeg12Decoder.h"

#include <algorithm>
#include <cmath>

#include "pixthaw/codec/JpegBits.h"
#include "pixthaw/codec/JpegMarkers.h"

namespace {

// Natural order of the coefficients in zig-zag order.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// cos((2x + 1) u pi / 16) x C(u) / 2, by [x][u].
struct Cosines {
    double c[8][8];
    Cosines() {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                c[x][u] = std::cos((2 * x + 1) * u * M_PI / 16.0) * (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0;
    }
};

const Cosines& TheCosines() {
    static const Cosines cosines;
    return cosines;
}

// The inverse transform of a block of dequantised coefficients (natural order) into 12-bit samples.
void Inverse(const double* in, std::uint16_t* out) {
    const Cosines& t = TheCosines();
    double rows[64];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int u = 0; u < 8; ++u)
                sum += t.c[x][u] * in[v * 8 + u];
            rows[v * 8 + x] = sum;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                sum += t.c[y][v] * rows[v * 8 + x];
            out[y * 8 + x] = static_cast<std::uint16_t>(std::clamp(std::lround(sum + 2048.0), 0l, 4095l));
        }
}

inline int Extend(unsigned value, int bits) {
    const int v = static_cast<int>(value);
    return v < (1 << (bits - 1)) ? v - (1 << bits) + 1 : v;
}

} // namespace

bool Jpeg12Decoder::readHeader(std::string& theError) {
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
    itsInfo.isLossy = true;
    return true;
}

std::uint64_t Jpeg12Decoder::getMostSamples() const {
    // A block of 64 samples takes at least two bits (its DC and end-of-block codes).
    return static_cast<std::uint64_t>(itsSize) * 4u * 64u;
}

bool Jpeg12Decoder::readSegments(std::string& theError) {
    while (true) {
        JpegSegment segment;
        if (!NextJpegSegment(itsData, itsSize, itsPosition, segment)) {
            if (itsPosition >= itsSize && itsFrameSeen) {
                itsEnded = true;
                return true;
            }
            theError = "the JPEG codestream is truncated or has a damaged marker segment";
            return false;
        }
        const std::uint8_t* p = itsData + segment.offset;
        const std::size_t length = segment.length;
        itsPosition = segment.offset + segment.length;
        switch (segment.marker) {
        case 0xD9:
            itsEnded = true;
            return true;
        case 0xC0:
        case 0xC1: {
            if (itsFrameSeen || length < 6) {
                theError = "the JPEG frame header is repeated or truncated";
                return false;
            }
            itsInfo.precision = p[0];
            itsInfo.height = p[1] << 8 | p[2];
            itsInfo.width = p[3] << 8 | p[4];
            itsInfo.components = p[5];
            if (itsInfo.precision != 12 || itsInfo.width == 0 || itsInfo.height == 0 || itsInfo.components < 1 ||
                itsInfo.components > 4 || length < 6u + 3u * static_cast<std::size_t>(itsInfo.components)) {
                theError = "the 12-bit JPEG frame header is not valid";
                return false;
            }
            for (int i = 0; i < itsInfo.components; ++i) {
                const std::uint8_t* c = p + 6 + 3 * i;
                if ((itsInfo.components > 1 && c[1] != 0x11) || c[2] > 3) {
                    theError = "subsampled components of a 12-bit JPEG are not supported";
                    return false;
                }
                Component component;
                component.id = c[0];
                component.quantisation = c[2];
                itsComponents.push_back(component);
            }
            itsDecoded.assign(static_cast<std::size_t>(itsInfo.components), false);
            itsFrameSeen = true;
            break;
        }
        case 0xC4: {
            std::size_t at = 0;
            while (at < length) {
                if (length - at < 17) {
                    theError = "a JPEG Huffman table is truncated";
                    return false;
                }
                const int kind = p[at] >> 4, slot = p[at] & 0x0F;
                int total = 0;
                for (int i = 0; i < 16; ++i)
                    total += p[at + 1 + static_cast<std::size_t>(i)];
                if (kind > 1 || slot > 3 || total > 256 || length - at - 17 < static_cast<std::size_t>(total) ||
                    !(kind ? itsAc : itsDc)[slot].build(p + at + 1, p + at + 17, total)) {
                    theError = "a JPEG Huffman table is damaged";
                    return false;
                }
                at += 17u + static_cast<std::size_t>(total);
            }
            break;
        }
        case 0xDB: {
            std::size_t at = 0;
            while (at < length) {
                const int wide = p[at] >> 4, slot = p[at] & 0x0F;
                const std::size_t need = 1u + (wide ? 128u : 64u);
                if (wide > 1 || slot > 3 || length - at < need) {
                    theError = "a JPEG quantisation table is damaged";
                    return false;
                }
                for (int k = 0; k < 64; ++k)
                    itsQuantisation[slot][k] = wide ? static_cast<std::uint16_t>(p[at + 1 + 2 * static_cast<std::size_t>(k)] << 8 |
                                                                                p[at + 2 + 2 * static_cast<std::size_t>(k)])
                                                    : p[at + 1 + static_cast<std::size_t>(k)];
                itsQuantisationDefined[slot] = true;
                at += need;
            }
            break;
        }
        case 0xDD:
            if (length < 2) {
                theError = "the JPEG restart interval segment is truncated";
                return false;
            }
            itsRestartInterval = p[0] << 8 | p[1];
            break;
        case 0xDA: {
            if (!itsFrameSeen || length < 1) {
                theError = "a JPEG scan comes before its frame header";
                return false;
            }
            const int count = p[0];
            // A sequential scan always covers coefficients 0 to 63: its spectral fields are not read (some
            // encoders leave them 0).
            if (count < 1 || count > itsInfo.components || length != 4u + 2u * static_cast<std::size_t>(count)) {
                theError = "the JPEG scan header is damaged";
                return false;
            }
            itsScanComponents.clear();
            for (int i = 0; i < count; ++i) {
                const int id = p[1 + 2 * i], dc = p[2 + 2 * i] >> 4, ac = p[2 + 2 * i] & 0x0F;
                auto found = std::find_if(itsComponents.begin(), itsComponents.end(),
                                          [id](const Component& c) { return c.id == id; });
                if (found == itsComponents.end() || dc > 3 || ac > 3 || !itsDc[dc].isDefined() ||
                    !itsAc[ac].isDefined() || !itsQuantisationDefined[found->quantisation]) {
                    theError = "a JPEG scan names a component or table the codestream lacks";
                    return false;
                }
                found->dcTable = dc;
                found->acTable = ac;
                itsScanComponents.push_back(static_cast<int>(found - itsComponents.begin()));
            }
            return true;
        }
        default:
            if (IsJpegFrameMarker(segment.marker)) {
                theError = "the JPEG frame marker 0xFF" + JpegMarkerHex(segment.marker) +
                           " of 12-bit samples is not supported";
                return false;
            }
            break;
        }
    }
}

bool Jpeg12Decoder::decode(const SampleBuffer& theOut, std::string& theError) {
    const std::size_t samples = static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(itsInfo.height) *
                                static_cast<std::size_t>(itsInfo.components);
    if (theOut.bytesPerSample != 2 || theOut.size < samples * 2u) {
        theError = "the JPEG frame does not fit the buffer";
        return false;
    }
    while (!itsEnded) {
        if (!decodeScan(theOut, theError) || !readSegments(theError))
            return false;
    }
    if (std::find(itsDecoded.begin(), itsDecoded.end(), false) != itsDecoded.end()) {
        theError = "the JPEG codestream ends before every component is decoded";
        return false;
    }
    return true;
}

bool Jpeg12Decoder::decodeScan(const SampleBuffer& theOut, std::string& theError) {
    JpegBits bits(itsData + itsPosition, itsData + itsSize);
    const int count = static_cast<int>(itsScanComponents.size());
    const int blocksAcross = (itsInfo.width + 7) / 8, blocksDown = (itsInfo.height + 7) / 8;
    const std::size_t components = static_cast<std::size_t>(itsInfo.components);
    auto* out = reinterpret_cast<std::uint16_t*>(theOut.data);
    int predictions[4] = {};
    long long left = itsRestartInterval;
    double coefficients[64];
    std::uint16_t block[64];
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            if (itsRestartInterval > 0) {
                if (left == 0) {
                    if (!bits.restart()) {
                        theError = "a JPEG restart marker is missing or the scan is truncated";
                        return false;
                    }
                    std::fill(predictions, predictions + 4, 0);
                    left = itsRestartInterval;
                }
                --left;
            }
            for (int c = 0; c < count; ++c) {
                const int index = itsScanComponents[static_cast<std::size_t>(c)];
                const Component& component = itsComponents[static_cast<std::size_t>(index)];
                const std::uint16_t* q = itsQuantisation[component.quantisation];
                std::fill(coefficients, coefficients + 64, 0.0);
                int s = itsDc[component.dcTable].decode(bits);
                if (s < 0 || s > 15) {
                    theError = "the JPEG scan holds a code its Huffman table lacks";
                    return false;
                }
                if (s)
                    predictions[c] += Extend(bits.get(s), s);
                coefficients[0] = predictions[c] * static_cast<double>(q[0]);
                for (int k = 1; k < 64;) {
                    const int rs = itsAc[component.acTable].decode(bits);
                    if (rs < 0) {
                        theError = "the JPEG scan holds a code its Huffman table lacks";
                        return false;
                    }
                    const int run = rs >> 4, size = rs & 0x0F;
                    if (size == 0) {
                        if (run != 15)
                            break;
                        k += 16;
                        continue;
                    }
                    k += run;
                    if (k > 63) {
                        theError = "a JPEG block has more than 64 coefficients";
                        return false;
                    }
                    coefficients[kZigzag[k]] = Extend(bits.get(size), size) * static_cast<double>(q[k]);
                    ++k;
                }
                Inverse(coefficients, block);
                for (int y = 0; y < 8; ++y) {
                    const int row = by * 8 + y;
                    if (row >= itsInfo.height)
                        break;
                    for (int x = 0; x < 8; ++x) {
                        const int column = bx * 8 + x;
                        if (column >= itsInfo.width)
                            break;
                        out[(static_cast<std::size_t>(row) * static_cast<std::size_t>(itsInfo.width) +
                             static_cast<std::size_t>(column)) * components + static_cast<std::size_t>(index)] =
                            block[y * 8 + x];
                    }
                }
            }
        }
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
