#pragma once

#include <array>
#include <string>
#include <vector>

namespace gdi {

// One face at one size. The monochrome image of each of the 256 Windows-1252 characters is made on
// first use (FontEngine::prepare, under the engine's lock) and never changes afterwards, so drawing
// reads prepared images without a lock. Control characters have no image and no width.
class SizedFace {
public:
    // Pixels dx0 <= dx < dx1 of row dy, relative to the pen position on the baseline (dy < 0 is above).
    struct Run {
        int dy, dx0, dx1;
    };
    struct Glyph {
        int advance = 0;
        std::vector<Run> runs;
    };

    const Glyph& glyph(unsigned char c) const { return glyphs[c]; }

    int height = 0; // ascent + descent: the line step
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    int weight = 400;
    bool italic = false;
    bool emboldened = false; // bold made from a regular face
    std::string family, style, file;

private:
    friend class FontEngine;
    std::array<Glyph, 256> glyphs;
    std::array<bool, 256> ready{};
    void* face = nullptr; // FT_Face, owned by the engine
    void* size = nullptr; // FT_Size of this face at this size
    bool oblique = false;
};

} // namespace gdi
