/*
 * Lets a record hold an unsigned int in wire order through BigEndianField; the double 3000000000.0
 * fits because it is converted through a 64-bit integer.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A unsigned 32-bit number held big-endian in 4 bytes.
class TAGCORE_API BE_UINT32 : public BigEndianField<unsigned int, BE_UINT32> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_UINT32) == 4 && alignof(BE_UINT32) == 1, "BE_UINT32 is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_UINT32>, "BE_UINT32 is copied as bytes");
