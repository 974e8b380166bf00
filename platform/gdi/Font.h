#pragma once

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiObject.h"

#include <memory>
#include <mutex>
#include <utility>

namespace gdi {

// A logical font: what was asked for, and the installed face at the size that stands for it (found when
// the font is made; for the stock fonts, when first used).
class Font : public GdiObject {
public:
    explicit Font(FontRequest request) : GdiObject(ObjectKind::Font), request(std::move(request)) {}

    // Null when no face can be loaded.
    std::shared_ptr<const SizedFace> face() const {
        std::call_once(resolved_, [this] { face_ = FontEngine::instance().face(request); });
        return face_;
    }

    const FontRequest request;

private:
    mutable std::once_flag resolved_;
    mutable std::shared_ptr<const SizedFace> face_;
};

} // namespace gdi
