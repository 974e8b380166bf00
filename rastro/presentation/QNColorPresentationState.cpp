/*
 * Hands the base a fixed name and adds no state or cleanup.
 */
#include "rastro/presentation/QNColorPresentationState.h"

QNColorPresentationState::QNColorPresentationState() : QNPresentationState("QNPresentationState") {}

QNColorPresentationState::~QNColorPresentationState() = default;
