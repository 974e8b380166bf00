#pragma once

#include "rastro/base/RastroApi.h"
#include "rastro/presentation/QNPresentationState.h"

// The presentation state of a colour image. It logs under the base's class name. Its update ignores a null state without a word.
class RASTRO_API QNColorPresentationState : public QNPresentationState {
public:
    QNColorPresentationState();
    ~QNColorPresentationState() override;
};
