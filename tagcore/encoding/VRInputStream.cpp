/*
 * Anchors the virtual destructor, so sources can be deleted through this base.
 */
#include "tagcore/encoding/VRInputStream.h"

VRInputStream::~VRInputStream() = default;
