/*
 * Defines the virtual destructor out of line, in this one place.
 */
#include "rastro/base/QNDebug.h"

QNDebug::~QNDebug() = default;
