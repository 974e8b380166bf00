/*
 * Lets a record hold an unsigned short in wire order through BigEndianField; 258 is stored as 01
 * 02, and an int of -1 becomes 65535.
 */
#pragma once

#include "tagcore/foundation/BigEndianField.h"

// A unsigned 16-bit number held big-endian in 2 bytes.
class TAGCORE_API BE_UINT16 : public BigEndianField<unsigned short, BE_UINT16> {
public:
    using BigEndianField::BigEndianField;
    using BigEndianField::operator=;
};

static_assert(sizeof(BE_UINT16) == 2 && alignof(BE_UINT16) == 1, "BE_UINT16 is exactly its bytes");
static_assert(std::is_trivially_copyable_v<BE_UINT16>, "BE_UINT16 is copied as bytes");
