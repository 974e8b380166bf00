#pragma once

#include "rastro/pipeline/QNTransformation.h"

// The transformation for pseudo-colour images, which no renderer makes yet.
class QNPseudocolorTransformation : public QNTransformation {
public:
    QNPseudocolorTransformation();
    ~QNPseudocolorTransformation() override;
};
