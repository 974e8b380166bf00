#pragma once

#include "rastro/presentation/QNPresentationState.h"

// The presentation state of a grey-scale image shown through a palette. It logs under the base's class name. Its update ignores a null state without a word.
class QNPseudoColorPresentationState : public QNPresentationState {
public:
    QNPseudoColorPresentationState();
    ~QNPseudoColorPresentationState() override;
};
