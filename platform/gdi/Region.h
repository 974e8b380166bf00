#pragma once

#include "platform/gdi/Bands.h"
#include "platform/gdi/GdiObject.h"

#include <utility>

namespace gdi {

// A region: a set of pixels (CombineRgn replaces it whole).
class Region : public GdiObject {
public:
    explicit Region(Bands bands) : GdiObject(ObjectKind::Region), bands(std::move(bands)) {}

    Bands bands;
};

} // namespace gdi
