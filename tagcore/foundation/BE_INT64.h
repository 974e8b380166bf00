/*
 * Lets a record hold a 64-bit signed integer in wire order through BigEndianField; -2 is stored as
 * seven FF bytes followed by FE.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A signed 64-bit number held big-endian in 8 bytes.
class TAGCORE_API BE_INT64 : public BigEndianField<std::int64_t, BE_INT64> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_INT64) == 8 && alignof(BE_INT64) == 1, "BE_INT64 is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_INT64>, "BE_INT64 is copied as bytes");
