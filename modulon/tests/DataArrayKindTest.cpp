// The data arrays and the values of ambiguous value representation that the runtime reads, writes and
// holds: data arrays counted in bytes with the caller's blocks kept (pixel, palette, ICC profile data),
// 16-bit values with a type code (US or SS), pixel data with a type code (OB or OW), and IS arrays.
#include <gtest/gtest.h>

#include "modulon/framework/ContainerDataArray.h"
#include "modulon/framework/ContainerIO.h"
#include "modulon/framework/ContainerPresence.h"
#include "modulon/framework/ContainerPrinter.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/foundation/TCRuntimeException.h"

#include <memory>
#include <string>
#include <vector>

using containers::NewArray;
using containers::Str;

namespace {

class DataArrayKindTest : public ::testing::Test {
protected:
    // Runs once before the first case. The write functions of ContainerIO make their elements
    // through MVRFactory, which looks up their types in the default dictionary, so the TypeOf
    // checks below depend on this load.
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Takes values() words, not count(), so that a last word holding a single byte is compared too: a
// length of 5 bytes gives 3 words here, where count() is 2.
std::vector<unsigned short> Words(const ContainerDataArray<unsigned short>& data) {
    return std::vector<unsigned short>(data.data(), data.data() + data.values());
}

// The message of the TCRuntimeException `write` throws, or "" when it throws none.
template <class Write> std::string Refusal(Write write) {
    // Only a TCRuntimeException becomes text. An exception of another type passes through to the
    // test, so it can't be mistaken for a refusal.
    try {
        write();
    } catch (const TCRuntimeException& e) {
        // The text is copied into the std::string while the exception and its message still exist.
        return e.GetMessageA().data();
    }
    // Reached when `write` ran to its end. A comparison with a message therefore fails both when
    // nothing is thrown and when the wording differs.
    return std::string();
}

// A block comes in by adopt(), which leaves the freeing to the caller, or by take(), which passes
// it over. The test changes between the two in both directions, because the owned() state has to
// change together with the block.
TEST_F(DataArrayKindTest, DataBlocksHandedInStayTheCallersAndMadeOnesAreReleasedOnce) {
    // A caller's block is never released: not when replaced, not by the destructor (the caller frees
    // both afterwards; AddressSanitizer reports a double free if the container had).
    unsigned short* first = NewArray<unsigned short>({1, 2, 3});
    unsigned short* second = NewArray<unsigned short>({4});
    {
        // The inner scope ends the container's life before the blocks are read and freed below, so
        // its destructor runs while both are still valid.
        ContainerDataArray<unsigned short> data;
        // The length counts bytes. Five bytes over 2-byte words make 5 / 2 = 2 whole values, and a
        // third word is needed for the fifth byte, so the block handed in must hold three words.
        EXPECT_TRUE(data.adopt(first, 5));
        EXPECT_FALSE(data.owned());
        // The pointer alone decides. The new length 2 is dropped along with the call, so adopting
        // the same block again can't shorten it.
        EXPECT_FALSE(data.adopt(first, 2)) << "the block already held changes nothing";
        EXPECT_EQ(5u, data.length());
        EXPECT_EQ(2u, data.count()) << "whole values of an odd length";
        EXPECT_EQ(3u, data.values()) << "the values that hold every byte";
        // Writing is bounded by count(): index 2, the half-filled word, is refused and index 1 is
        // the last one accepted. The 7 goes into the caller's own block, which the check of
        // first[1] further down relies on.
        EXPECT_FALSE(data.put(2, 9));
        EXPECT_TRUE(data.put(1, 7));
        EXPECT_EQ(0, data.at(2)) << "beyond the whole values reads 0";

        // Copies own what they copy: every word that holds a byte.
        ContainerDataArray<unsigned short> copy(data);
        EXPECT_TRUE(copy.owned());
        // A different address shows a deep copy. The third word is copied with its 3 although
        // at(2) reads 0, since otherwise the fifth byte would be lost.
        EXPECT_NE(first, copy.data());
        EXPECT_EQ((std::vector<unsigned short>{1, 7, 3}), Words(copy));
        // The target already owns a block here, so the assignment has to let that one go before or
        // after making the new copy; LeakSanitizer would report it otherwise.
        copy = data;
        EXPECT_EQ((std::vector<unsigned short>{1, 7, 3}), Words(copy));
        ContainerDataArray<unsigned short> empty;
        // Assigning from a container without a block leaves no block and length 0, not the old
        // data.
        copy = empty;
        EXPECT_EQ(nullptr, copy.data());
        EXPECT_EQ(0u, copy.length());

        // Another pointer replaces the block and returns true. The 2 bytes are the one word that
        // `second` holds.
        EXPECT_TRUE(data.adopt(second, 2));
        EXPECT_EQ(7, first[1]) << "the replaced block is still the caller's";
    }
    // The container is gone by now, so this read and the two delete[] calls work only if its
    // destructor left both blocks alone.
    EXPECT_EQ(4, second[0]);
    delete[] first;
    delete[] second;

    // A block the container made is released when replaced, by assignment and by the destructor
    // (LeakSanitizer reports what is not).
    ContainerDataArray<unsigned char> made;
    // After take() the container frees the block, so it must come from new[] and the caller must
    // not free it. For bytes, length and number of values are the same.
    made.take(NewArray<unsigned char>({1, 2}), 2);
    EXPECT_TRUE(made.owned());
    ContainerDataArray<unsigned char> other;
    other.take(NewArray<unsigned char>({3}), 1);
    // The block {1, 2} is released and `made` gets its own copy of {3}. Sharing the block would
    // have both destructors free it.
    made = other;
    EXPECT_EQ(3, made.at(0));
    made.take(NewArray<unsigned char>({5, 6}), 2);
    unsigned char kept[] = {8, 9};
    // This call releases {5, 6} and ends ownership in one step. If the container still counted as
    // owner, the next replacement would call delete[] on a stack array.
    EXPECT_TRUE(made.adopt(kept, 2)) << "a stack block too: it is never released";
    // The claimed length 4 is dropped with a null block, so a loop bounded by length() never reads
    // through null.
    EXPECT_TRUE(made.adopt(nullptr, 4));
    EXPECT_EQ(0u, made.length()) << "no block keeps length 0";
}

// The words are held in the machine's order. Reading turns them from the source's byte order and
// writing turns them into the target's, so a data set read in one order can be written in the
// other.
TEST_F(DataArrayKindTest, WordDataKeepsEveryByteInEitherByteOrder) {
    struct Case {
        const char* name;
        TCEndian::EndianType order;
        std::string stored;
        // The length in bytes, which can't be worked out from the number of words: 3 bytes and 4
        // bytes both take two words.
        unsigned length;
        std::vector<unsigned short> words;
    };
    // The bytes 01 02 make 0x0201 when the low byte comes first and 0x0102 when the high byte
    // does. With three bytes the last word is 0x0003, its missing high byte read as 0.
    const Case cases[] = {
        {"little-endian", TCEndian::LittleEndian, std::string("\x01\x02\x03\x04", 4), 4, {0x0201, 0x0403}},
        {"big-endian", TCEndian::BigEndian, std::string("\x01\x02\x03\x04", 4), 4, {0x0102, 0x0304}},
        {"odd length: the last byte kept", TCEndian::LittleEndian, std::string("\x01\x02\x03", 3), 3, {0x0201, 0x0003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source(c.order);
        PutRaw(source, 0x0028, 0x1201, c.stored, "OW");
        ContainerDataArray<unsigned short> data;
        ContainerPresence<1> presence;
        // The result comes back in two places: the container gets the bytes, and bit 0 tells
        // whether there was a value to read.
        ContainerIO::readWordData(source, 0x0028, 0x1201, data, presence.bit(0));
        EXPECT_EQ(1, presence.test(0));
        EXPECT_EQ(c.length, data.length());
        EXPECT_EQ(c.words, Words(data));
        EXPECT_TRUE(data.owned());

        // Written back in the data set's byte order: the words that hold the bytes (an odd length gets
        // its pad byte, as the element would).
        for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
            DICOMDataObject target(order);
            // No type code is passed, unlike for the ambiguous attributes below. The first flag
            // says that the value is present.
            ContainerIO::writeWordData(target, MVRFactory<VR>(target), 0x0028, 0x1201, data, true, false);
            EXPECT_EQ("OW", TypeOf(target, 0x0028, 0x1201));
            std::string expected;
            // The expected bytes are built from the words, because the target's order may differ
            // from the source's. The odd case, 0x0201 and 0x0003, gives 01 02 03 00 in
            // little-endian and 02 01 00 03 in big-endian: the pad byte is the high byte of the
            // last word, so in big-endian it comes before the data byte.
            for (unsigned short word : c.words) {
                const char low = static_cast<char>(word & 0xFF), high = static_cast<char>(word >> 8);
                expected += order == TCEndian::LittleEndian ? std::string{low, high} : std::string{high, low};
            }
            EXPECT_EQ(expected, ValueText(target, 0x0028, 0x1201));
        }
    }

    // No value bytes, an undefined length, or a length the element does not hold: absent, nothing held.
    DICOMDataObject source;
    PutRaw(source, 0x0028, 0x1201, "", "OW");
    // Built by hand, because PutRaw takes the length from the bytes it is given and can't make a
    // length without them.
    auto* undefined = new VR(0x0028, 0x1202, source.GetEndian());
    undefined->SetLength(VR::UndefinedLength);
    source.ReplaceVR(undefined);
    // This length claims 256 MiB. Reading by it would allocate that much and copy from beyond what
    // the element has.
    source.ReplaceVR(new VR(0x0028, 0x1203, 0x10000000u, 0, source.GetEndian()));
    // Element 0x1204 was never put into the data set, so the loop covers a missing element as
    // well.
    for (unsigned short element : {0x1201, 0x1202, 0x1203, 0x1204}) {
        ContainerDataArray<unsigned short> data;
        ContainerPresence<1> presence;
        ContainerIO::readWordData(source, 0x0028, element, data, presence.bit(0));
        EXPECT_EQ(0, presence.test(0)) << std::hex << element;
        EXPECT_EQ(nullptr, data.data());
    }
}

// The code and the value are judged apart: the code is taken as soon as the element is there, the
// value only when its bytes make whole words.
TEST_F(DataArrayKindTest, TypedWordsTakeTheirCodeWheneverTheElementExists) {
    struct Case {
        const char* name;
        std::string stored;
        const char* type;
        bool present;
        std::vector<unsigned short> values;
    };
    // The bytes 00 01 are 0x0100 = 256 and 08 00 are 8. In the SS row 00 80 stays the bit pattern
    // 0x8000, which as a signed number is -32768; the code is what tells the two readings apart.
    // The strings are given with their size because they contain zero bytes, at which a C string
    // would end.
    const Case cases[] = {
        {"three values", std::string("\x00\x01\x00\x00\x08\x00", 6), "US", true, {256, 0, 8}},
        {"signed", std::string("\x00\x01\x00\x80\x10\x00", 6), "SS", true, {256, 0x8000, 16}},
        {"five bytes: absent, the code set", std::string("\x00\x01\x00\x00\x08", 5), "SS", false, {}},
        {"no value: absent, the code set", "", "US", false, {}},
        {"a wrong type is read by its bytes", std::string("\x00\x01\x00\x00\x08\x00", 6), "OB", true, {256, 0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0028, 0x1101, c.stored, c.type);
        ContainerArray<unsigned short> values;
        // Starts with a text that no row stores, so a code that was never set shows.
        RWCString code("before");
        ContainerPresence<1> presence;
        ContainerIO::readTypedWords(source, 0x0028, 0x1101, values, code, presence.bit(0));
        // Holds for the absent rows too. The OB row shows that the code is passed on as stored and
        // not changed to US or SS.
        EXPECT_EQ(c.type, Str(code));
        EXPECT_EQ(c.present, presence.test(0) == 1);
        EXPECT_EQ(c.values, std::vector<unsigned short>(values.data(), values.data() + values.length()));
    }
    DICOMDataObject nothing;
    ContainerArray<unsigned short> values;
    RWCString code("before");
    ContainerPresence<1> presence;
    // Without an element there is no code to take, so the string keeps what it held. A caller who
    // uses one string for several reads finds the earlier code in it.
    ContainerIO::readTypedWords(nothing, 0x0028, 0x1101, values, code, presence.bit(0));
    EXPECT_EQ("before", Str(code));
}

// The code decides whether an element is made and with which type; the byte order of the target
// decides how its words are stored.
TEST_F(DataArrayKindTest, TypedWordsAreWrittenAsTheirCodeSaysOrRefused) {
    ContainerArray<unsigned short> values;
    // The 3 counts values here, whereas ContainerDataArray counts bytes.
    values.adopt(NewArray<unsigned short>({256, 0, 8}), 3);
    const std::string little("\x00\x01\x00\x00\x08\x00", 6), big("\x01\x00\x00\x00\x00\x08", 6);
    struct Case {
        const char* code;
        TCEndian::EndianType order;
        const char* type;
        std::string stored;
    };
    // Under UN the words are turned as well: a big-endian target gets 01 00 for 256. Pixel data
    // under UN is treated differently, its bytes are left as they are.
    const Case cases[] = {
        {"US", TCEndian::LittleEndian, "US", little}, {"SS", TCEndian::LittleEndian, "SS", little},
        {"US", TCEndian::BigEndian, "US", big},       {"SS", TCEndian::BigEndian, "SS", big},
        {"UN", TCEndian::LittleEndian, "UN", little}, {"UN", TCEndian::BigEndian, "UN", big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.order == TCEndian::BigEndian ? " big-endian" : " little-endian"));
        DICOMDataObject target(c.order);
        // The attribute name passed here is the one that the messages of a refused write carry.
        ContainerIO::writeTypedWords(target, MVRFactory<VR>(target), 0x0028, 0x1101, values, c.code,
                                     "RedPaletteColorLookupTableDescriptor", true, false);
        EXPECT_EQ(c.type, TypeOf(target, 0x0028, 0x1101));
        EXPECT_EQ(c.stored, ValueText(target, 0x0028, 0x1101));
    }

    // The member named in the message is put together from the attribute name: "its", the name,
    // then "ElementActualDataTypeCode".
    const std::string unset = "Unable to create VR for element RedPaletteColorLookupTableDescriptor due to ambiguous "
                              "type (US_OR_SS) and unset member "
                              "itsRedPaletteColorLookupTableDescriptorElementActualDataTypeCode";
    const std::string invalid = "Unable to create VR for element RedPaletteColorLookupTableDescriptor due to ambiguous "
                                "type (US_OR_SS) and invalid member "
                                "itsRedPaletteColorLookupTableDescriptorElementActualDataTypeCode ";
    struct Refused {
        const char* code;
        std::string message;
    };
    // The code must match exactly. OW belongs to another kind of attribute, USS merely begins with
    // an accepted code, and "us" differs in case. The line feed is shown as a backslash and an n,
    // so the message stays on one line.
    const Refused refused[] = {
        {"", unset},
        {"XY", invalid + "\"XY\""},
        {"OW", invalid + "\"OW\""},
        {"USS", invalid + "\"USS\""},
        {"us", invalid + "\"us\""},
        {"U\n", invalid + "\"U\\n\""},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.code);
        DICOMDataObject target;
        EXPECT_EQ(r.message, Refusal([&] {
                      ContainerIO::writeTypedWords(target, MVRFactory<VR>(target), 0x0028, 0x1101, values, r.code,
                                                   "RedPaletteColorLookupTableDescriptor", true, false);
                  }));
        EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x1101)) << "nothing is written";
    }
    // An absent value is not written and needs no code.
    DICOMDataObject target;
    // The empty code is the one refused above. With the presence flag false it raises nothing; an
    // exception would end this test, as no Refusal catches it here.
    ContainerIO::writeTypedWords(target, MVRFactory<VR>(target), 0x0028, 0x1101, values, "", "X", false, false);
    EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x1101));
}

// Pixel data is held as bytes whatever its type, so the code has to travel with it: it decides
// whether the bytes are turned in pairs on reading and turned back on writing.
TEST_F(DataArrayKindTest, PixelDataReadsItsBytesAndCode) {
    struct Case {
        const char* name;
        TCEndian::EndianType order;
        const char* type;
        std::string stored;
        std::string held;  // in the machine's byte order
    };
    const std::string bytes("\x01\x02\x03\x04", 4);
    // Only OW in a big-endian data set moves bytes: 01 02 03 04 is held as 02 01 04 03. The
    // expected bytes presume a little-endian machine.
    const Case cases[] = {
        {"OB little-endian", TCEndian::LittleEndian, "OB", bytes, bytes},
        {"OB big-endian: bytes as they are", TCEndian::BigEndian, "OB", bytes, bytes},
        {"OW little-endian", TCEndian::LittleEndian, "OW", bytes, bytes},
        {"OW big-endian: words turned", TCEndian::BigEndian, "OW", bytes, std::string("\x02\x01\x04\x03", 4)},
        {"UN big-endian: bytes as they are", TCEndian::BigEndian, "UN", bytes, bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source(c.order);
        PutRaw(source, 0x7FE0, 0x0010, c.stored, c.type);
        ContainerDataArray<unsigned char> data;
        RWCString code;
        ContainerPresence<1> presence;
        ContainerIO::readPixelData(source, 0x7FE0, 0x0010, data, code, presence.bit(0));
        EXPECT_EQ(1, presence.test(0));
        EXPECT_EQ(c.type, Str(code));
        EXPECT_EQ(c.held, std::string(reinterpret_cast<const char*>(data.data()), data.length()));

        // Written back with its code into a data set of the same byte order, it is what was read.
        DICOMDataObject target(c.order);
        // The code just read is passed on. In the big-endian OW row the held 02 01 04 03 is turned
        // a second time and gives the stored 01 02 03 04 again.
        ContainerIO::writePixelData(target, MVRFactory<VR>(target), 0x7FE0, 0x0010, data, code, "PixelData", true,
                                    false);
        EXPECT_EQ(c.type, TypeOf(target, 0x7FE0, 0x0010));
        EXPECT_EQ(c.stored, ValueText(target, 0x7FE0, 0x0010));
        EXPECT_EQ("", containers::Difference(source, target, false));
    }

    // Encapsulated pixel data (undefined length) and a value without bytes are absent: their code is kept,
    // nothing is allocated for the length claimed.
    for (unsigned length : {VR::UndefinedLength, 0x7FFFFFFEu, 0u}) {
        SCOPED_TRACE(length);
        DICOMDataObject source;
        auto* element = new VR(0x7FE0, 0x0010, source.GetEndian());
        // Sets a length without any data behind it. 0x7FFFFFFE is an even length of almost 2 GiB
        // that looks plausible, so it has to be checked against what the element holds.
        element->SetLength(length);
        element->SetTypeCode(VR::MakeTypeCode('O', 'B'));
        source.ReplaceVR(element);
        ContainerDataArray<unsigned char> data;
        RWCString code;
        ContainerPresence<1> presence;
        ContainerIO::readPixelData(source, 0x7FE0, 0x0010, data, code, presence.bit(0));
        EXPECT_EQ(0, presence.test(0));
        // As with typed words, the code is taken even though the value is absent.
        EXPECT_EQ("OB", Str(code));
        EXPECT_EQ(nullptr, data.data());
    }
}

TEST_F(DataArrayKindTest, PixelDataIsWrittenAsItsCodeSaysOrRefused) {
    // An adopted stack array of exactly five bytes: the writer finds no room for a pad byte in it
    // and must not turn the bytes in place.
    unsigned char pixels[] = {1, 2, 3, 4, 5};
    ContainerDataArray<unsigned char> data;
    data.adopt(pixels, 5);
    struct Case {
        const char* code;
        TCEndian::EndianType order;
        std::string stored;
    };
    // An odd length gets a zero byte, 6 bytes in all. In the big-endian OW row the pad is added
    // before the words are turned: 05 00 becomes 00 05, which keeps 5 as the low byte of its word.
    // Turning first and padding afterwards would store 05 00, the word 0x0500.
    const Case cases[] = {
        {"OB", TCEndian::LittleEndian, std::string("\x01\x02\x03\x04\x05\x00", 6)},
        {"OB", TCEndian::BigEndian, std::string("\x01\x02\x03\x04\x05\x00", 6)},
        {"OW", TCEndian::LittleEndian, std::string("\x01\x02\x03\x04\x05\x00", 6)},
        {"OW", TCEndian::BigEndian, std::string("\x02\x01\x04\x03\x00\x05", 6)},
        {"UN", TCEndian::BigEndian, std::string("\x01\x02\x03\x04\x05\x00", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.order == TCEndian::BigEndian ? " big-endian" : " little-endian"));
        DICOMDataObject target(c.order);
        ContainerIO::writePixelData(target, MVRFactory<VR>(target), 0x7FE0, 0x0010, data, c.code, "PixelData", true,
                                    false);
        EXPECT_EQ(c.code, TypeOf(target, 0x7FE0, 0x0010));
        EXPECT_EQ(c.stored, ValueText(target, 0x7FE0, 0x0010));
        // Turning in place would make this 2 in the big-endian OW row and spoil the row that
        // follows.
        EXPECT_EQ(1, pixels[0]) << "the caller's pixels stay as they are";
    }

    // Both refused writes and the last write use this one target, so the null check between them
    // covers both refusals.
    DICOMDataObject target;
    EXPECT_EQ("Unable to create VR for element PixelData due to ambiguous type (OW_OR_OB) and unset member "
              "itsPixelDataElementActualDataTypeCode",
              Refusal([&] {
                  ContainerIO::writePixelData(target, MVRFactory<VR>(target), 0x7FE0, 0x0010, data, "", "PixelData",
                                              true, false);
              }));
    // US is accepted for typed words but not for pixel data, while UN is accepted for both
    // although the type name in the messages doesn't list it.
    EXPECT_EQ("Unable to create VR for element PixelData due to ambiguous type (OW_OR_OB) and invalid member "
              "itsPixelDataElementActualDataTypeCode \"US\"",
              Refusal([&] {
                  ContainerIO::writePixelData(target, MVRFactory<VR>(target), 0x7FE0, 0x0010, data, "US", "PixelData",
                                              true, false);
              }));
    EXPECT_EQ(nullptr, target.GetVR(0x7FE0, 0x0010));

    // Present without a block: an element without value, typed by its code.
    ContainerDataArray<unsigned char> none;
    // Presence comes from the flag, not from the block, so an empty container still gives an
    // element, of length 0.
    ContainerIO::writePixelData(target, MVRFactory<VR>(target), 0x7FE0, 0x0010, none, "OW", "PixelData", true, false);
    ASSERT_NE(nullptr, target.GetVR(0x7FE0, 0x0010));
    EXPECT_EQ(0u, target.GetVR(0x7FE0, 0x0010)->GetLength());
    EXPECT_EQ("OW", TypeOf(target, 0x7FE0, 0x0010));
}

// Reads the text into numbers and writes new text from them, so what is written can differ from
// what was stored.
TEST_F(DataArrayKindTest, IntegerArraysReadAndWriteAsIS) {
    struct Case {
        const char* name;
        std::string stored;
        bool present;
        std::vector<int> values;
        std::string written;
    };
    // The text " -1\+12" has 7 bytes, and the odd length does not make it absent. Written again it
    // is "-1\12", 5 characters and a blank, without the leading blank and the plus sign. One bad
    // entry makes the whole array absent: "4\x" does not give {4}. An empty text has no entries,
    // which is valid.
    const Case cases[] = {
        {"two values", "4\\3 ", true, {4, 3}, "4\\3 "},
        {"signs and blanks", " -1\\+12", true, {-1, 12}, "-1\\12 "},
        {"empty: present without values", "", true, {}, ""},
        {"a value that is no number: absent", "4\\x ", false, {}, ""},
        {"an empty value: absent", "4\\\\3 ", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0028, 0x0034, c.stored, "IS");
        ContainerArray<int> values;
        ContainerPresence<1> presence;
        ContainerIO::readISArray(source, 0x0028, 0x0034, values, presence.bit(0));
        EXPECT_EQ(c.present, presence.test(0) == 1);
        EXPECT_EQ(c.values, std::vector<int>(values.data(), values.data() + values.length()));
        // An absent array is not written back, so the last column of those rows is not used.
        if (!c.present)
            continue;
        DICOMDataObject target;
        ContainerIO::writeIS(target, MVRFactory<VR>(target), 0x0028, 0x0034, values, true, false);
        EXPECT_EQ(c.written, ValueText(target, 0x0028, 0x0034));
        EXPECT_EQ("IS", TypeOf(target, 0x0028, 0x0034));
    }
}

TEST_F(DataArrayKindTest, DataArraysPrintTheirWholeValues) {
    unsigned short held[] = {1, 2, 3};
    ContainerDataArray<unsigned short> words;
    words.adopt(held, 5);
    // Printing stops at count(): 5 bytes hold two whole words, so the 3 in the last word is not
    // listed.
    EXPECT_EQ("itsX = \n{\n  1, 2\n}", Str(ContainerPrinter(0).numbers("itsX", words, true).str()));
    ContainerDataArray<unsigned char> bytes;
    // Bytes print as characters. The zero byte leaves nothing between its commas, and 0x80 appears
    // as octal \200, which is 2 * 64 = 128.
    unsigned char icc[] = {'a', 0, 0x80, 'b'};
    bytes.adopt(icc, 4);
    EXPECT_EQ("itsX = \n{\n  a, , \\200, b\n}", Str(ContainerPrinter(0).numbers("itsX", bytes, true).str()));
    // The presence flag wins over the block, which still holds four bytes here.
    EXPECT_EQ("itsX = <not present>", Str(ContainerPrinter(0).numbers("itsX", bytes, false).str()));
}

}  // namespace
