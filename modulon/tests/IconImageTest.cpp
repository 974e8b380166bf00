// The icon image item: the renderer's thumbnails (grayscale and palette color) written into a data set and
// read back, the buffers the renderer hands over and keeps, the type codes of the pixel data, the
// descriptors and the pixel values, and the item's arrays through copies, assignments and replacements.
#include <gtest/gtest.h>

#include "modulon/patient/IconImageSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/foundation/TCRuntimeException.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;
using containers::Entry;
using containers::NewArray;
using containers::RecordingHandler;
using containers::Str;

namespace {

class IconImageTest : public ::testing::Test {
protected:
    // Saving and reading icon items need the types of the dictionary. This runs once, before the
    // suite's first test.
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// One byte for each of 128 by 128 pixels, 16384 in all, which fits the 8 bits allocated that
// FillGrayscale sets.
const unsigned kThumbnailBytes = 128 * 128;

// The 16-bit values of an element, read in the byte order the element records.
std::vector<unsigned short> Values16(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    const VR* found = dataSet.GetVR(group, element);
    // A missing element gives an empty list, so a comparison fails with a readable message instead
    // of following a null pointer.
    if (!found)
        return {};
    const std::string bytes = containers::ValueBytes(*found, false);
    // Two bytes make one value, and an odd last byte would be dropped. The bytes are copied with
    // memcpy because a char buffer need not be aligned for 16-bit access.
    std::vector<unsigned short> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// What the renderer's thumbnail writer sets on a new item, for a grayscale thumbnail.
void FillGrayscale(IconImageSequenceItem& item, unsigned char* pixels) {
    // Sets exactly nine attributes, seven 16-bit numbers, the photometric interpretation and the
    // pixel data; the tests count on that nine.
    item.setRowsElement(128);
    item.setColumnsElement(128);
    item.setBitsAllocatedElement(8);
    item.setBitsStoredElement(8);
    item.setHighBitElement(7);
    item.setSamplesPerPixelElement(1);
    item.setPixelRepresentationElement(0);
    item.setPhotometricInterpretationElement("MONOCHROME2");
    // Pixel Data may be OB or OW, so the code has to be chosen before saving; without it save
    // throws, as a later test shows.
    item.setPixelDataElementActualDataTypeCode("OB");
    // The item keeps this pointer and does not copy or release the bytes. The buffer must
    // therefore live until the last save of the item, and freeing it stays the caller's job.
    item.setPixelDataElement(pixels, kThumbnailBytes);
}

// The thumbnail writer's road: a sequence element (0088,0200) holding one item data set in the
// destination's byte order, filled by the item's save, put into the destination.
void AddIcon(DICOMDataObject& destination, const IconImageSequenceItem& item) {
    const MVRFactory<VR> factory(destination);
    std::unique_ptr<SequenceVR> sequence(factory.GetSequenceVR(0x0088, 0x0200));
    // The item's data set gets the byte order of the destination, so that its values are already
    // stored the way the surrounding data set needs them.
    auto itemSet = std::make_unique<DICOMDataObject>(destination.GetEndian());
    item.save(*itemSet);
    // Ownership moves in steps. Until this call succeeds the unique_ptr holds the item set; only
    // afterwards is it released to the sequence, and the sequence in turn to the destination. If
    // the assertion fails, both are freed on return. It leaves only this function, so the calling
    // test goes on.
    ASSERT_EQ(1, sequence->AddSequenceItem(itemSet.get()));
    itemSet.release();
    destination.ReplaceVR(sequence.release());
}

const DICOMDataObject& IconSet(const DICOMDataObject& dataSet) {
    // Follows the pointers without checks, so AddIcon must have succeeded before. The reference
    // points into the data set and ends with it.
    return *dataSet.GetVR(0x0088, 0x0200)->GetAsSequenceVR()->GetSequenceArray()->at(0);
}

TEST_F(IconImageTest, GrayscaleThumbnailIsWrittenAndTheBufferStaysTheRenderers) {
    unsigned char* pixels = new unsigned char[kThumbnailBytes];
    // A pattern that takes each byte value in turn: pixel 1 is 7, and pixel 37 is 259, cut to 3.
    // Lost, shifted or swapped bytes show up in the comparison.
    for (unsigned i = 0; i < kThumbnailBytes; ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    // Both passes use the same buffer. If the first item released it on deletion, the second pass
    // would read freed memory.
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(order == TCEndian::LittleEndian ? "little-endian" : "big-endian");
        auto* item = new IconImageSequenceItem;
        FillGrayscale(*item, pixels);
        // Flags 0 to 8 set, in member order, and no other: the entries of toString say so.
        std::vector<bool> present;
        std::istringstream lines(Str(item->toString(0)));
        // At level 0 the attribute lines start in the first column and the values inside braces
        // are indented, so only lines that begin with "its" count as entries. There are twenty,
        // nine present and eleven absent.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("its", 0) == 0)
                present.push_back(line.find("<not present>") == std::string::npos);
        EXPECT_EQ(std::vector<bool>(9, true), std::vector<bool>(present.begin(), present.begin() + 9));
        EXPECT_EQ(std::vector<bool>(11, false), std::vector<bool>(present.begin() + 9, present.end()));
        EXPECT_EQ(0, item->isEmpty());
        EXPECT_EQ(1, item->isPixelDataElementPresent());
        EXPECT_EQ(0, item->isPlanarConfigurationElementPresent()) << "Planar Configuration and all after it stay absent";
        EXPECT_EQ(0, item->isICCProfileElementPresent());

        DICOMDataObject destination(order);
        // The deletion right after this shows that the written data set holds its own bytes: what
        // is read from it below no longer depends on the item.
        AddIcon(destination, *item);
        delete item;  // through the base's virtual destructor in the renderer; the buffer is not released
        EXPECT_EQ(7, pixels[1]) << "the renderer's buffer outlives the item";

        const DICOMDataObject& written = IconSet(destination);
        EXPECT_EQ(9u, containers::Elements(written).size()) << "seven 16-bit values, (0028,0004) and Pixel Data";
        const unsigned short values[][2] = {{0x0002, 1}, {0x0010, 128}, {0x0011, 128}, {0x0100, 8},
                                            {0x0101, 8}, {0x0102, 7},   {0x0103, 0}};
        for (const auto& [element, value] : values) {
            EXPECT_EQ("US", TypeOf(written, 0x0028, element)) << std::hex << element;
            EXPECT_EQ(std::vector<unsigned short>{value}, Values16(written, 0x0028, element)) << std::hex << element;
        }
        // Eleven characters are padded with a blank to an even twelve. Reading strips the blank
        // again, as the comparison with the item read back shows.
        EXPECT_EQ("MONOCHROME2 ", ValueText(written, 0x0028, 0x0004));
        EXPECT_EQ("OB", TypeOf(written, 0x7FE0, 0x0010));
        // OB is a string of single bytes, so the same text is expected in both byte orders.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), kThumbnailBytes), ValueText(written, 0x7FE0, 0x0010));

        // The renderer's icon reader: the item read back, its pixels the item's own.
        std::unique_ptr<IconImageSequenceItem> read(IconImageSequenceItem::create(written));
        EXPECT_EQ("MONOCHROME2", Str(read->getPhotometricInterpretationElement()));
        ASSERT_EQ(kThumbnailBytes, read->getPixelDataElementLength());
        EXPECT_NE(static_cast<const void*>(pixels), read->getPixelDataElement());
        EXPECT_EQ(0, std::memcmp(pixels, read->getPixelDataElement(), kThumbnailBytes));
        // Closes the circle: what was read is saved again and must equal what was written. An
        // empty string from Difference means that there is none.
        DICOMDataObject again(order);
        read->save(again);
        EXPECT_EQ("", Difference(written, again, false));
    }
    delete[] pixels;
}

TEST_F(IconImageTest, PaletteColorThumbnailWritesItsDescriptorsAndTables) {
    // The renderer's palette tables: 256 one-byte entries each, given with length 256, kept by the
    // renderer; its descriptors, new arrays the item takes over.
    unsigned short* tables[3];
    for (int c = 0; c < 3; ++c) {
        tables[c] = new unsigned short[128];
        // Each 16-bit word packs two one-byte entries, the low byte first in the count. The table
        // number c is added to the low byte to keep the tables apart: the first words are 0x0100,
        // 0x0101 and 0x0102.
        for (unsigned i = 0; i < 128; ++i)
            tables[c][i] = static_cast<unsigned short>((2 * i + c) | ((2 * i + 1) << 8));
    }
    unsigned char* pixels = new unsigned char[kThumbnailBytes]();
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(order == TCEndian::LittleEndian ? "little-endian" : "big-endian");
        auto* item = new IconImageSequenceItem;
        FillGrayscale(*item, pixels);
        item->setRedPaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
        // The two lengths count different things. For the descriptor, 3 is the number of values,
        // and it ends up as 6 bytes; for the table in the next call, 256 is the number of bytes,
        // held in 128 words.
        item->setRedPaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({256, 0, 8}), 3);
        item->setRedPaletteColorLookupTableDataElement(tables[0], 256);
        item->setGreenPaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
        item->setGreenPaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({256, 0, 8}), 3);
        item->setGreenPaletteColorLookupTableDataElement(tables[1], 256);
        item->setBluePaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
        item->setBluePaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({256, 0, 8}), 3);
        item->setBluePaletteColorLookupTableDataElement(tables[2], 256);
        // Replaces the MONOCHROME2 that FillGrayscale set. The attribute is already among the
        // nine, so the total does not grow.
        item->setPhotometricInterpretationElement("PALETTE COLOR");

        DICOMDataObject destination(order);
        AddIcon(destination, *item);
        delete item;
        const DICOMDataObject& written = IconSet(destination);
        for (unsigned short element : {0x1101, 0x1102, 0x1103}) {
            EXPECT_EQ("US", TypeOf(written, 0x0028, element));
            EXPECT_EQ(6u, written.GetVR(0x0028, element)->GetLength());
            EXPECT_EQ((std::vector<unsigned short>{256, 0, 8}), Values16(written, 0x0028, element));
        }
        for (unsigned short c = 0; c < 3; ++c) {
            EXPECT_EQ("OW", TypeOf(written, 0x0028, 0x1201 + c));
            EXPECT_EQ(256u, written.GetVR(0x0028, 0x1201 + c)->GetLength());
            // Values16 reads in the order the element records, so the same words are expected from
            // both passes although the stored bytes differ.
            EXPECT_EQ(std::vector<unsigned short>(tables[c], tables[c] + 128), Values16(written, 0x0028, 0x1201 + c));
        }
        EXPECT_EQ("PALETTE COLOR ", ValueText(written, 0x0028, 0x0004));
        EXPECT_EQ(15u, containers::Elements(written).size()) << "the grayscale nine and six palette elements";
    }
    for (unsigned short* table : tables) {
        // The high byte of word 0 is 2 * 0 + 1 in each table, hence 0x0100 whatever c was. Reading
        // it and then deleting the table is only correct because the items released none of them.
        EXPECT_EQ(0x0100, table[0] & 0xFF00) << "the tables are still the renderer's";
        delete[] table;
    }
    delete[] pixels;
}

TEST_F(IconImageTest, SettersReportTheirChangeOnceAndCodesSetNoFlag) {
    IconImageSequence sequence;
    RecordingHandler parent;
    sequence.setPSChangeHandler(parent);
    auto* item = new IconImageSequenceItem;
    sequence.addItem(item);
    parent.heard.clear();
    const std::string prefix = "sequenceItemUpdated IconImageSequence IconImageSequenceElement.IconImageSequenceItem.";

    // A code alone: reported, but the item stays empty and writes nothing.
    item->setPixelDataElementActualDataTypeCode("OB");
    item->setRedPaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
    item->setSmallestImagePixelValueElementActualDataTypeCode("SS");
    EXPECT_EQ((std::vector<std::string>{prefix + "PixelDataElementActualDataTypeCode",
                                        prefix + "RedPaletteColorLookupTableDescriptorElementActualDataTypeCode",
                                        prefix + "SmallestImagePixelValueElementActualDataTypeCode"}),
              parent.heard);
    EXPECT_EQ(1, item->isEmpty());
    EXPECT_EQ(0, item->isSamplesPerPixelElementPresent()) << "no phantom Samples per Pixel";
    DICOMDataObject nothing;
    item->save(nothing);
    EXPECT_EQ(0u, nothing.Entries());
    EXPECT_EQ("SS", Str(item->getSmallestImagePixelValueElementActualDataTypeCode()));

    // The same buffer twice, with another length: nothing at all.
    parent.heard.clear();
    unsigned char pixels[4] = {1, 2, 3, 4};
    item->setPixelDataElement(pixels, 4);
    // The setter compares pointers only. With the same buffer it returns at once and ignores the
    // new length too, so the length stays 4 and no second report follows.
    item->setPixelDataElement(pixels, 2);
    EXPECT_EQ(4u, item->getPixelDataElementLength());
    EXPECT_EQ(std::vector<std::string>{prefix + "PixelDataElement"}, parent.heard);

    // A clear flag keeps the buffer; setting it again makes the same buffer present.
    item->setPixelDataElementPresent(0);
    EXPECT_EQ(pixels, item->getPixelDataElement());
    item->setPixelDataElementPresent(1);
    DICOMDataObject target;
    item->save(target);
    // The expected text is given with its length, in keeping with the binary values elsewhere in
    // this file, some of which contain zero bytes.
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), ValueText(target, 0x7FE0, 0x0010));

    // Palette data of 512 bytes: 256 entries; the entry setter takes 0 to 255 and ignores 256. The
    // descriptor's entry setter takes every index below its count; without an array, nothing.
    parent.heard.clear();
    unsigned short* red = new unsigned short[256]();
    // The length is in bytes: 512 bytes are 256 words, so the valid indices end at 255. The short
    // overload with an index changes one entry, while the pointer overload replaces the table; the
    // casts and the u suffixes select the right one.
    item->setRedPaletteColorLookupTableDataElement(red, 512);
    item->setRedPaletteColorLookupTableDataElement(static_cast<unsigned short>(9), 255u);
    item->setRedPaletteColorLookupTableDataElement(static_cast<unsigned short>(9), 256u);
    EXPECT_EQ(9, item->getRedPaletteColorLookupTableDataElement(255u));
    // Reading outside the table gives 0 instead of failing, so a caller cannot tell a zero entry
    // from a wrong index by the result alone.
    EXPECT_EQ(0, item->getRedPaletteColorLookupTableDataElement(256u));
    // With no array to write to, the call neither creates one nor sets the flag.
    item->setGreenPaletteColorLookupTableDescriptorElement(static_cast<unsigned short>(1), 0u);
    EXPECT_EQ(0, item->isGreenPaletteColorLookupTableDescriptorElementPresent());
    item->setGreenPaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({4096, 0, 16}), 3);
    item->setGreenPaletteColorLookupTableDescriptorElement(static_cast<unsigned short>(12), 2u);
    // The descriptor has three values, so 3 is the first index outside it and the call is ignored.
    item->setGreenPaletteColorLookupTableDescriptorElement(static_cast<unsigned short>(12), 3u);
    EXPECT_EQ(12, item->getGreenPaletteColorLookupTableDescriptorElement(2u));
    // Four reports for seven setter calls: for each color one for the array and one for the entry
    // that lay inside it. The three calls that were ignored are not reported.
    EXPECT_EQ((std::vector<std::string>{prefix + "RedPaletteColorLookupTableDataElement",
                                        prefix + "RedPaletteColorLookupTableDataElement",
                                        prefix + "GreenPaletteColorLookupTableDescriptorElement",
                                        prefix + "GreenPaletteColorLookupTableDescriptorElement"}),
              parent.heard);

    // A new item with only Rows made present writes Rows 0.
    IconImageSequenceItem rows;
    // The flag alone is enough for save; the value written is the one a new item starts with,
    // which is 0.
    rows.setRowsElementPresent(1);
    DICOMDataObject zero;
    rows.save(zero);
    EXPECT_EQ(1u, zero.Entries());
    EXPECT_EQ(std::vector<unsigned short>{0}, Values16(zero, 0x0028, 0x0010));

    // The item still points to the caller's table and to the pixels on the stack, so it is
    // destroyed first, and only then is the table deleted.
    sequence.clearAndDestroy();
    delete[] red;  // the caller's table outlived the item
}

TEST_F(IconImageTest, PixelDataAndDescriptorsAreWrittenAsTheirCodesSay) {
    unsigned char pixels[4] = {1, 2, 3, 4};
    IconImageSequenceItem item;
    item.setRowsElement(2);
    item.setPixelDataElement(pixels, 4);
    DICOMDataObject target;
    // The message is compared word for word, since it tells the caller which member to set. The
    // failure comes after Rows was written, so the target keeps Rows and has no Pixel Data: save
    // does not undo its earlier steps.
    try {
        item.save(target);
        FAIL() << "saved without a code";
    } catch (const TCRuntimeException& e) {
        EXPECT_STREQ("Unable to create VR for element PixelData due to ambiguous type (OW_OR_OB) and unset member "
                     "itsPixelDataElementActualDataTypeCode",
                     e.GetMessageA().data());
    }
    EXPECT_EQ(std::vector<unsigned short>{2}, Values16(target, 0x0028, 0x0010)) << "what was written before stays";
    EXPECT_EQ(nullptr, target.GetVR(0x7FE0, 0x0010));

    // 0x8000 does not fit a positive SS value, so the descriptor shows that its bits pass through
    // unchanged when the code says signed.
    item.setBluePaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({256, 0x8000, 8}), 3);
    item.setBluePaletteColorLookupTableDescriptorElementActualDataTypeCode("SS");
    struct Case {
        const char* code;
        TCEndian::EndianType order;
        std::string pixels;
        std::string descriptor;
    };
    // OW is treated as 16-bit words, so in big-endian order each pair turns: 01 02 03 04 becomes
    // 02 01 04 03. OB stays as it is in either order. The descriptor always turns with the order:
    // 256 is 00 01 or 01 00. The descriptors contain zero bytes and so are given with their length
    // 6; the pixel texts contain none.
    const Case cases[] = {
        {"OW", TCEndian::LittleEndian, "\x01\x02\x03\x04", std::string("\x00\x01\x00\x80\x08\x00", 6)},
        {"OW", TCEndian::BigEndian, "\x02\x01\x04\x03", std::string("\x01\x00\x80\x00\x00\x08", 6)},
        {"OB", TCEndian::BigEndian, "\x01\x02\x03\x04", std::string("\x01\x00\x80\x00\x00\x08", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.order == TCEndian::BigEndian ? " big-endian" : " little-endian"));
        // One item is saved three times with changing codes. That works only if a save leaves the
        // item's own bytes alone.
        item.setPixelDataElementActualDataTypeCode(c.code);
        DICOMDataObject written(c.order);
        item.save(written);
        EXPECT_EQ(c.code, TypeOf(written, 0x7FE0, 0x0010));
        EXPECT_EQ(c.pixels, ValueText(written, 0x7FE0, 0x0010));
        EXPECT_EQ("SS", TypeOf(written, 0x0028, 0x1103));
        EXPECT_EQ(c.descriptor, ValueText(written, 0x0028, 0x1103));
        // Read back, the item holds what it held.
        std::unique_ptr<IconImageSequenceItem> read(IconImageSequenceItem::create(written));
        // Reading turns the words back, so the item holds the same bytes whichever order and code
        // they were stored with.
        EXPECT_EQ(0, std::memcmp(pixels, read->getPixelDataElement(), 4));
        EXPECT_EQ(0x8000, read->getBluePaletteColorLookupTableDescriptorElement(1u));
    }
    EXPECT_EQ(1, pixels[0]) << "the caller's pixels are never turned";

    // A code no peer could read is refused.
    item.setPixelDataElementActualDataTypeCode("XY");
    DICOMDataObject refused;
    EXPECT_THROW(item.save(refused), TCRuntimeException);
    EXPECT_EQ(nullptr, refused.GetVR(0x7FE0, 0x0010));
}

// A data set holding every attribute of the icon item, with the value representations given.
std::unique_ptr<DICOMDataObject> FullIcon(TCEndian::EndianType order, const char* pixelType, const char* descriptorType) {
    auto dataSet = std::make_unique<DICOMDataObject>(order);
    const MVRFactory<VR> factory(*dataSet);
    // Each element gets the low byte of its own number as value, 17 for 0x0011 and 3 for 0x0103.
    // The result describes no real image; it only has to come back unchanged.
    for (unsigned short element : {0x0002, 0x0010, 0x0011, 0x0100, 0x0101, 0x0102, 0x0103, 0x0006})
        dataSet->ReplaceVR(factory.InternalGetVR(0x0028, element, static_cast<unsigned short>(element & 0xFF), nullptr));
    PutRaw(*dataSet, 0x0028, 0x0004, "PALETTE COLOR ", "CS");
    // The backslash separates two values, 4 and 3, and the blank pads the text to an even length.
    // The item therefore reports a length of 2.
    PutRaw(*dataSet, 0x0028, 0x0034, "4\\3 ", "IS");
    PutRaw(*dataSet, 0x7FE0, 0x0010, std::string("\x01\x02\x03\x04\x05\x06", 6), pixelType);
    // Both bytes are the same, so the value is -1 as SS, or 65535 when read as unsigned, in either
    // byte order.
    PutRaw(*dataSet, 0x0028, 0x0106, std::string("\xFF\xFF", 2), "SS");
    PutRaw(*dataSet, 0x0028, 0x0107, std::string("\x10\x00", 2), "US");
    for (unsigned short c = 0; c < 3; ++c) {
        PutRaw(*dataSet, 0x0028, 0x1101 + c, std::string("\x00\x01\x00\x00\x08\x00", 6), descriptorType);
        // The fill bytes 1, 2 and 3 tell the three tables apart, so a mix-up of colors in a copy
        // would show.
        PutRaw(*dataSet, 0x0028, 0x1201 + c, std::string(512, static_cast<char>(c + 1)), "OW");
    }
    // The length 4 is given so that the zero byte at the end is part of the value.
    PutRaw(*dataSet, 0x0028, 0x2000, std::string("ICC\0", 4), "OB");
    return dataSet;
}

TEST_F(IconImageTest, ReadIconsSaveAsTheyWereAlsoAfterCopies) {
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        for (const auto& [pixelType, descriptorType] : {std::pair{"OB", "US"}, std::pair{"OW", "SS"}}) {
            SCOPED_TRACE(std::string(pixelType) + "/" + descriptorType +
                         (order == TCEndian::BigEndian ? " big-endian" : " little-endian"));
            std::unique_ptr<DICOMDataObject> source = FullIcon(order, pixelType, descriptorType);
            std::unique_ptr<IconImageSequenceItem> item(IconImageSequenceItem::create(*source));
            EXPECT_EQ(3u, item->getRedPaletteColorLookupTableDescriptorElementLength());
            EXPECT_EQ(512u, item->getGreenPaletteColorLookupTableDataElementLength());
            EXPECT_EQ(2u, item->getPixelAspectRatioElementLength());
            // The getter returns the unsigned bits even where the type is SS. The type code beside
            // it says how to read them, so the two have to be carried together through copies and
            // saves.
            EXPECT_EQ(0xFFFF, item->getSmallestImagePixelValueElement());
            EXPECT_EQ("SS", Str(item->getSmallestImagePixelValueElementActualDataTypeCode()));
            EXPECT_EQ("US", Str(item->getLargestImagePixelValueElementActualDataTypeCode()));
            IconImageSequenceItem copy(*item);
            IconImageSequenceItem assigned;
            // Assigned from the copy and not from the item read, so values, lengths and type codes
            // must survive two steps in a row.
            assigned = copy;
            for (const IconImageSequenceItem* saved : {item.get(), &copy, &assigned}) {
                DICOMDataObject target(order);
                saved->save(target);
                EXPECT_EQ("", Difference(*source, target, true));
            }
            // A Smallest Image Pixel Value of -1 stored as SS stays SS, in either byte order.
            DICOMDataObject other(order == TCEndian::LittleEndian ? TCEndian::BigEndian : TCEndian::LittleEndian);
            copy.save(other);
            // Starts at 0 so that the -1 below can only come from a successful read, which the
            // returned 1 confirms.
            short smallest = 0;
            EXPECT_EQ("SS", TypeOf(other, 0x0028, 0x0106));
            EXPECT_EQ(1, other.GetINT16(0x0028, 0x0106, smallest));
            EXPECT_EQ(-1, smallest);
            EXPECT_EQ("", Difference(*source, other, true));
        }
    }
}

TEST_F(IconImageTest, ArraysAreOwnedOnceAndHandedBuffersSurviveEveryOrder) {
    // Buffers handed to the items, kept by this test: replaced, copied and assigned away, never released.
    unsigned char* pixels = new unsigned char[6]{9, 8, 7, 6, 5, 4};
    unsigned short* table = new unsigned short[3]{1, 2, 3};
    unsigned char* profile = new unsigned char[2]{'P', 'F'};
    std::unique_ptr<DICOMDataObject> source = FullIcon(TCEndian::LittleEndian, "OW", "US");
    // Builds the two kinds of item the helper combines: one read from a full icon and one blank.
    // Both hold handed-in buffers, and the full one also holds arrays it owns, so copies and
    // assignments meet both kinds of ownership in one object.
    auto make = [&](bool values) {
        std::unique_ptr<IconImageSequenceItem> item(values ? IconImageSequenceItem::create(*source)
                                                           : new IconImageSequenceItem);
        // Arrays the item read are released when replaced; the handed-in ones never are.
        item->setPixelDataElement(pixels, 6);
        // Six bytes are the three words of the table, which makes 2 the last valid index in the
        // check below.
        item->setGreenPaletteColorLookupTableDataElement(table, 6);
        if (values) {
            item->setICCProfileElement(profile, 2);
            item->setRedPaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({16, 0, 8}), 3);
        }
        return item;
    };
    // The check runs on a copy and its source; the parameter named source is an item and hides the
    // data set of the same name outside. Writing entry 2 of the copy and still finding 3 in the
    // source proves that the table is not shared.
    containers::CopyAssignDestroyInEveryOrder<IconImageSequenceItem>(
        make, [&](IconImageSequenceItem& copy, const IconImageSequenceItem& source) {
            EXPECT_NE(static_cast<const void*>(pixels), copy.getPixelDataElement()) << "a copy holds its own";
            EXPECT_EQ(6u, copy.getPixelDataElementLength());
            EXPECT_EQ(0, std::memcmp(pixels, copy.getPixelDataElement(), 6));
            copy.setGreenPaletteColorLookupTableDataElement(static_cast<unsigned short>(7), 2u);
            EXPECT_EQ(3, source.getGreenPaletteColorLookupTableDataElement(2u));
        });
    // Replacing one handed-in buffer by another, and by null, releases neither.
    {
        IconImageSequenceItem item;
        item.setPixelDataElement(pixels, 6);
        unsigned char other[2] = {1, 2};
        item.setPixelDataElement(other, 2);
        item.setPixelDataElement(nullptr, 0);
        // Setting null still counts as setting: the flag says present while there is no buffer, so
        // a reader must check the pointer too.
        EXPECT_EQ(1, item.isPixelDataElementPresent());
        EXPECT_EQ(nullptr, item.getPixelDataElement());
    }
    EXPECT_EQ(9, pixels[0]);
    EXPECT_EQ(3, table[2]);
    EXPECT_EQ('F', profile[1]);
    delete[] pixels;
    delete[] table;
    delete[] profile;
}

TEST_F(IconImageTest, PrintsBytesAsCharactersAndPaletteDataAsWords) {
    IconImageSequenceItem item;
    // One byte for each way of printing: a printable one as itself, zero as nothing between the
    // commas, 0xFF as octal \377.
    unsigned char pixels[] = {'A', 0, 0xFF, 'B'};
    item.setPixelDataElement(pixels, 4);
    unsigned short red[] = {1, 2, 3};
    // The length is 5 bytes, and only whole words print: 5 / 2 gives two, so the third value does
    // not appear.
    item.setRedPaletteColorLookupTableDataElement(red, 5);
    // Unlike the two buffers above, this array is handed over for good, so the test does not
    // delete it. Its length counts values, not bytes.
    int* ratio = NewArray<int>({4, 3});
    item.setPixelAspectRatioElement(ratio, 2);
    // No type code is set, and the value prints unsigned, as 65535 and not as -1.
    item.setSmallestImagePixelValueElement(0xFFFF);
    const std::string printed = Str(item.toString(1));
    // At level 1 the braces stand two spaces in and the values four, while the entry's own name
    // comes without indentation.
    EXPECT_EQ("itsPixelDataElement = \n  {\n    A, , \\377, B\n  }", Entry(printed, "itsPixelDataElement", 1));
    EXPECT_EQ("itsRedPaletteColorLookupTableDataElement = \n  {\n    1, 2\n  }",
              Entry(printed, "itsRedPaletteColorLookupTableDataElement", 1));
    EXPECT_EQ("itsPixelAspectRatioElement = \n  {\n    4, 3\n  }", Entry(printed, "itsPixelAspectRatioElement", 1));
    EXPECT_EQ("itsSmallestImagePixelValueElement = 65535", Entry(printed, "itsSmallestImagePixelValueElement", 1));
    EXPECT_EQ("itsICCProfileElement = <not present>", Entry(printed, "itsICCProfileElement", 1));
    EXPECT_EQ(std::string::npos, printed.find("ActualDataTypeCode")) << "codes are not printed";
}

}  // namespace
