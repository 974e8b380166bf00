#pragma once

#include "rastro/presentation/QNPresentationState.h"

// The presentation state of a grey-scale image. It logs under its own class name. Its update ignores a null state without a word.
class QNGrayscalePresentationState : public QNPresentationState {
public:
    QNGrayscalePresentationState();
    ~QNGrayscalePresentationState() override;
};
