/*
 * Decodes sequential DCT JPEG frames of 12-bit samples into 16-bit output. readFrame, readOther
 * and readScanFields take in the headers and leave the frame's size, the quantisation tables and
 * the scan's components in members. decodeScan relies on that state: for each 8 x 8 block it reads
 * Huffman codes, multiplies the coefficients by their quantisation steps, runs Inverse and copies
 * the part inside the image. Errors are reported by returning false with a text in theError.
 */
#include "pixthaw/codec/Jpeg12Decoder.h"

#include <algorithm>
#include <cmath>

#include "pixthaw/codec/JpegBits.h"
#include "pixthaw/codec/JpegMarkers.h"

namespace {

// Natural order of the coefficients in zig-zag order.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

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
    // The table is built once, on the first call; C++ guarantees that this also holds when several
    // threads arrive together.
    static const Cosines cosines;
    return cosines;
}

// The inverse transform of a block of dequantised coefficients (natural order) into 12-bit samples.
void Inverse(const double* in, std::uint16_t* out) {
    // The transform is separable, so it runs along the rows and then along the columns, 1024
    // multiplications instead of 4096. A block with only its first coefficient set is flat: 800
    // gives 800 / 8 = 100, hence 2148 in every sample.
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
            // Samples are coded around zero, so half the 12-bit range is added back. Quantisation
            // can push a result outside 0 to 4095, and without the clamp a negative one would wrap
            // to a large unsigned value.
            out[y * 8 + x] = static_cast<std::uint16_t>(std::clamp(std::lround(sum + 2048.0), 0l, 4095l));
        }
}

inline int Extend(unsigned value, int bits) {
    // Values whose top bit is clear stand for negative numbers. With 3 bits, 4 to 7 stay as they
    // are and 0 to 3 become -7 to -4, so 2 gives 2 - 8 + 1 = -5. bits must be at least 1.
    const int v = static_cast<int>(value);
    return v < (1 << (bits - 1)) ? v - (1 << bits) + 1 : v;
}

} // namespace

Jpeg12Decoder::Jpeg12Decoder(const std::uint8_t* theData, std::size_t theSize)
    : JpegSegmentDecoder(theData, theSize) {
    itsUsesAcTables = true;
    itsInfo.isLossy = true;
}

std::uint64_t Jpeg12Decoder::getMostSamples() const {
    // A block of 64 samples takes at least two bits (its DC and end-of-block codes).
    return static_cast<std::uint64_t>(itsSize) * 4u * 64u;
}

bool Jpeg12Decoder::readFrame(int theMarker, const std::uint8_t* theBody, std::size_t theLength,
                              std::string& theError) {
    if (theMarker != 0xC0 && theMarker != 0xC1) {
        theError = "JPEG frames of 12-bit samples in this process cannot be decoded (frame marker 0xFF" +
                   JpegMarkerHex(theMarker) + ")";
        return false;
    }
    return readFrameHeader(theBody, theLength, 12, 12, true, theError);
}

bool Jpeg12Decoder::readOther(int theMarker, const std::uint8_t* p, std::size_t theLength,
                              std::string& theError) {
    if (theMarker != 0xDB)
        return true;
    std::size_t at = 0;
    // One segment may hold several tables back to back, each of 65 or 129 bytes including its
    // leading byte.
    while (at < theLength) {
        const int wide = p[at] >> 4, slot = p[at] & 0x0F;
        const std::size_t need = 1u + (wide ? 128u : 64u);
        // Checked before any entry is read, so a truncated table cannot lead past the segment nor
        // a bad slot past the four tables.
        if (wide > 1 || slot > 3 || theLength - at < need) {
            theError = "a JPEG quantisation table is damaged";
            return false;
        }
        // Entries stay in zig-zag order, which is why decodeScan indexes them by k and not by the
        // natural position. Wide entries have their high byte first.
        for (std::size_t k = 0; k < 64; ++k)
            itsQuantisation[slot][k] =
                wide ? static_cast<std::uint16_t>(p[at + 1 + 2 * k] << 8 | p[at + 2 + 2 * k]) : p[at + 1 + k];
        itsQuantisationDefined[slot] = true;
        at += need;
    }
    return true;
}

bool Jpeg12Decoder::readScanFields(const std::uint8_t*, std::string& theError) {
    // A sequential scan always covers coefficients 0 to 63: its spectral fields are not read (some
    // encoders leave them 0).
    for (int index : itsScanComponents) {
        // decodeScan uses the tables without asking again, so a missing one has to be refused
        // here.
        if (!itsQuantisationDefined[itsComponents[static_cast<std::size_t>(index)].quantisation]) {
            theError = "a JPEG scan's component has no quantisation table";
            return false;
        }
    }
    return true;
}

bool Jpeg12Decoder::fits(const SampleBuffer& theOut) const {
    const std::size_t samples = static_cast<std::size_t>(itsInfo.width) *
                                static_cast<std::size_t>(itsInfo.height) *
                                static_cast<std::size_t>(itsInfo.components);
    return theOut.bytesPerSample == 2 && theOut.size >= samples * 2u;
}

bool Jpeg12Decoder::decodeScan(const SampleBuffer& theOut, std::string& theError) {
    JpegBits bits(itsData + itsPosition, itsData + itsSize);
    const int count = static_cast<int>(itsScanComponents.size());
    // Rounded up, so a width of 17 takes 3 blocks, the last of them mostly outside the image.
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
                // The marker is looked for only when another block follows, so none is demanded
                // after the last block.
                if (left == 0) {
                    if (!bits.restart()) {
                        theError = "a JPEG restart marker is missing or the scan is truncated";
                        return false;
                    }
                    // The DC differences start again from zero after a restart; keeping the old
                    // sums would shift the brightness of all that follows.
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
                // A length of 0 means an unchanged DC value with no further bits, and Extend
                // cannot take 0 bits.
                if (s)
                    predictions[c] += Extend(bits.get(s), s);
                coefficients[0] = predictions[c] * static_cast<double>(q[0]);
                for (int k = 1; k < 64;) {
                    const int rs = itsAc[component.acTable].decode(bits);
                    if (rs < 0) {
                        theError = "the JPEG scan holds a code its Huffman table lacks";
                        return false;
                    }
                    // The high half is the number of zero coefficients to skip, the low half the
                    // bit length of the next one. At k = 1 the code 0x23 skips two and stores a
                    // 3-bit value at k = 3, natural position 16.
                    const int run = rs >> 4, size = rs & 0x0F;
                    if (size == 0) {
                        // Without a value, a run of 15 stands for sixteen zeros and any other run
                        // ends the block; the rest is already zero from the fill.
                        if (run != 15)
                            break;
                        k += 16;
                        continue;
                    }
                    k += run;
                    // The run comes from the data, so k is checked before it indexes the zig-zag
                    // and quantisation tables.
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
                        // Only this component's place in each pixel is written, so scans that
                        // carry the components separately can fill the same buffer one after
                        // another.
                        out[(static_cast<std::size_t>(row) * static_cast<std::size_t>(itsInfo.width) +
                             static_cast<std::size_t>(column)) *
                                components +
                            static_cast<std::size_t>(index)] = block[y * 8 + x];
                    }
                }
            }
        }
    }
    return endScan(bits, theError);
}
