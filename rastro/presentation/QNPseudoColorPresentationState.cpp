/*
 * Passes the base's own class name to its protected constructor; adds no state.
 */
#include "rastro/presentation/QNPseudoColorPresentationState.h"

QNPseudoColorPresentationState::QNPseudoColorPresentationState() : QNPresentationState("QNPresentationState") {}

QNPseudoColorPresentationState::~QNPseudoColorPresentationState() = default;
