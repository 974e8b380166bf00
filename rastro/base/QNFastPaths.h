#pragma once

#include "rastro/base/RastroApi.h"

// The renderer's shortcuts (a plain copy where the geometry is the identity, the display picture filled
// straight from the transformed image, bands of rows over the cores) give the very pixels of the general
// road they stand in for. They are on unless the environment sets QN_RENDER_GENERAL to 1 when the library
// first asks; tests and benchmarks switch them to compare the two roads.
namespace QNFastPaths {

RASTRO_API bool enabled();
RASTRO_API void setEnabled(bool theEnabled);

} // namespace QNFastPaths
