// The palette color lookup table module: descriptors counted in values with their type codes, data and
// segmented data counted in bytes, in either byte order, through copies and assignments; what it refuses
// to write.
#include <gtest/gtest.h>

#include "modulon/presentation/PaletteColorLookupTableModule.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/foundation/TCRuntimeException.h"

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

// The dictionary is loaded once for the whole suite, before its first test runs.
class PaletteModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// `count` bytes counting up from `first`.
std::string Bytes(size_t count, unsigned first = 0) {
    // The cast keeps the low eight bits, so the pattern starts over after 256 bytes. Byte i is
    // (first + i) modulo 256: Bytes(513, 1) starts with 1, 2 and its last byte is 1 again.
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>(first + i);
    return out;
}

// The entries of an array attribute's printed block: its values, one per comma-separated field.
size_t PrintedValues(const std::string& entry) {
    size_t values = 0;
    std::istringstream lines(entry);
    std::string line;
    std::getline(lines, line);  // the label
    for (; std::getline(lines, line);) {
        // Lines without a digit, such as the braces around the block, hold no values.
        if (line.find_first_of("0123456789") == std::string::npos)
            continue;
        // A line holds one value more than it has commas, unless it ends in a comma because the
        // list goes on below. "256, 32768, 16" counts 1 + 2 = 3, while "1, 2," counts 1 + 2 - 1 =
        // 2.
        ++values;
        for (char c : line)
            values += c == ',';
        if (!line.empty() && line.back() == ',')
            --values;
    }
    return values;
}

TEST_F(PaletteModuleTest, DataIsCountedInBytesAndHeldInWords) {
    DICOMDataObject source;
    PutRaw(source, 0x0028, 0x1201, Bytes(512), "OW");
    PutRaw(source, 0x0028, 0x1223, Bytes(513, 1), "OW");
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(source));

    // 512 bytes: length 512, 256 values, all of them printed; the entry setter stops at 255.
    EXPECT_EQ(512u, module->getRedPaletteColorLookupTableDataElementLength());
    // The bytes are joined into words low byte first. Word 1 is made of bytes 02 and 03, giving
    // 0x0302, and word 255 of bytes FE and FF, giving 0xFFFE.
    EXPECT_EQ(0x0302, module->getRedPaletteColorLookupTableDataElement(1u));
    EXPECT_EQ(0xFFFE, module->getRedPaletteColorLookupTableDataElement(255u));
    const std::string printed = Str(module->toString(0));
    EXPECT_EQ(256u, PrintedValues(Entry(printed, "itsRedPaletteColorLookupTableDataElement")));
    RecordingHandler owner;
    module->setPSChangeHandler(owner);
    // Index 255 is the last of the 256 words. Index 256 is past the end, so that call changes
    // nothing and reports nothing, which is why the owner hears a single update.
    module->setRedPaletteColorLookupTableDataElement(static_cast<unsigned short>(7), 255u);
    module->setRedPaletteColorLookupTableDataElement(static_cast<unsigned short>(7), 256u);
    EXPECT_EQ(7, module->getRedPaletteColorLookupTableDataElement(255u));
    EXPECT_EQ(std::vector<std::string>{"elementUpdated PaletteColorLookupTableModule.RedPaletteColorLookupTableDataElement"},
              owner.heard);

    // 513 bytes: 257 words, the 513th byte kept in the last one; saved with its pad byte, and copies hold it.
    EXPECT_EQ(513u, module->getSegmentedBluePaletteColorLookupTableDataElementLength());
    // The odd byte is 1, since (1 + 512) modulo 256 is 1. It sits in the low half of word 256 with
    // a zero above it, and is reached through the raw array; the indexed getter stops at the 256
    // whole words.
    EXPECT_EQ(0x0001, module->getSegmentedBluePaletteColorLookupTableDataElement()[256])
        << "the 513th byte, in a word of its own";
    EXPECT_EQ(0, module->getSegmentedBluePaletteColorLookupTableDataElement(256u)) << "no whole value";
    EXPECT_EQ(256u, PrintedValues(Entry(printed, "itsSegmentedBluePaletteColorLookupTableDataElement")))
        << "the whole values";
    PaletteColorLookupTableModule copy(*module);
    for (const PaletteColorLookupTableModule* saved : {module.get(), &copy}) {
        DICOMDataObject target;
        saved->save(target);
        // DICOM values have an even length, so the 513 bytes are written as 514, the last one
        // zero. The copy has to save the odd byte too, so it cannot copy whole words alone.
        EXPECT_EQ(Bytes(513, 1) + std::string(1, '\0'), ValueText(target, 0x0028, 0x1223));
        EXPECT_EQ(512u, target.GetVR(0x0028, 0x1201)->GetLength());
        EXPECT_EQ("OW", TypeOf(target, 0x0028, 0x1223));
    }
}

TEST_F(PaletteModuleTest, DescriptorsAreCountedInValuesAndKeepTheirCodes) {
    DICOMDataObject source;
    // The length is given explicitly because the text contains zero bytes, which would otherwise
    // end it. These six bytes are the words 256, 0x8000 and 16.
    PutRaw(source, 0x0028, 0x1101, std::string("\x00\x01\x00\x80\x10\x00", 6), "SS");
    PutRaw(source, 0x0028, 0x1102, std::string("\x00\x01\x00\x00\x08", 5), "US");
    PutRaw(source, 0x0028, 0x1103, "", "SS");
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(source));
    EXPECT_EQ(3u, module->getRedPaletteColorLookupTableDescriptorElementLength());
    // Type SS would make this word -32768, but the getter returns an unsigned short, so the same
    // bits read as 32768.
    EXPECT_EQ(0x8000, module->getRedPaletteColorLookupTableDescriptorElement(1u));
    EXPECT_EQ(0, module->isGreenPaletteColorLookupTableDescriptorElementPresent()) << "5 bytes: absent";
    EXPECT_EQ(0, module->isBluePaletteColorLookupTableDescriptorElementPresent()) << "no value: absent";
    EXPECT_EQ("itsRedPaletteColorLookupTableDescriptorElement = \n{\n  256, 32768, 16\n}",
              Entry(Str(module->toString(0)), "itsRedPaletteColorLookupTableDescriptorElement"))
        << "printed unsigned, whatever the code";

    // The codes of the absent ones were read all the same: made present, they are written empty, typed so.
    module->setGreenPaletteColorLookupTableDescriptorElementPresent(1);
    module->setBluePaletteColorLookupTableDescriptorElementPresent(1);
    // The module holds values, not bytes, so one module can be saved in either order. 256 is
    // written as 00 01 in little endian and as 01 00 in big endian.
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject target(order);
        module->save(target);
        EXPECT_EQ("SS", TypeOf(target, 0x0028, 0x1101));
        EXPECT_EQ(order == TCEndian::LittleEndian ? std::string("\x00\x01\x00\x80\x10\x00", 6)
                                                  : std::string("\x01\x00\x80\x00\x00\x10", 6),
                  ValueText(target, 0x0028, 0x1101));
        EXPECT_EQ("US", TypeOf(target, 0x0028, 0x1102));
        EXPECT_EQ("SS", TypeOf(target, 0x0028, 0x1103));
        EXPECT_EQ(0u, target.GetVR(0x0028, 0x1103)->GetLength());
    }
}

TEST_F(PaletteModuleTest, DescriptorsWithoutAUsableCodeAreRefused) {
    // A descriptor stored as OB is read by its bytes; its code cannot be written, and what was written
    // before it stays.
    DICOMDataObject source;
    // The red descriptor is valid, the green one carries a code that cannot be written, and the
    // red data would be saved after both. This shows what the target holds before and after the
    // point of failure.
    PutRaw(source, 0x0028, 0x1101, std::string("\x00\x01\x00\x00\x08\x00", 6), "US");
    PutRaw(source, 0x0028, 0x1102, std::string("\x00\x01\x00\x00\x08\x00", 6), "OB");
    PutRaw(source, 0x0028, 0x1201, Bytes(4), "OW");
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(source));
    EXPECT_EQ(256, module->getGreenPaletteColorLookupTableDescriptorElement(0u));
    DICOMDataObject target;
    // A refused save is not rolled back: a caller that catches the exception is left with a partly
    // filled data set.
    try {
        module->save(target);
        FAIL() << "an OB descriptor was written";
    } catch (const TCRuntimeException& e) {
        EXPECT_STREQ("Unable to create VR for element GreenPaletteColorLookupTableDescriptor due to ambiguous type "
                     "(US_OR_SS) and invalid member itsGreenPaletteColorLookupTableDescriptorElementActualDataTypeCode "
                     "\"OB\"",
                     e.GetMessageA().data());
    }
    EXPECT_EQ("US", TypeOf(target, 0x0028, 0x1101)) << "the red descriptor, written before, stays";
    EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x1102));
    EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x1201)) << "save stops at the refusal";

    // Set by a caller without a code: the exact message for each colour; with "SS" it is written SS.
    for (const char* colour : {"Red", "Green", "Blue"}) {
        SCOPED_TRACE(colour);
        PaletteColorLookupTableModule made;
        unsigned short* values = NewArray<unsigned short>({256, 0, 8});
        // Each colour has its own setter, picked here by the first letter of the name. The code is
        // left unset, which is reported with a different message from an invalid one.
        if (colour[0] == 'R')
            made.setRedPaletteColorLookupTableDescriptorElement(values, 3);
        else if (colour[0] == 'G')
            made.setGreenPaletteColorLookupTableDescriptorElement(values, 3);
        else
            made.setBluePaletteColorLookupTableDescriptorElement(values, 3);
        DICOMDataObject refused;
        try {
            made.save(refused);
            FAIL() << "written without a code";
        } catch (const TCRuntimeException& e) {
            EXPECT_EQ(std::string("Unable to create VR for element ") + colour +
                          "PaletteColorLookupTableDescriptor due to ambiguous type (US_OR_SS) and unset member its" +
                          colour + "PaletteColorLookupTableDescriptorElementActualDataTypeCode",
                      e.GetMessageA().data());
        }
        // The refused descriptor is the one attribute this module has, so nothing was written
        // before the exception.
        EXPECT_EQ(0u, refused.Entries());
    }
    PaletteColorLookupTableModule made;
    made.setRedPaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({256, 0, 8}), 3);
    // Setting the code after the values is early enough, because it is looked at when the module
    // is saved.
    made.setRedPaletteColorLookupTableDescriptorElementActualDataTypeCode("SS");
    DICOMDataObject written;
    made.save(written);
    EXPECT_EQ("SS", TypeOf(written, 0x0028, 0x1101));
}

// A data set holding every attribute of the module, in the byte order given.
std::unique_ptr<DICOMDataObject> FullPalette(TCEndian::EndianType order) {
    auto dataSet = std::make_unique<DICOMDataObject>(order);
    // c runs over red, green and blue, whose tags are consecutive in each group of attributes. The
    // data starts at a different byte for each colour and green has another type code, so colours
    // swapped by mistake would show up as a difference.
    for (unsigned short c = 0; c < 3; ++c) {
        PutRaw(*dataSet, 0x0028, 0x1101 + c, std::string("\x00\x01\x00\x00\x00\x10", 6), c == 1 ? "SS" : "US");
        PutRaw(*dataSet, 0x0028, 0x1201 + c, Bytes(512, c), "OW");
        PutRaw(*dataSet, 0x0028, 0x1221 + c, Bytes(10, 3 * c), "OW");
    }
    // The UID has 17 characters, so a zero byte pads it to the even length of 18.
    PutRaw(*dataSet, 0x0028, 0x1199, std::string("1.2.840.10008.1.1\0", 18), "UI");
    return dataSet;
}

TEST_F(PaletteModuleTest, ReadInEitherByteOrderAndWrittenInEither) {
    for (TCEndian::EndianType from : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        std::unique_ptr<DICOMDataObject> source = FullPalette(from);
        std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
        // The first two bytes are 00 and 01 in both sources. Read low byte first they make 0x0100,
        // read high byte first 0x0001.
        EXPECT_EQ(from == TCEndian::LittleEndian ? 0x0100 : 0x0001,
                  module->getRedPaletteColorLookupTableDataElement(0u));
        for (TCEndian::EndianType to : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
            SCOPED_TRACE(std::string(from == TCEndian::BigEndian ? "big" : "little") + " to " +
                         (to == TCEndian::BigEndian ? "big" : "little"));
            DICOMDataObject target(to);
            module->save(target);
            // An empty string means that no difference was found. The comparison is by value, so
            // it also holds when the two data sets differ in byte order.
            EXPECT_EQ("", Difference(*source, target, true)) << "the same values, types included";
            // Raw bytes can be compared only when both orders agree, since otherwise each 16-bit
            // word is stored the other way round.
            if (from == to) {
                for (const VR* element : containers::Elements(*source))
                    EXPECT_EQ(ValueText(*source, element->GetGroup(), element->GetElement()),
                              ValueText(target, element->GetGroup(), element->GetElement()))
                        << "the same bytes";
            }
        }
    }
}

TEST_F(PaletteModuleTest, PrintsTenAbsentEntriesWhenEmpty) {
    PaletteColorLookupTableModule module;
    EXPECT_EQ(1, module.isEmpty());
    // The names stand in the order in which toString prints them: descriptors, UID, data, then
    // segmented data.
    const std::vector<std::string> names = {
        "RedPaletteColorLookupTableDescriptor",    "GreenPaletteColorLookupTableDescriptor",
        "BluePaletteColorLookupTableDescriptor",   "PaletteColorLookupTableUID",
        "RedPaletteColorLookupTableData",          "GreenPaletteColorLookupTableData",
        "BluePaletteColorLookupTableData",         "SegmentedRedPaletteColorLookupTableData",
        "SegmentedGreenPaletteColorLookupTableData", "SegmentedBluePaletteColorLookupTableData"};
    // The line break goes in front of each entry but the first, so the expected text does not end
    // in one.
    std::string expected;
    for (const std::string& name : names)
        expected += (expected.empty() ? "" : "\n") + ("its" + name + "Element = <not present>");
    EXPECT_EQ(expected, Str(module.toString(0)));

    // A code alone changes no flag.
    RecordingHandler owner;
    module.setPSChangeHandler(owner);
    module.setBluePaletteColorLookupTableDescriptorElementActualDataTypeCode("US");
    // The owner is told about the code, yet the descriptor stays absent and the module still
    // counts as empty. Saving it therefore writes nothing and does not throw.
    EXPECT_EQ(1, module.isEmpty());
    EXPECT_EQ(std::vector<std::string>{"elementUpdated PaletteColorLookupTableModule."
                                       "BluePaletteColorLookupTableDescriptorElementActualDataTypeCode"},
              owner.heard);
    DICOMDataObject nothing;
    module.save(nothing);
    EXPECT_EQ(0u, nothing.Entries());
}

TEST_F(PaletteModuleTest, ArraysAreOwnedOnceAndHandedTablesSurviveEveryOrder) {
    // The table has 256 zeroed words with a mark in the last one, so a copy that stops short of
    // the full 512 bytes would miss it.
    unsigned short* table = new unsigned short[256]();
    table[255] = 0xABCD;
    std::unique_ptr<DICOMDataObject> source = FullPalette(TCEndian::LittleEndian);
    // Builds a module read from the full data set or one that starts empty. Either way it is
    // handed the same table, so several modules may point to it at once.
    auto make = [&](bool values) {
        std::unique_ptr<PaletteColorLookupTableModule> module(values ? PaletteColorLookupTableModule::create(*source)
                                                                     : new PaletteColorLookupTableModule);
        // The length is in bytes: 256 words of two bytes each. The table stays the caller's, so no
        // module may free it.
        module->setGreenPaletteColorLookupTableDataElement(table, 512);
        // Unlike the table, this array is allocated anew for each module and is not freed by the
        // test.
        if (values)
            module->setRedPaletteColorLookupTableDescriptorElement(NewArray<unsigned short>({16, 0, 8}), 3);
        return module;
    };
    containers::CopyAssignDestroyInEveryOrder<PaletteColorLookupTableModule>(
        make, [&](PaletteColorLookupTableModule& copy, const PaletteColorLookupTableModule& source) {
            // In this lambda, source is the module copied from and hides the data set of the same
            // name. A copy must have an array of its own, at another address but with the mark
            // still in word 255.
            EXPECT_NE(table, copy.getGreenPaletteColorLookupTableDataElement());
            EXPECT_EQ(0xABCD, copy.getGreenPaletteColorLookupTableDataElement(255u));
            // Word 0 of the red data was read as 0x0100. Writing 1 into the copy must leave that
            // value in the source, which would fail if the two shared an array.
            copy.setRedPaletteColorLookupTableDataElement(static_cast<unsigned short>(1), 0u);
            EXPECT_NE(copy.getRedPaletteColorLookupTableDataElement(0u), source.getRedPaletteColorLookupTableDataElement(0u));
        });
    // By now the modules have been destroyed, in whatever order. The mark is still there and the
    // test deletes the table itself; had a module freed it, this would be a second delete.
    EXPECT_EQ(0xABCD, table[255]);
    delete[] table;
}

TEST_F(PaletteModuleTest, SixteenMegabytesOfDataAreReadAndCopiedWhole) {
    // This is 16,777,216 bytes or 8,388,608 words, far beyond what a 16-bit length or index could
    // count.
    const size_t length = 16u << 20;
    DICOMDataObject source(TCEndian::BigEndian);
    PutRaw(source, 0x0028, 0x1201, Bytes(length), "OW");
    std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(source));
    ASSERT_EQ(length, module->getRedPaletteColorLookupTableDataElementLength());
    // The last word is made of bytes FE and FF. The source is big endian, so FE is the high byte
    // and the value is 0xFEFF.
    EXPECT_EQ(0xFEFF, module->getRedPaletteColorLookupTableDataElement(static_cast<unsigned>(length / 2 - 1)));
    PaletteColorLookupTableModule copy(*module);
    // The original goes before the copy is read, so the copy has to hold the data itself.
    module.reset();
    EXPECT_EQ(0x0001, copy.getRedPaletteColorLookupTableDataElement(0u));
    DICOMDataObject target(TCEndian::BigEndian);
    copy.save(target);
    // Source and target are both big endian, so the bytes can be compared directly over the full
    // length.
    EXPECT_EQ(ValueText(source, 0x0028, 0x1201), ValueText(target, 0x0028, 0x1201));
}

}  // namespace
