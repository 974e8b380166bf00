/*
 * Defines the virtual destructor out of line; the header only declares it.
 */
#include "rastro/pipeline/QNTransformState.h"

QNTransformState::~QNTransformState() = default;
