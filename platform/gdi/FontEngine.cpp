/*
 * Resolves font requests to installed faces and turns their characters into horizontal pixel runs.
 * A request passes through choose, which asks Fontconfig for a file, and open, which loads it with
 * FreeType and computes the metrics; glyphs are rendered later, when prepare first meets them.
 * Choices, loaded faces and sized faces are cached in the single engine. The public entry points
 * face and prepare take mutex_, and the helpers they call expect it to be held.
 */
#include "platform/gdi/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace gdi {

namespace {

// Face names of the classic interface and of Java's logical fonts, and the family that stands for each.
struct Alias {
    const char* name; // lower case
    const char* family;
};
// Names are compared whole, in lower case; a name not listed here goes to Fontconfig unchanged.
constexpr Alias aliases[] = {
    {"", "Arial"},
    {"ms sans serif", "Arial"},
    {"microsoft sans serif", "Arial"},
    {"ms shell dlg", "Arial"},
    {"ms shell dlg 2", "Arial"},
    {"system", "Arial"},
    {"dialog", "Arial"},
    {"sansserif", "Arial"},
    {"serif", "Times New Roman"},
    {"dialoginput", "Courier New"},
    {"monospaced", "Courier New"},
};

// Unicode of the Windows-1252 characters 0x80..0x9F (0: not assigned).
constexpr unsigned short windows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string lower(const std::string& text) {
    std::string out(text);
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 0x7F can be.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Copies the text, since the string Fontconfig returns belongs to the pattern and dies with it. A
// missing property gives an empty string.
std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

// Rounds to the nearest integer, halves upwards, for a non-negative numerator and a positive
// denominator: 7 / 2 becomes (14 + 2) / 4 = 4.
int roundDiv(long long numerator, long long denominator) {
    return int((2 * numerator + denominator) / (2 * denominator));
}

} // namespace

FontEngine& FontEngine::instance() {
    // Kept until the process ends: fonts may be drawn with from any thread until then.
    static FontEngine* engine = new FontEngine();
    return *engine;
}

FontEngine::FontEngine() {
    FT_Library library = nullptr;
    // library_ is assigned only if FreeType starts; face tests it first and returns null without
    // it.
    if (FT_Init_FreeType(&library) == 0)
        library_ = library;
    FcInit();
}

bool FontEngine::choose(const std::string& name, bool bold, bool italic, Choice& choice) {
    const std::string key = lower(name);
    // Only successful choices are cached, so a name that failed is looked up again on the next
    // request.
    const auto cached = choices_.find({key, bold, italic});
    if (cached != choices_.end()) {
        choice = cached->second;
        return true;
    }
    std::string family = name;
    for (const Alias& alias : aliases)
        if (key == alias.name)
            family = alias.family;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Fontconfig expects both substitutions before a match: the first applies the configured
    // rules, the second fills in properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    choice.file = patternString(match, FC_FILE);
    choice.family = patternString(match, FC_FAMILY);
    choice.style = patternString(match, FC_STYLE);
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternDestroy(match);
    choice.index = index;
    // Bold and slant are synthesized only where the matched face lacks them. A bold request
    // answered by a regular face is emboldened, while one answered by a demibold or bold face is
    // left as it is.
    choice.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
    choice.oblique = italic && slant == FC_SLANT_ROMAN;
    if (choice.file.empty())
        return false;
    choices_[{key, bold, italic}] = choice;
    return true;
}

// The lock spans the whole lookup, because choose and open both read and extend the caches and use
// the shared FreeType library.
std::shared_ptr<const SizedFace> FontEngine::face(const FontRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!library_)
        return nullptr;
    const bool bold = request.weight >= 600;
    Choice choice;
    // A face that cannot be opened gives way to the default sans-serif face.
    for (const std::string& name : {request.face, std::string("sans-serif")}) {
        if (!choose(name, bold, request.italic, choice))
            continue;
        if (auto sized = open(choice, request, bold))
            return sized;
    }
    return nullptr;
}

std::shared_ptr<SizedFace> FontEngine::open(const Choice& choice, const FontRequest& request, bool bold) {
    FT_Face face = nullptr;
    // One FT_Face serves all sizes of a file and index; each SizedFace adds its own FT_Size to it.
    const auto known = faces_.find({choice.file, choice.index});
    if (known != faces_.end()) {
        face = static_cast<FT_Face>(known->second);
    } else {
        if (FT_New_Face(static_cast<FT_Library>(library_), choice.file.c_str(), choice.index, &face) != 0)
            return nullptr;
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        faces_[{choice.file, choice.index}] = face;
    }

    // Windows sizes a face by its Windows ascent and descent: a cell height is their sum.
    long long winAscent = face->ascender, winDescent = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) {
        winAscent = face->units_per_EM;
        winDescent = 0;
    }
    const long long units = face->units_per_EM;
    const long long cell = winAscent + winDescent;
    int height = request.height == 0 ? 16 : request.height;
    height = std::clamp(height, -maxHeight, maxHeight);
    int ppem, ascent, descent;
    // A positive height is the whole cell. With 2048 units, ascent 1854 and descent 434, height 16
    // gives ppem 14 and ascent 13; the descent takes the remaining 3, so rounding cannot change
    // the total.
    if (height > 0) {
        ppem = std::max(1, roundDiv(height * units, cell));
        ascent = roundDiv(height * winAscent, cell);
        descent = height - ascent;
    } else {
        // A negative height is the em size itself. With the same face, -13 gives ppem 13, ascent
        // 12 and descent 3, a cell of 15.
        ppem = -height;
        ascent = roundDiv(winAscent * ppem, units);
        descent = roundDiv(winDescent * ppem, units);
    }

    // The height belongs in the key because equal ppem does not mean equal metrics: in the face
    // above, heights 18 and -16 both give ppem 16, but cells of 18 and 17 rows.
    const auto key = std::make_tuple(choice.file, choice.index, ppem, choice.embolden, choice.oblique, height);
    const auto existing = sized_.find(key);
    if (existing != sized_.end())
        return existing->second;

    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0)
        return nullptr;
    // FT_Set_Pixel_Sizes changes the face's active size, so the new one must be activated first or
    // another SizedFace would be resized.
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto sized = std::make_shared<SizedFace>();
    sized->face = face;
    sized->size = size;
    sized->oblique = choice.oblique;
    sized->emboldened = choice.embolden;
    sized->height = ascent + descent;
    sized->ascent = ascent;
    sized->descent = descent;
    // The part of the cell beyond the em, held at 0 when the cell is smaller than the em.
    sized->internalLeading = std::max(0, sized->height - ppem);
    sized->averageWidth = os2 ? roundDiv(os2->xAvgCharWidth * (long long)ppem, units) : ppem / 2;
    // The extra pixel matches the one renderGlyph adds to the advance of emboldened glyphs.
    sized->maxWidth = roundDiv(face->max_advance_width * (long long)ppem, units) + (choice.embolden ? 1 : 0);
    sized->weight = bold ? 700 : 400;
    sized->italic = request.italic;
    sized->family = choice.family;
    sized->style = choice.style;
    sized->file = choice.file;
    sized_[key] = sized;
    return sized;
}

// Must run before the glyphs of a text are read. Each byte is rendered once per sized face, under
// the lock because glyph loading changes the shared FT_Face.
void FontEngine::prepare(const SizedFace& face, const char* text, std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& sized = const_cast<SizedFace&>(face);
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!sized.ready[c]) {
            renderGlyph(sized, c);
            // Set even when rendering gave up, so a character that fails is not tried again and
            // keeps its untouched glyph entry.
            sized.ready[c] = true;
        }
    }
}

void FontEngine::renderGlyph(SizedFace& sized, unsigned char c) {
    SizedFace::Glyph& glyph = sized.glyphs[c];
    if (c < 0x20 || c == 0x7F)
        return;
    // Only 0x80..0x9F differ from Unicode: 0x80 maps to 0x20AC, while 0xE9 stays 0xE9. Unassigned
    // codes are 0 and select glyph 0, the face's missing-character glyph.
    const unsigned code = c >= 0x80 && c < 0xA0 ? windows1252[c - 0x80] : c;
    auto* face = static_cast<FT_Face>(sized.face);
    // Sizes of the same file share one face, so the right one has to be made active before each
    // load.
    FT_Activate_Size(static_cast<FT_Size>(sized.size));
    const FT_UInt index = code ? FT_Get_Char_Index(face, code) : 0;
    // Embedded bitmaps are refused because the shear and the emboldening below need an outline,
    // and both must happen before it is rendered.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (sized.oblique) {
            // The factors are 16.16 fixed point: 0x366A is about 0.21, so a point 10 pixels above
            // the baseline moves about 2 pixels right.
            const FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (sized.emboldened)
            FT_Outline_EmboldenXY(&slot->outline, 64, 0); // one pixel wider, as Windows makes bold
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return;
    // Advances are in 1/64 pixel, and adding 32 rounds to nearest: 480 (7.5 pixels) becomes 8.
    // Emboldening changes only the outline, so its extra pixel is added by hand.
    glyph.advance = int((slot->advance.x + 32) >> 6) + (sized.emboldened ? 1 : 0);
    const FT_Bitmap& image = slot->bitmap;
    // With a negative pitch the rows lie bottom-up in memory.
    const unsigned char* top =
        image.pitch >= 0 ? image.buffer : image.buffer + std::ptrdiff_t(image.rows - 1) * -image.pitch;
    for (unsigned row = 0; row < image.rows; ++row) {
        const unsigned char* bits = top + std::ptrdiff_t(row) * image.pitch;
        // Rows count downwards from the baseline: with bitmap_top 9, row 0 becomes -9 and row 9
        // becomes 0.
        const int dy = int(row) - slot->bitmap_top;
        for (unsigned x = 0; x < image.width;) {
            if (!(bits[x >> 3] & (0x80 >> (x & 7)))) {
                ++x;
                continue;
            }
            unsigned end = x + 1;
            while (end < image.width && (bits[end >> 3] & (0x80 >> (end & 7))))
                ++end;
            // Runs are half-open and relative to the pen position. Bits 01100000 with bitmap_left
            // 1 give the run 2..4.
            glyph.runs.push_back({dy, slot->bitmap_left + int(x), slot->bitmap_left + int(end)});
            x = end;
        }
    }
}

} // namespace gdi
