#pragma once

#include "rastro/pipeline/QNTransformation.h"

// The transformation of a colour image: the pipeline under its own class name.
class QNColorTransformation : public QNTransformation {
public:
    QNColorTransformation();
    ~QNColorTransformation() override;
};
