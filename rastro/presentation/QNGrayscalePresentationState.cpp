/*
 * Passes the class name to the base constructor that keeps null updates quiet.
 */
#include "rastro/presentation/QNGrayscalePresentationState.h"

QNGrayscalePresentationState::QNGrayscalePresentationState() : QNPresentationState("QNGrayscalePresentationState") {}

QNGrayscalePresentationState::~QNGrayscalePresentationState() = default;
