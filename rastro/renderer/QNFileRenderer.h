#pragma once

#include "rastro/renderer/QNBufferRenderer.h"

// The buffer renderer under its own class name, for rendering into files.
class QNFileRenderer : public QNBufferRenderer {
public:
    QNFileRenderer();
    ~QNFileRenderer() override;
};
