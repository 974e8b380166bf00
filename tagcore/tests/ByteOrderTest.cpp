/*
 * Checks byte swapping in TCEndian and the big-endian field types that wrap each native number
 * type. Values are compared as memory images, taken with BytesOf and built with FromBytes, because
 * comparing numbers would hide the byte order and fail for NaN. The field tests go from single
 * conversions through copies to a whole record. The suite expects a little-endian host, which the
 * first test states outright.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tagcore/foundation/BE_DOUBLE.h"
#include "tagcore/foundation/BE_FLOAT.h"
#include "tagcore/foundation/BE_INT16.h"
#include "tagcore/foundation/BE_INT32.h"
#include "tagcore/foundation/BE_INT64.h"
#include "tagcore/foundation/BE_UINT16.h"
#include "tagcore/foundation/BE_UINT32.h"
#include "tagcore/foundation/BE_UINT64.h"
#include "tagcore/foundation/TCEndian.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the object's memory as it lies, so T must be trivially copyable and any padding would
// show up in the result.
template <typename T>
Bytes BytesOf(const T& value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The vector must hold at least sizeof(T) bytes, since the copy length comes from T and not from
// the vector.
template <typename T>
T FromBytes(const Bytes& bytes) {
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// The swap of a value laid out as `in` is laid out as `in` reversed, and swapping back restores it.
template <typename T>
void ExpectReversed(const Bytes& in) {
    SCOPED_TRACE(sizeof(T));
    const T value = FromBytes<T>(in);
    const T swapped = TCEndian::SwitchEndian(value);
    // The swapped pattern need not be a meaningful number, so the check is on bytes and not on
    // values.
    EXPECT_EQ(BytesOf(swapped), Bytes(in.rbegin(), in.rend()));
    EXPECT_EQ(BytesOf(TCEndian::SwitchEndian(swapped)), in);
}

// A record of the kind the upper layer reads straight from the wire.
struct WireHeader {
    unsigned char type;
    BE_UINT16 version;
    BE_UINT32 length;
    BE_INT64 stamp;
    BE_DOUBLE ratio;
    BE_FLOAT scale;
};
// The sum is 1 + 2 + 4 + 8 + 8 + 4 = 27, which holds only while every field type has alignment 1.
// With natural alignment, version would already move from offset 1 to 2.
static_assert(sizeof(WireHeader) == 27, "fields add no padding");
static_assert(sizeof(BE_UINT16[3]) == 6, "arrays are packed");

}  // namespace

TEST(TCEndian, NamesTheNativeOrder) {
    EXPECT_EQ(TCEndian::NativeEndian(), TCEndian::LittleEndian);
    // The numeric values are pinned along with the names, so renumbering the enumeration fails
    // here.
    EXPECT_EQ(static_cast<int>(TCEndian::LittleEndian), 1);
    EXPECT_EQ(static_cast<int>(TCEndian::BigEndian), 2);
    EXPECT_EQ(TCEndian::NativeIsLittleEndian(), 1);
    EXPECT_EQ(TCEndian::NativeIsBigEndian(), 0);
    EXPECT_EQ(TCEndian::IsNative(TCEndian::LittleEndian), 1);
    EXPECT_EQ(TCEndian::IsNative(TCEndian::BigEndian), 0);
}

TEST(TCEndian, SwitchEndianReversesEveryWidth) {
    ExpectReversed<unsigned short>({0x12, 0x34});
    // On a little-endian host these bytes are 0x80FF, negative as a short. A swap that shifts
    // right without masking would drag the sign bits into the other byte. The int and int64 rows
    // below are negative for the same reason.
    ExpectReversed<short>({0xFF, 0x80});
    ExpectReversed<unsigned int>({0x11, 0x22, 0x33, 0x44});
    ExpectReversed<int>({0x80, 0x00, 0x00, 0xFF});
    ExpectReversed<std::uint64_t>({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    ExpectReversed<std::int64_t>({0xF1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88});
    ExpectReversed<float>({0x00, 0x00, 0x80, 0x3F});
    ExpectReversed<double>({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF0, 0x3F});
}

TEST(BigEndianFields, StoreTheirNumbersMostSignificantByteFirst) {
    struct Case {
        const char* name;
        // Holds the field's memory image, taken while the table is built, so one loop can check
        // fields of different types.
        Bytes actual;
        Bytes expected;
    };
    // Integers too wide for the field keep their low bytes: 70000 is 0x11170 and is stored as 11
    // 70. Fractions are cut toward zero, so -2.7 gives -2. Widening follows the source type: short
    // -1 fills with FF, unsigned short 0xFFFF fills with 00. The value 3e9 is 0xB2D05E00, above
    // the int range, and 2^63 + 2^11 is above the signed 64-bit range, so both need a wider or
    // unsigned conversion path.
    const Case cases[] = {
        {"UINT16 0x1234", BytesOf(BE_UINT16(static_cast<unsigned short>(0x1234))), {0x12, 0x34}},
        {"UINT16 keeps low bytes", BytesOf(BE_UINT16(0x12345)), {0x23, 0x45}},
        {"UINT16 from double", BytesOf(BE_UINT16(65535.9)), {0xFF, 0xFF}},
        {"INT16 from short", BytesOf(BE_INT16(static_cast<short>(-2))), {0xFF, 0xFE}},
        {"INT16 from -2.7", BytesOf(BE_INT16(-2.7)), {0xFF, 0xFE}},
        {"INT16 from 70000.0", BytesOf(BE_INT16(70000.0)), {0x11, 0x70}},
        {"UINT32 1", BytesOf(BE_UINT32(1)), {0x00, 0x00, 0x00, 0x01}},
        {"UINT32 258", BytesOf(BE_UINT32(258)), {0x00, 0x00, 0x01, 0x02}},
        {"UINT32 from short -1", BytesOf(BE_UINT32(static_cast<short>(-1))), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"UINT32 from ushort 0xFFFF", BytesOf(BE_UINT32(static_cast<unsigned short>(0xFFFF))),
         {0x00, 0x00, 0xFF, 0xFF}},
        {"UINT32 from 3e9 (through 64 bits)", BytesOf(BE_UINT32(3e9)), {0xB2, 0xD0, 0x5E, 0x00}},
        {"INT32 -2", BytesOf(BE_INT32(-2)), {0xFF, 0xFF, 0xFF, 0xFE}},
        {"INT32 from 3.99f", BytesOf(BE_INT32(3.99f)), {0x00, 0x00, 0x00, 0x03}},
        {"INT32 from NaN", BytesOf(BE_INT32(std::numeric_limits<double>::quiet_NaN())), {0x80, 0x00, 0x00, 0x00}},
        {"UINT64 1", BytesOf(BE_UINT64(1)), {0, 0, 0, 0, 0, 0, 0, 1}},
        {"UINT64 from int -1", BytesOf(BE_UINT64(-1)), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"UINT64 from 2^63 + 2^11", BytesOf(BE_UINT64(0x1p63 + 0x1p11)), {0x80, 0, 0, 0, 0, 0, 0x08, 0x00}},
        {"UINT64 native", BytesOf(BE_UINT64(std::uint64_t{0x0102030405060708})), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"INT64 from short -1", BytesOf(BE_INT64(static_cast<short>(-1))),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"INT64 from -1e10", BytesOf(BE_INT64(-1e10)), {0xFF, 0xFF, 0xFF, 0xFD, 0xAB, 0xF4, 0x1C, 0x00}},
        {"FLOAT 1.0f", BytesOf(BE_FLOAT(1.0f)), {0x3F, 0x80, 0x00, 0x00}},
        {"FLOAT from int 1", BytesOf(BE_FLOAT(1)), {0x3F, 0x80, 0x00, 0x00}},
        {"FLOAT from double 0.1 (rounded)", BytesOf(BE_FLOAT(0.1)), {0x3D, 0xCC, 0xCC, 0xCD}},
        {"DOUBLE 1.0", BytesOf(BE_DOUBLE(1.0)), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"DOUBLE from 0.1f (widened)", BytesOf(BE_DOUBLE(0.1f)), {0x3F, 0xB9, 0x99, 0x99, 0xA0, 0, 0, 0}},
        {"DOUBLE from int -2", BytesOf(BE_DOUBLE(-2)), {0xC0, 0x00, 0, 0, 0, 0, 0, 0}},
        {"default", BytesOf(BE_DOUBLE()), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(BigEndianFields, ConvertBackAndAssignFromTheNativeType) {
    EXPECT_EQ(static_cast<unsigned int>(BE_UINT32(1)), 1u);
    EXPECT_EQ(static_cast<unsigned int>(BE_UINT32(258)), 258u);
    // The fraction was lost on the way in, so the number read back is -2 and not the -2.7 given.
    EXPECT_EQ(static_cast<short>(BE_INT16(-2.7)), -2);
    EXPECT_EQ(static_cast<std::int64_t>(BE_INT64(-1e10)), -10000000000LL);
    EXPECT_EQ(static_cast<float>(BE_FLOAT(0.1)), 0.1f);
    // Widening 0.1f is exact, so the field gives back the float's value, which differs from the
    // double 0.1.
    EXPECT_EQ(static_cast<double>(BE_DOUBLE(0.1f)), static_cast<double>(0.1f));

    BE_UINT16 u16;
    // Assigning a native value has to swap just as construction does; a plain memory copy would
    // leave EF BE.
    u16 = static_cast<unsigned short>(0xBEEF);
    EXPECT_EQ(BytesOf(u16), (Bytes{0xBE, 0xEF}));
    BE_INT64 i64;
    i64 = std::int64_t{-2};
    EXPECT_EQ(BytesOf(i64), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    BE_DOUBLE d;
    // Negative zero compares equal to 0.0, so only the bytes and the sign bit can show that it
    // survived.
    d = -0.0;
    EXPECT_EQ(BytesOf(d), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(std::signbit(static_cast<double>(d)));
}

// Copying a field must move raw bytes. Going through a native float or double could set the quiet
// bit of a signalling NaN, turning 7F A0 00 01 into 7F E0 00 01.
TEST(BigEndianFields, CopiesKeepEveryBitPattern) {
    const Bytes signallingNaN32{0x7F, 0xA0, 0x00, 0x01};
    const Bytes signallingNaN64{0x7F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    const Bytes negativeNaN64{0xFF, 0xF8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    const BE_FLOAT f = FromBytes<BE_FLOAT>(signallingNaN32);
    const BE_DOUBLE d = FromBytes<BE_DOUBLE>(signallingNaN64);
    const BE_DOUBLE n = FromBytes<BE_DOUBLE>(negativeNaN64);
    const BE_FLOAT fCopy(f);
    BE_DOUBLE dCopy;
    dCopy = d;
    BE_DOUBLE nCopies[2];
    // Assigns to the second element, which also covers a field at an offset inside an array.
    nCopies[1] = n;
    EXPECT_EQ(BytesOf(fCopy), signallingNaN32);
    EXPECT_EQ(BytesOf(dCopy), signallingNaN64);
    EXPECT_EQ(BytesOf(nCopies[1]), negativeNaN64);
    // Once converted to a native double, only NaN-ness is checked and not the exact bits.
    EXPECT_TRUE(std::isnan(static_cast<double>(dCopy)));
}

TEST(BigEndianFields, RecordsMatchTheWireLayout) {
    WireHeader header;
    header.type = 0x04;
    header.version = static_cast<unsigned short>(1);
    header.length = 0x01020304u;
    header.stamp = std::int64_t{-1};
    header.ratio = 1.0;
    header.scale = 1.0f;
    // Offsets in this image: type 0, version 1, length 3, stamp 7, ratio 15, scale 23.
    const Bytes expected{0x04, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(BytesOf(header), expected);
    // The reading direction: the record is filled by one memory copy and each field swaps when it
    // is converted.
    const WireHeader back = FromBytes<WireHeader>(expected);
    EXPECT_EQ(static_cast<unsigned int>(back.length), 0x01020304u);
    EXPECT_EQ(static_cast<unsigned short>(back.version), 1);
}
