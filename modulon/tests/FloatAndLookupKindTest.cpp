// The kinds of the presentation states that the runtime reads, writes and prints: one FL value, FL and
// SL arrays (graphic data, corners), and lookup-table data with its type code (US, SS or OW).
#include <gtest/gtest.h>

#include "modulon/framework/ContainerArray.h"
#include "modulon/framework/ContainerIO.h"
#include "modulon/framework/ContainerPresence.h"
#include "modulon/framework/ContainerPrinter.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/foundation/TCRuntimeException.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using containers::NewArray;
using containers::Refusal;
using containers::Str;

namespace {

// The data dictionary is loaded once, before the first test of the suite runs, so the tests share
// it. Each test builds its own data sets and arrays, so none depends on what another left behind
// or on the order they run in.
class FloatAndLookupKindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Fixes the element type to unsigned short. A plain list such as {0, 0x8001, 0xFFFF} can then be
// passed directly, where a template could not deduce its type from the braces.
std::string Words(const std::vector<unsigned short>& values, TCEndian::EndianType order) {
    return containers::Stored(values, order);
}

// Copies the array into a vector so that EXPECT_EQ compares length and values together and prints
// both on failure. An array that holds nothing has null data and length 0, which gives an empty
// range and so an empty vector.
template <class T> std::vector<T> Held(const ContainerArray<T>& values) {
    return std::vector<T>(values.data(), values.data() + values.length());
}


TEST_F(FloatAndLookupKindTest, FloatArraysReadWholeValuesInEitherByteOrderAndWriteThemBack) {
    std::vector<float> ten;
    // Gives -1.25 to 3.25 in steps of 0.5. A float holds each of these exactly, so the comparisons
    // below need no tolerance. The negative, zero-free and fractional bit patterns also differ
    // when their bytes are swapped.
    for (int i = 0; i < 10; ++i)
        ten.push_back(0.5f * static_cast<float>(i) - 1.25f);
    // The outer loop picks the order read from and the inner loop the order written to, which
    // makes four combinations. The two mixed ones fail if a value is carried over as raw bytes
    // instead of being converted to the target's order.
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(order == TCEndian::BigEndian ? "big-endian" : "little-endian");
        DICOMDataObject source(order);
        PutRaw(source, 0x0070, 0x0022, containers::Stored(ten, order), "FL");
        // Array and presence bit are new for each order, so a result of the first pass cannot
        // satisfy the checks of the second.
        ContainerArray<float> values;
        ContainerPresence<1> presence;
        ContainerIO::readFloats(source, 0x0070, 0x0022, values, presence.bit(0));
        EXPECT_EQ(1, presence.test(0));
        EXPECT_EQ(ten, Held(values)) << "40 bytes give 10 floats, the same from either byte order";

        for (TCEndian::EndianType to : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
            DICOMDataObject target(to);
            ContainerIO::writeFloats(target, MVRFactory<VR>(target), 0x0070, 0x0022, values, true, false);
            EXPECT_EQ("FL", TypeOf(target, 0x0070, 0x0022));
            EXPECT_EQ(containers::Stored(ten, to), ValueText(target, 0x0070, 0x0022));
            // The element's own order is checked as well as its bytes, because a later reader
            // needs the two to agree to get the same numbers back.
            EXPECT_EQ(to, target.GetVR(0x0070, 0x0022)->GetEndian());
        }
    }

    // Not a whole number of floats, no value, undefined length, or more claimed than held: absent, nothing
    // allocated for what the length claims.
    DICOMDataObject source;
    // Ten bytes are two floats and two bytes left over. The whole value is refused; it is not cut
    // down to the two floats that would fit.
    PutRaw(source, 0x0070, 0x0022, std::string(10, '\x01'), "FL");
    PutRaw(source, 0x0070, 0x0010, "", "FL");
    // This element is built by hand because its length must be the undefined marker, not the size
    // of a stored value.
    auto* undefined = new VR(0x0070, 0x0011, source.GetEndian());
    undefined->SetLength(VR::UndefinedLength);
    source.ReplaceVR(undefined);
    // 0x7FFFFFFC is divisible by 4, so it passes as a whole number of floats (536870911 of them).
    // Only a comparison with the bytes really held can refuse it, and that has to happen before an
    // array of that size is allocated.
    source.ReplaceVR(new VR(0x0070, 0x0014, 0x7FFFFFFCu, 0, source.GetEndian()));
    // Element 0x0012 was never put into the source, so the list ends with the plain missing
    // element, which must give the same result as the malformed ones.
    for (unsigned short element : {0x0022, 0x0010, 0x0011, 0x0014, 0x0012}) {
        ContainerArray<float> values;
        ContainerPresence<1> presence;
        ContainerIO::readFloats(source, 0x0070, element, values, presence.bit(0));
        EXPECT_EQ(0, presence.test(0)) << std::hex << element;
        EXPECT_EQ(nullptr, values.data());
    }

    // Present without values: an element without value; absent: nothing.
    DICOMDataObject target;
    ContainerArray<float> none;
    ContainerIO::writeFloats(target, MVRFactory<VR>(target), 0x0070, 0x0022, none, true, false);
    // An ASSERT, not an EXPECT, because the next line dereferences the element and must not run
    // when it is null.
    ASSERT_NE(nullptr, target.GetVR(0x0070, 0x0022));
    EXPECT_EQ(0u, target.GetVR(0x0070, 0x0022)->GetLength());
    // Written to another element than the call before, so that the empty 0x0022 already in the
    // target cannot be mistaken for the result of this call.
    ContainerIO::writeFloats(target, MVRFactory<VR>(target), 0x0070, 0x0010, none, false, false);
    EXPECT_EQ(nullptr, target.GetVR(0x0070, 0x0010));
}

TEST_F(FloatAndLookupKindTest, SignedLongsKeepTheirSignAndRefusePartialValues) {
    // -7 shows that the sign survives, and 2147483647 is the largest value of a signed 32-bit
    // number. Both change if their bytes are taken in the wrong order.
    const std::vector<int> corners = {0, 511, -7, 2147483647};
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject source(order);
        PutRaw(source, 0x0070, 0x0052, containers::Stored(corners, order), "SL");
        ContainerArray<int> values;
        ContainerPresence<1> presence;
        ContainerIO::readSignedLongs(source, 0x0070, 0x0052, values, presence.bit(0));
        EXPECT_EQ(corners, Held(values));
        DICOMDataObject target(order);
        ContainerIO::writeSignedLongs(target, MVRFactory<VR>(target), 0x0070, 0x0052, values, true, false);
        EXPECT_EQ("SL", TypeOf(target, 0x0070, 0x0052));
        EXPECT_EQ(containers::Stored(corners, order), ValueText(target, 0x0070, 0x0052));
    }
    DICOMDataObject source;
    // The count is given because the bytes are zeros: ten of them make two longs and two bytes
    // left over, so the value is refused as a whole.
    PutRaw(source, 0x0070, 0x0052, std::string(10, '\x00'), "SL");
    ContainerArray<int> values;
    ContainerPresence<1> presence;
    ContainerIO::readSignedLongs(source, 0x0070, 0x0052, values, presence.bit(0));
    EXPECT_EQ(0, presence.test(0)) << "10 bytes are no whole number of values";

    ContainerArray<int> printed;
    // The length is passed beside the pointer, which does not carry it, and must match the number
    // of values in the list.
    printed.adopt(NewArray<int>({0, 511}), 2);
    // Pins the exact layout: the name, then the braces on lines of their own, with the values
    // indented by two spaces and separated by a comma and a space.
    EXPECT_EQ("itsDisplayedAreaTLHCElement = \n{\n  0, 511\n}",
              Str(ContainerPrinter(0).numbers("itsDisplayedAreaTLHCElement", printed, true).str()));
}

TEST_F(FloatAndLookupKindTest, OneFloatIsReadOnlyFromFourBytes) {
    struct Case {
        const char* name;
        TCEndian::EndianType order;
        std::string stored;
        bool present;
    };
    // The two-byte case passes its length explicitly. Built from the literal alone, the string
    // would end at the leading zero byte and repeat the empty case.
    const Case cases[] = {
        {"little-endian", TCEndian::LittleEndian, containers::Stored<float>({1.5f}, TCEndian::LittleEndian), true},
        {"big-endian", TCEndian::BigEndian, containers::Stored<float>({1.5f}, TCEndian::BigEndian), true},
        {"two values: absent", TCEndian::LittleEndian, containers::Stored<float>({1.5f, 2.0f}, TCEndian::LittleEndian), false},
        {"two bytes: absent", TCEndian::LittleEndian, std::string("\x00\x01", 2), false},
        {"no value: absent", TCEndian::LittleEndian, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source(c.order);
        PutRaw(source, 0x0070, 0x0103, c.stored, "FL");
        // 7 is in none of the stored values, so finding it again after the call proves that a
        // refused read leaves the caller's variable untouched. With 0 as the start value, a reader
        // that cleared the variable would go unnoticed.
        float value = 7;
        ContainerPresence<1> presence;
        ContainerIO::readFL(source, 0x0070, 0x0103, value, presence.bit(0));
        EXPECT_EQ(c.present, presence.test(0) == 1);
        EXPECT_EQ(c.present ? 1.5f : 7.0f, value);
    }
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject target(order);
        ContainerIO::writeFL(target, MVRFactory<VR>(target), 0x0070, 0x0103, 1.5f, true, false);
        EXPECT_EQ("FL", TypeOf(target, 0x0070, 0x0103));
        EXPECT_EQ(containers::Stored<float>({1.5f}, order), ValueText(target, 0x0070, 0x0103));
        // A tag no dictionary knows is written as FL too.
        ContainerIO::writeFL(target, MVRFactory<VR>(target), 0x0009, 0x1010, 1.5f, true, false);
        EXPECT_EQ("FL", TypeOf(target, 0x0009, 0x1010));
    }
    // The two calls pin the number format: no trailing zeros after 1.5, and six digits for
    // 0.661468, without the extra digits of the nearest float.
    EXPECT_EQ("itsX = 1.5", Str(ContainerPrinter(0).number("itsX", 1.5f, true).str()));
    EXPECT_EQ("itsX = 0.661468", Str(ContainerPrinter(0).number("itsX", 0.661468f, true).str()));
}

// A value under another value representation than the reader's numbers: IS and DS texts are converted, a
// value of another binary or text type is left absent, never read as the reader's bytes.
TEST_F(FloatAndLookupKindTest, ValuesOfAnotherRepresentationAreConvertedOrRefused) {
    // Each row carries its reader as a function that returns text, so that readers of different
    // number types can share one table and one loop.
    struct Case {
        const char* name;
        std::string stored;
        const char* type;
        std::function<std::string(const DICOMDataObject&, ContainerBit)> read;
        std::string expected; // "" for a value left absent
    };
    auto us = [](const DICOMDataObject& d, ContainerBit bit) {
        unsigned short v = 0;
        ContainerIO::readUS(d, 0x0070, 0x0042, v, bit);
        return std::to_string(v);
    };
    // std::to_string prints a float with six decimals, so 2.5 becomes "2.500000". The expected
    // texts in the table are made with the same call for that reason.
    auto fl = [](const DICOMDataObject& d, ContainerBit bit) {
        float v = 0;
        ContainerIO::readFL(d, 0x0070, 0x0042, v, bit);
        return std::to_string(v);
    };
    // Takes float and int arrays alike and puts a space after each value, the last one included.
    // Expected texts such as "-7 12 " therefore end in a space, and an array left empty gives "".
    auto joined = [](const auto& values) {
        std::string out;
        for (auto v : Held(values))
            out += std::to_string(v) + " ";
        return out;
    };
    auto floats = [&](const DICOMDataObject& d, ContainerBit bit) {
        ContainerArray<float> v;
        ContainerIO::readFloats(d, 0x0070, 0x0042, v, bit);
        return joined(v);
    };
    auto longs = [&](const DICOMDataObject& d, ContainerBit bit) {
        ContainerArray<int> v;
        ContainerIO::readSignedLongs(d, 0x0070, 0x0042, v, bit);
        return joined(v);
    };
    // The backslash separates values, and the trailing space pads a text to even length. The
    // refused binary rows have lengths that would pass a size check: two doubles are 16 bytes,
    // enough for four floats, and a US pair is as long as one signed long. The LO text is four
    // bytes, the size of a float. Only the type of the element can tell these apart.
    const Case cases[] = {
        {"IS rotation to US", "90", "IS", us, "90"},
        {"DS magnification to FL", "2.5 ", "DS", fl, std::to_string(2.5f)},
        {"DS values to floats", "1.5\\-2", "DS", floats, std::to_string(1.5f) + " " + std::to_string(-2.0f) + " "},
        {"IS values to signed longs", "-7\\12 ", "IS", longs, "-7 12 "},
        {"IS fraction to US: absent", "2.5 ", "DS", us, "0"},
        {"IS beyond US: absent", "70000 ", "IS", us, "0"},
        {"FD to floats", containers::Stored<double>({1.0, 2.0}, TCEndian::LittleEndian), "FD", floats, ""},
        {"US pair to signed longs", containers::Stored<unsigned short>({1, 1}, TCEndian::LittleEndian), "US", longs, ""},
        {"SL to US", containers::Stored<int>({1}, TCEndian::LittleEndian), "SL", us, ""},
        {"LO to FL", "2.5 ", "LO", fl, ""},
        {"UN keeps its bytes", containers::Stored<float>({0.25f}, TCEndian::LittleEndian), "UN", fl, std::to_string(0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created with the default byte order, while the binary rows are stored little-endian. The
        // UN row gives 0.25 only if the two agree.
        DICOMDataObject source;
        PutRaw(source, 0x0070, 0x0042, c.stored, c.type);
        ContainerPresence<1> presence;
        const std::string read = c.read(source, presence.bit(0));
        // Both "" and "0" stand for a value left absent. With "0" the text is compared too, which
        // shows that the variable kept its start value: 70000 exceeds 65535, so v stays 0. With ""
        // only the presence bit is checked, as for SL to US, where the reader returns "0". A
        // stored zero that is read successfully can therefore not be a row of this table.
        EXPECT_EQ(c.expected.empty() || c.expected == "0", presence.test(0) == 0);
        if (!c.expected.empty()) {
            EXPECT_EQ(c.expected, read);
        }
    }
}

TEST_F(FloatAndLookupKindTest, LookupTableDataIsWrittenAsItsCodeSays) {
    ContainerArray<unsigned short> values;
    // 0x8001 and 0xFFFF have the top bit set and would be negative as SS. The same words are
    // expected under each code, so the code changes the element's type and never the bits. 0x8001
    // also differs from its byte-swapped form.
    values.adopt(NewArray<unsigned short>({0, 0x8001, 0xFFFF}), 3);
    for (const char* code : {"US", "SS", "OW", "UN"}) {
        for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
            SCOPED_TRACE(std::string(code) + (order == TCEndian::BigEndian ? " big-endian" : " little-endian"));
            DICOMDataObject target(order);
            ContainerIO::writeLUTData(target, MVRFactory<VR>(target), 0x0028, 0x3006, values, code, "LUTData", true,
                                      false);
            EXPECT_EQ(code, TypeOf(target, 0x0028, 0x3006));
            EXPECT_EQ(Words({0, 0x8001, 0xFFFF}, order), ValueText(target, 0x0028, 0x3006));
        }
    }

    // The codes each lookup-table element accepts, and the exact texts of a missing or unwritable code.
    const std::string data = "Unable to create VR for element LUTData due to ambiguous type (OW_OR_US_OR_SS) and ";
    // The two prefixes differ in the types they name: OW is offered for the data but not for the
    // descriptor.
    const std::string descriptor =
        "Unable to create VR for element LUTDescriptor due to ambiguous type (US_OR_SS) and ";
    struct Refused {
        bool isData;
        const char* code;
        std::string message;
    };
    // Each element gets a missing code, a meaningless one, and one that exists but does not suit
    // it. OW is the telling case: it is accepted for the data above and refused for the descriptor
    // here.
    const Refused refused[] = {
        {true, "", data + "unset member itsLUTDataElementActualDataTypeCode"},
        {true, "XY", data + "invalid member itsLUTDataElementActualDataTypeCode \"XY\""},
        {true, "OB", data + "invalid member itsLUTDataElementActualDataTypeCode \"OB\""},
        {false, "", descriptor + "unset member itsLUTDescriptorElementActualDataTypeCode"},
        {false, "XY", descriptor + "invalid member itsLUTDescriptorElementActualDataTypeCode \"XY\""},
        {false, "OW", descriptor + "invalid member itsLUTDescriptorElementActualDataTypeCode \"OW\""},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.message);
        DICOMDataObject target;
        const MVRFactory<VR> factory(target);
        // The whole text is compared, so a change to the wording, the member name or the quotes
        // around the code fails here.
        EXPECT_EQ(r.message, Refusal([&] {
                      if (r.isData)
                          ContainerIO::writeLUTData(target, factory, 0x0028, 0x3006, values, r.code, "LUTData", true,
                                                    false);
                      else
                          ContainerIO::writeTypedWords(target, factory, 0x0028, 0x3002, values, r.code,
                                                       "LUTDescriptor", true, false);
                  }));
        // Both elements are checked whichever writer ran: a refusal must come before anything is
        // added, so that no partial element stays in the target.
        EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x3006));
        EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x3002));
    }
}

TEST_F(FloatAndLookupKindTest, LookupTableDataTooLongForAShortFormIsWrittenAsOW) {
    // 0x7FFF values (0xFFFE bytes) fit an explicit US element; 0x8000 (a 65536-byte table) and 65536 entries
    // do not, and go out as OW with the same bytes.
    struct Case {
        // Wider than unsigned short, because 65536 entries would wrap to 0 there.
        unsigned count;
        const char* code;
        const char* type;
    };
    // The short explicit form has a 16-bit length field. 0x7FFF words take 65534 bytes, the
    // largest even length it can hold, and one word more takes 65536. The rows on both sides of
    // that limit catch a check that is off by one, and the OW row shows that a code already suited
    // to long values stays as it is.
    const Case cases[] = {
        {0x7FFF, "US", "US"}, {0x8000, "US", "OW"}, {65536, "US", "OW"}, {65536, "SS", "OW"}, {65536, "OW", "OW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.code);
        std::vector<unsigned short> table(c.count);
        // The product wraps at 65536: entry 9363 gives 65541 and is stored as 5. As 7 is odd, no
        // value repeats within 65536 entries, so a lost, repeated or shifted word shows up in the
        // comparison.
        for (unsigned i = 0; i < c.count; ++i)
            table[i] = static_cast<unsigned short>(i * 7);
        ContainerArray<unsigned short> values;
        values.adopt(NewArray<unsigned short>(table), c.count);
        DICOMDataObject target(TCEndian::BigEndian);
        ContainerIO::writeLUTData(target, MVRFactory<VR>(target), 0x0028, 0x3006, values, c.code, "LUTData", true,
                                  false);
        EXPECT_EQ(c.type, TypeOf(target, 0x0028, 0x3006));
        EXPECT_EQ(Words(table, TCEndian::BigEndian), ValueText(target, 0x0028, 0x3006));
    }
}

TEST_F(FloatAndLookupKindTest, LookupTableValuesAreReadAsStoredWithTheirCode) {
    // A descriptor claiming 65536 entries over 10 data bytes is read as stored: nothing reads past the data.
    DICOMDataObject source(TCEndian::BigEndian);
    // The first word, 0, is how a descriptor states 65536 entries, which a 16-bit word cannot
    // hold. The reader must return it as 0 and not expand it.
    PutRaw(source, 0x0028, 0x3002, Words({0, 0, 16}, TCEndian::BigEndian), "US");
    PutRaw(source, 0x0028, 0x3006, Words({1, 2, 3, 4, 5}, TCEndian::BigEndian), "OW");
    PutRaw(source, 0x0028, 0x3003, std::string("\x01\x02\x03", 3), "OW");
    ContainerArray<unsigned short> descriptor, data, odd;
    RWCString descriptorCode, dataCode, oddCode;
    // One presence object serves the three reads, each with a bit of its own, so the refused third
    // read can be told from the two before it.
    ContainerPresence<3> presence;
    ContainerIO::readTypedWords(source, 0x0028, 0x3002, descriptor, descriptorCode, presence.bit(0));
    ContainerIO::readTypedWords(source, 0x0028, 0x3006, data, dataCode, presence.bit(1));
    ContainerIO::readTypedWords(source, 0x0028, 0x3003, odd, oddCode, presence.bit(2));
    EXPECT_EQ((std::vector<unsigned short>{0, 0, 16}), Held(descriptor));
    EXPECT_EQ((std::vector<unsigned short>{1, 2, 3, 4, 5}), Held(data));
    EXPECT_EQ("US", Str(descriptorCode));
    EXPECT_EQ("OW", Str(dataCode));
    // Three bytes are one word and a byte left over, and the value is refused rather than cut to
    // one word. The code is filled in even so, which means that a code that is set does not prove
    // that a value is present; only the presence bit does.
    EXPECT_EQ(0, presence.test(2)) << "odd length: absent";
    EXPECT_EQ("OW", Str(oddCode)) << "its code kept";
}

}  // namespace
