/*
 * Runs the base constructor first, so this name is the one that stays.
 */
#include "rastro/pipeline/QNGrayscaleTransformation.h"

QNGrayscaleTransformation::QNGrayscaleTransformation() { setClassName("QNGrayscaleTransformation"); }

QNGrayscaleTransformation::~QNGrayscaleTransformation() = default;
