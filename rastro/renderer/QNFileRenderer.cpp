/*
 * Sets only its class name; the base class does the rendering.
 */
#include "rastro/renderer/QNFileRenderer.h"

QNFileRenderer::QNFileRenderer() { setClassName("QNFileRenderer"); }

QNFileRenderer::~QNFileRenderer() = default;
