// Icon images and palettes against independent DICOM tools: the icons of a DICOMDIR that dcmtk's dcmmkdir
// made and of octave-dicom's sample image, and pydicom's palettes in dcmconv's three encodings, are read
// into the containers and saved again; what is saved equals its source element by element, byte for byte
// and with the same value representations. An icon of encapsulated pixel data, written with pydicom, is
// read without its pixel data.
#include <gtest/gtest.h>

#include "modulon/interop/InteropSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "modulon/patient/IconImageSequenceItem.h"
#include "modulon/presentation/PaletteColorLookupTableModule.h"

#include <memory>
#include <string>
#include <vector>

using containers::Difference;
using namespace interop;

namespace {

using IconInterop = InteropTest;

// Every icon item of the data set read with create and saved into an empty item data set of its byte
// order, by the item and by a copy of it: equal to the source item. The items found.
std::vector<const DICOMDataObject*> ExpectIconsSavedAsRead(const DICOMDataObject& dataSet) {
    std::vector<const DICOMDataObject*> items;
    CollectItems(dataSet, 0x0088, 0x0200, items);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("icon " + std::to_string(i));
        DICOMDataObject& source = const_cast<DICOMDataObject&>(*items[i]);
        std::unique_ptr<IconImageSequenceItem> icon(IconImageSequenceItem::create(source));
        IconImageSequenceItem copy(*icon);
        for (const IconImageSequenceItem* saved : {icon.get(), &copy}) {
            DICOMDataObject target(source.GetEndian());
            saved->save(target);
            EXPECT_EQ("", Difference(source, target, false));
        }
    }
    return items;
}

TEST_F(IconInterop, IconsOfADicomdirMadeByDcmmkdir) {
    const fs::path dir = Dir();
    fs::remove_all(dir / "IMG");
    fs::create_directories(dir / "IMG");
    fs::copy_file(fs::path(kPydicom) / "CT_small.dcm", dir / "IMG/CT1");
    fs::copy_file(fs::path(kPydicom) / "MR_small.dcm", dir / "IMG/MR1");
    fs::remove(dir / "DICOMDIR");
    Command("cd " + dir.string() + " && dcmmkdir -Pgp +X +D DICOMDIR IMG/CT1 IMG/MR1");
    std::unique_ptr<DICOMDataObject> dicomdir = Load(dir / "DICOMDIR");

    const std::vector<const DICOMDataObject*> icons = ExpectIconsSavedAsRead(*dicomdir);
    ASSERT_EQ(2u, icons.size()) << "one icon per image record";
    for (const DICOMDataObject* item : icons) {
        std::unique_ptr<IconImageSequenceItem> icon(IconImageSequenceItem::create(*item));
        EXPECT_EQ(64, icon->getRowsElement());
        EXPECT_EQ(64, icon->getColumnsElement());
        EXPECT_EQ("MONOCHROME2", containers::Str(icon->getPhotometricInterpretationElement()));
        EXPECT_EQ(64u * 64u, icon->getPixelDataElementLength());
        EXPECT_EQ("OB", TypeOf(*item, 0x7FE0, 0x0010));
    }
}

TEST_F(IconInterop, IconOfOctaveDicomsSampleImage) {
    // Taken out of the octave-dicom package by tools/setup.sh.
    const fs::path packageTree = fs::path(QN_SOURCE_DIR) / "build/testdata/octave-dicom";
    fs::path file;
    if (fs::is_directory(packageTree))
        for (const auto& entry : fs::recursive_directory_iterator(packageTree))
            if (entry.path().filename() == "simpleImageWithIcon.dcm")
                file = entry.path();
    ASSERT_FALSE(file.empty()) << "simpleImageWithIcon.dcm not found under " << packageTree
                               << ": tools/setup.sh takes it out of octave-dicom";
    std::unique_ptr<DICOMDataObject> image = Load(file);
    const std::vector<const DICOMDataObject*> icons = ExpectIconsSavedAsRead(*image);
    ASSERT_EQ(1u, icons.size());
    std::unique_ptr<IconImageSequenceItem> icon(IconImageSequenceItem::create(*icons[0]));
    EXPECT_EQ(0, icon->isSamplesPerPixelElementPresent()) << "the file's icon has no Samples per Pixel";
    ASSERT_EQ(128u * 128u, icon->getPixelDataElementLength());
    const VR* pixels = image->GetVR(0x7FE0, 0x0010);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(containers::ValueBytes(*pixels, false),
              std::string(static_cast<const char*>(icon->getPixelDataElement()), 128 * 128))
        << "this icon holds the image's own pixels";
}

// The attributes of the palette color lookup table module.
const unsigned short kPaletteElements[] = {0x1101, 0x1102, 0x1103, 0x1199, 0x1201, 0x1202,
                                           0x1203, 0x1221, 0x1222, 0x1223};

TEST_F(IconInterop, PydicomPalettesInEveryEncoding) {
    const fs::path dir = Dir();
    const fs::path palettes = fs::path(kPydicom).parent_path().parent_path() / "palettes";
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(palettes)) {
        if (entry.path().extension() != ".dcm")
            continue;
        ++files;
        const std::string name = entry.path().stem().string();
        const fs::path big = dir / (name + "-big.dcm");
        const fs::path implicit = dir / (name + "-implicit.dcm");
        Command("dcmconv +tb " + entry.path().string() + " " + big.string());
        Command("dcmconv +ti " + entry.path().string() + " " + implicit.string());
        const Encoding encodings[] = {{entry.path(), DICOMFileExplicitLittleEndian},
                                      {big, DICOMFileExplicitBigEndian},
                                      {implicit, DICOMFileImplicitLittleEndian}};
        for (const Encoding& encoding : encodings) {
            SCOPED_TRACE(encoding.file.filename().string());
            std::unique_ptr<DICOMDataObject> source = Load(encoding.file);
            std::unique_ptr<PaletteColorLookupTableModule> module(PaletteColorLookupTableModule::create(*source));
            EXPECT_EQ(3u, module->getRedPaletteColorLookupTableDescriptorElementLength());
            EXPECT_EQ(256, module->getBluePaletteColorLookupTableDescriptorElement(0u));

            // The module alone: equal to the source's elements of the module, byte for byte and typed alike.
            DICOMDataObject expected(source->GetEndian());
            for (unsigned short element : kPaletteElements)
                CopyElement(*source, expected, 0x0028, element);
            ASSERT_GE(expected.Entries(), 7u);
            PaletteColorLookupTableModule copy(*module);
            for (const PaletteColorLookupTableModule* saved : {module.get(), &copy}) {
                DICOMDataObject target(source->GetEndian());
                saved->save(target);
                EXPECT_EQ("", Difference(expected, target, false));
            }

            // Written over the source's own elements and saved in the file's encoding: dcmdump reads the
            // same file.
            DICOMDataObject rewritten(*source);
            for (unsigned short element : kPaletteElements)
                delete rewritten.RemoveVR(0x0028, element);
            module->save(rewritten);
            EXPECT_EQ("", Difference(*source, rewritten, false));
            const fs::path written = dir / ("ours-" + encoding.file.filename().string());
            Save(rewritten, written, encoding.type);
            EXPECT_EQ(Dump(encoding.file), Dump(written));
        }
    }
    EXPECT_EQ(8u, files);
}

TEST_F(IconInterop, EncapsulatedIconPixelDataIsAbsentWithItsCode) {
    const fs::path dir = Dir();
    // A JPEG Baseline file, and an explicit VR little endian one whose icon is encapsulated all the same.
    for (const char* syntax : {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.1"}) {
        SCOPED_TRACE(syntax);
        const fs::path file = dir / (std::string(syntax) + ".dcm");
        Command("/usr/bin/python3 " QN_SOURCE_DIR "/modulon/interop/fixtures/encapsulated_icon.py " + file.string() +
                " " + syntax);
        std::unique_ptr<DICOMDataObject> image = Load(file);
        std::vector<const DICOMDataObject*> items;
        CollectItems(*image, 0x0088, 0x0200, items);
        ASSERT_EQ(1u, items.size());
        const VR* pixels = items[0]->GetVR(0x7FE0, 0x0010);
        ASSERT_NE(nullptr, pixels);
        EXPECT_NE(nullptr, const_cast<VR*>(pixels)->GetAsEncapsulatedPixelVR()) << "read as fragments";

        std::unique_ptr<IconImageSequenceItem> icon(IconImageSequenceItem::create(*items[0]));
        EXPECT_EQ(0, icon->isPixelDataElementPresent());
        EXPECT_EQ(nullptr, icon->getPixelDataElement());
        EXPECT_EQ(0u, icon->getPixelDataElementLength()) << "nothing allocated for the undefined length";
        EXPECT_EQ(16, icon->getRowsElement());
        EXPECT_EQ("MONOCHROME2", containers::Str(icon->getPhotometricInterpretationElement()));

        // The description is saved as read; the pixel data, made present, is written empty under its code.
        DICOMDataObject target(items[0]->GetEndian());
        icon->save(target);
        EXPECT_EQ(8u, target.Entries());
        EXPECT_EQ(nullptr, target.GetVR(0x7FE0, 0x0010));
        icon->setPixelDataElementPresent(1);
        icon->save(target);
        EXPECT_EQ("OB", TypeOf(target, 0x7FE0, 0x0010));
        EXPECT_EQ(0u, target.GetVR(0x7FE0, 0x0010)->GetLength());
    }
}

}  // namespace
