/*
 * Lets a record hold an int in wire order through BigEndianField; 258 is stored as 00 00 01 02,
 * and -2.9 is truncated to -2.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A signed 32-bit number held big-endian in 4 bytes.
class TAGCORE_API BE_INT32 : public BigEndianField<int, BE_INT32> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_INT32) == 4 && alignof(BE_INT32) == 1, "BE_INT32 is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_INT32>, "BE_INT32 is copied as bytes");
