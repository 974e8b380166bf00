#pragma once

// The decoded-pixel record belongs to the decoding library; the renderer reads it.
#include "pixthaw/Renderable.h"
