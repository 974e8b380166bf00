/*
 * Lets a record hold a float in wire order by inheriting all conversions from BigEndianField; 1.0
 * is stored as 3F 80 00 00.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A single-precision number held big-endian in 4 bytes.
class TAGCORE_API BE_FLOAT : public BigEndianField<float, BE_FLOAT> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_FLOAT) == 4 && alignof(BE_FLOAT) == 1, "BE_FLOAT is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_FLOAT>, "BE_FLOAT is copied as bytes");
