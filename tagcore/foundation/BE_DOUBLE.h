/*
 * Lets a record hold a double in wire order by inheriting all conversions from BigEndianField; 1.0
 * is stored as 3F F0 and six zero bytes.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A double-precision number held big-endian in 8 bytes.
class TAGCORE_API BE_DOUBLE : public BigEndianField<double, BE_DOUBLE> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_DOUBLE) == 8 && alignof(BE_DOUBLE) == 1, "BE_DOUBLE is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_DOUBLE>, "BE_DOUBLE is copied as bytes");
