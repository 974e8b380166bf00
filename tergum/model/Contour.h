#pragma once

#include <vector>

#include "tergum/model/PointD.h"

namespace tergum {

// An ordered list of points in working-image (or input-image) pixel coordinates; a closed contour
// does not repeat its first point at its end.
using Contour = std::vector<PointD>;

} // namespace tergum
