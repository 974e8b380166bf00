/*
 * Lets a record hold a 64-bit unsigned integer in wire order through BigEndianField; doubles from
 * 2^63 up to below 2^64 take its separate unsigned conversion.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A unsigned 64-bit number held big-endian in 8 bytes.
class TAGCORE_API BE_UINT64 : public BigEndianField<std::uint64_t, BE_UINT64> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_UINT64) == 8 && alignof(BE_UINT64) == 1, "BE_UINT64 is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_UINT64>, "BE_UINT64 is copied as bytes");
