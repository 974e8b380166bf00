/*
 * Builds the base pipeline, then replaces the name its constructor set.
 */
#include "rastro/pipeline/QNColorTransformation.h"

QNColorTransformation::QNColorTransformation() { setClassName("QNColorTransformation"); }

QNColorTransformation::~QNColorTransformation() = default;
