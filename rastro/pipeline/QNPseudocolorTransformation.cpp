/*
 * Sets no name, so objects keep QNTransformation from the base constructor.
 */
#include "rastro/pipeline/QNPseudocolorTransformation.h"

QNPseudocolorTransformation::QNPseudocolorTransformation() = default;

QNPseudocolorTransformation::~QNPseudocolorTransformation() = default;
