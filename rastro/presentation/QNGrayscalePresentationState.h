#pragma once

#include "rastro/base/RastroApi.h"
#include "rastro/presentation/QNPresentationState.h"

// The presentation state of a grey-scale image. It logs under its own class name. Its update ignores a null state without a word.
class RASTRO_API QNGrayscalePresentationState : public QNPresentationState {
public:
    QNGrayscalePresentationState();
    ~QNGrayscalePresentationState() override;
};
