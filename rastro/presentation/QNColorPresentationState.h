#pragma once

#include "rastro/presentation/QNPresentationState.h"

// The presentation state of a colour image. It logs under the base's class name. Its update ignores a null state without a word.
class QNColorPresentationState : public QNPresentationState {
public:
    QNColorPresentationState();
    ~QNColorPresentationState() override;
};
