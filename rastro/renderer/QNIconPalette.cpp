/*
 * Builds a fixed table of 256 colours and, from it, a lookup of 32768 cells that answers a
 * nearest-colour question with one array read. Both live in one constant object made on first use.
 * Its constructor fills the colours first, because the cell search compares against them, and the
 * public functions just read the result.
 */
#include "rastro/renderer/QNIconPalette.h"

namespace {

struct Palette {
    std::uint8_t rgb[QNIconPalette::kEntries][3];
    // The nearest entry of every colour with 5 bits a component (the centre of the cell).
    std::uint8_t cells[32 * 32 * 32];

    Palette() : rgb{}, cells{} {
        static const std::uint8_t head[10][3] = {{0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
                                                 {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
                                                 {192, 220, 192}, {240, 202, 166}};
        static const std::uint8_t tail[10][3] = {{240, 251, 255}, {164, 160, 160}, {128, 128, 128}, {0, 0, 255},
                                                 {0, 255, 0},     {0, 255, 255},   {255, 0, 0},     {255, 0, 255},
                                                 {255, 255, 0},   {255, 255, 255}};
        int n = 0;
        auto put = [&](int r, int g, int b) {
            rgb[n][0] = static_cast<std::uint8_t>(r);
            rgb[n][1] = static_cast<std::uint8_t>(g);
            rgb[n][2] = static_cast<std::uint8_t>(b);
            ++n;
        };
        for (const auto& c : head)
            put(c[0], c[1], c[2]);
        for (int b = 0; b <= 255; b += 51)
            for (int g = 0; g <= 255; g += 51)
                for (int r = 0; r <= 255; r += 51) {
                    // The eight corners are already in head or tail, so leaving out these and four
                    // greys gives 216 - 8 - 4 = 204 entries, and the next grey lands on index 214.
                    const bool extremes = (r == 0 || r == 255) && (g == 0 || g == 255) && (b == 0 || b == 255);
                    const bool innerGrey = r == g && g == b && r != 0 && r != 255;
                    if (!extremes && !innerGrey)
                        put(r, g, b);
                }
        for (int v = 8; v <= 248; v += 8)
            if (v != 128 && v != 192)
                put(v, v, v);
        // The cube already holds this colour at a lower index, so a search never returns these
        // three; they keep tail at 246 to 255.
        for (int i = 0; i < 3; ++i)
            put(153, 153, 0);
        for (const auto& c : tail)
            put(c[0], c[1], c[2]);
        for (int r = 0; r < 32; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b)
                    cells[(r << 10) | (g << 5) | b] = search(r * 8 + 4, g * 8 + 4, b * 8 + 4);
    }

    std::uint8_t search(int r, int g, int b) const {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < QNIconPalette::kEntries; ++i) {
            const long dr = r - rgb[i][0], dg = g - rgb[i][1], db = b - rgb[i][2];
            const long distance = dr * dr + dg * dg + db * db;
            // Strictly less keeps the lower index on a tie: the centre (4,4,4) is 48 from both
            // black and grey 8, and entry 0 wins.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<std::uint8_t>(best);
    }
};

const Palette& ThePalette() {
    static const Palette palette;
    return palette;
}

} // namespace

const std::uint8_t (&QNIconPalette::entries())[kEntries][3] { return ThePalette().rgb; }

std::uint8_t QNIconPalette::nearest(std::uint8_t theRed, std::uint8_t theGreen, std::uint8_t theBlue) {
    // (200,100,50) falls in cell 25, 12, 6, which is index 25990 with the centre (204,100,52).
    return ThePalette().cells[((theRed >> 3) << 10) | ((theGreen >> 3) << 5) | (theBlue >> 3)];
}
