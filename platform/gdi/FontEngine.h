#pragma once

#include "platform/gdi/SizedFace.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace gdi {

// What a font asks for: the height (positive: cell height, negative: em height, 0: a default cell of
// 16 pixels), the weight, slant and face name.
struct FontRequest {
    int height = 0;
    int weight = 0;
    bool italic = false;
    std::string face;
};

// Resolves face names to installed scalable faces through fontconfig and renders their characters with
// FreeType in monochrome. The names of the classic interface map to their metric-compatible families
// (Arial, and the dialog faces "MS Sans Serif" and "Dialog" as Arial; Times New Roman; Courier New);
// a name nothing matches gets fontconfig's default face. Process-wide, locked; faces at a size are
// shared and kept while any font uses them.
class FontEngine {
public:
    static FontEngine& instance();

    // Largest cell or em height made; taller requests get this size.
    static constexpr int maxHeight = 512;

    // Null when no face can be loaded at all.
    std::shared_ptr<const SizedFace> face(const FontRequest& request);
    // Makes the images of the given characters that are not made yet.
    void prepare(const SizedFace& face, const char* text, std::size_t length);

private:
    struct Choice {
        std::string file, family, style;
        int index = 0;
        bool embolden = false, oblique = false;
    };
    FontEngine();
    bool choose(const std::string& name, bool bold, bool italic, Choice& choice);
    std::shared_ptr<SizedFace> open(const Choice& choice, const FontRequest& request, bool bold);
    void renderGlyph(SizedFace& face, unsigned char c);

    std::mutex mutex_;
    void* library_ = nullptr; // FT_Library
    std::map<std::tuple<std::string, bool, bool>, Choice> choices_;
    std::map<std::pair<std::string, int>, void*> faces_; // FT_Face by file and index
    std::map<std::tuple<std::string, int, int, bool, bool, int>, std::shared_ptr<SizedFace>> sized_;
};

} // namespace gdi
