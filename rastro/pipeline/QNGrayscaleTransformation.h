#pragma once

#include "rastro/pipeline/QNTransformation.h"

// The transformation of a grey image: the pipeline under its own class name.
class QNGrayscaleTransformation : public QNTransformation {
public:
    QNGrayscaleTransformation();
    ~QNGrayscaleTransformation() override;
};
