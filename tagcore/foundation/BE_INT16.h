/*
 * Lets a record hold a short in wire order through BigEndianField; -2 is stored as FF FE, and
 * wider integers keep their low 16 bits.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A signed 16-bit number held big-endian in 2 bytes.
class TAGCORE_API BE_INT16 : public BigEndianField<short, BE_INT16> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_INT16) == 2 && alignof(BE_INT16) == 1, "BE_INT16 is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_INT16>, "BE_INT16 is copied as bytes");
