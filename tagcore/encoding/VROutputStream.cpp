/*
 * Anchors the virtual destructor, so sinks can be deleted through this base.
 */
#include "tagcore/encoding/VROutputStream.h"

VROutputStream::~VROutputStream() = default;
