// The three presentation-state IODs against independent DICOM tools: grayscale states made by dcmtk's dcmpsmk
// (from pydicom's images and from a dump2dcm image with a VOI LUT from dcmmklut, a shutter and an overlay),
// color and pseudo-color states built with dump2dcm in three encodings, each read through its IOD, saved into
// an empty data set and written: dcmdump finds the original's values, dcmpschk passes the grayscale ones and
// dciodvfy finds nothing it did not find in the original. Then a state built as the viewer builds it.
#include <gtest/gtest.h>

#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/interop/InteropSupport.h"
#include "modulon/patient/EquipmentInformationEntity.h"
#include "modulon/patient/GeneralEquipmentModule.h"
#include "modulon/patient/GeneralSeriesModule.h"
#include "modulon/patient/PatientInformationEntity.h"
#include "modulon/patient/PresentationSeriesModule.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/patient/SOPCommonModule.h"
#include "modulon/patient/SeriesInformationEntity.h"
#include "modulon/patient/StudyInformationEntity.h"
#include "modulon/presentation/ColorPresentationInformationEntity.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicLayerModule.h"
#include "modulon/presentation/GraphicLayerSequence.h"
#include "modulon/presentation/GraphicObjectSequence.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/ICCProfileModule.h"
#include "modulon/presentation/ModalityLUTModule.h"
#include "modulon/presentation/PresentationInformationEntity.h"
#include "modulon/presentation/PresentationStateIdentificationModule.h"
#include "modulon/presentation/PresentationStateRelationshipModule.h"
#include "modulon/presentation/PseudoColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/QUORINViewerStateModule.h"
#include "modulon/presentation/SharpenModule.h"
#include "modulon/presentation/SoftcopyPresentationLUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTSequence.h"
#include "modulon/presentation/SpatialTransformationModule.h"
#include "modulon/presentation/TextObjectSequence.h"
#include "modulon/tests/DataSetSupport.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using containers::Str;
using namespace interop;

namespace {

// SetUpTestSuite is static, so the one here hides the base's and has to call it by name; without
// that call the base's setup would be skipped for this suite. The private dictionary is loaded
// once, before the first test body runs.
class PresentationStateInterop : public InteropTest {
protected:
    static void SetUpTestSuite() {
        InteropTest::SetUpTestSuite();
        LoadPrivateDictionary();
    }
};

// A dump2dcm image of the repository with a VOI LUT sequence that dcmmklut makes (4096 entries of 16 bits)
// appended, made into a file.
fs::path ImageWithVOILUT(const fs::path& dir) {
    const fs::path lut = dir / "lut.dcm";
    Command("dcmmklut +Tv -e 4096 -b 16 " + lut.string());
    // +L makes dcmdump print long values in full. Shortened values could not be turned back into
    // the whole table by dump2dcm.
    const std::string lutDump = Command("dcmdump +L -q " + lut.string());
    const fs::path dump = dir / "image.dump";
    {
        // The inner block closes both streams at its end, so the whole dump is on disk before
        // dump2dcm opens it.
        std::ifstream fixture(fs::path(QN_SOURCE_DIR) / "modulon/interop/fixtures/shutter_overlay_image.dump");
        std::ofstream out(dump);
        // The text is cut at the VOI LUT sequence, which leaves out the header lines and meta
        // elements that dcmdump prints before it. If dcmmklut made no such sequence, find gives
        // npos and substr throws, so the test stops here and not at a later, less clear failure.
        out << fixture.rdbuf() << lutDump.substr(lutDump.find("(0028,3010)"));
    }
    const fs::path image = dir / "image.dcm";
    // The table stands on one line of the dump: 4096 values of up to five digits, each with a
    // separator, come to 20 000 characters or so. The line limit is raised to 1 000 000 to take
    // it.
    Command("dump2dcm +l 1000000 " + dump.string() + " " + image.string());
    return image;
}

// The image of the fixture with a second overlay plane, in group 6002, made into a file.
fs::path ImageWithTwoOverlays(const fs::path& dir) {
    std::ifstream fixture(fs::path(QN_SOURCE_DIR) / "modulon/interop/fixtures/shutter_overlay_image.dump");
    const fs::path dump = dir / "two-overlays.dump";
    std::ofstream out(dump);
    for (std::string line; std::getline(fixture, line);) {
        // The plane goes in just before the pixel data, so the groups stay in ascending order. It
        // has 8 rows of 8 columns at one bit each, 64 bits or four words. Bits count from the
        // lowest of each word, so in ff00 the low byte 00 is an empty first row and the high byte
        // ff a full second row; the other six rows are empty.
        if (line.rfind("(7fe0,0010)", 0) == 0)
            out << "(6002,0010) US 8\n(6002,0011) US 8\n(6002,0040) CS [G]\n(6002,0050) SS 1\\1\n"
                   "(6002,0100) US 1\n(6002,0102) US 0\n(6002,3000) OW ff00\\0000\\0000\\0000\n";
        out << line << "\n";
    }
    // The stream would otherwise stay open until the function returns, and dump2dcm could read a
    // dump whose last lines are still in the buffer.
    out.close();
    const fs::path image = dir / "two-overlays.dcm";
    Command("dump2dcm " + dump.string() + " " + image.string());
    return image;
}

// The state made by dcmpsmk is both the input and the measure: it is loaded, passed through the
// IOD, written under an "ours-" name, and the dumps of the two files are compared line by line.
TEST_F(PresentationStateInterop, GrayscaleStatesOfDcmpsmkRoundTripAndStayValid) {
    const fs::path dir = Dir();
    const struct {
        const char* name;
        std::string options;
        fs::path image;
        // Applied to the state, not to the image. The shutter's overlay group is given in decimal:
        // 24578 is 0x6002, the plane that ImageWithTwoOverlays adds.
        std::string edits;  // dcmodify's
    } sources[] = {
        {"ct", "", fs::path(kPydicom) / "CT_small.dcm", ""},
        {"mr-window", "+Vw", fs::path(kPydicom) / "MR_small.dcm", ""},
        {"mr-big-endian", "", fs::path(kPydicom) / "MR_small_bigendian.dcm", ""},
        {"lut-shutter-overlay", "+Vl +s +oc", ImageWithVOILUT(dir), ""},
        // Planes in groups 6000 and 6002, each in a layer of its own, and a bitmap shutter on group 6002.
        {"overlays-bitmap-shutter", "-s +oc +ls", ImageWithTwoOverlays(dir),
         "-i \"(0018,1600)=BITMAP\" -i \"(0018,1623)=24578\" -i \"(0018,1622)=0\""},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        const fs::path state = dir / (std::string(s.name) + ".dcm");
        Command("dcmpsmk " + s.options + " " + s.image.string() + " " + state.string());
        // The edits come before the state is loaded and dumped, so both sides of the comparison
        // hold them. -nb keeps dcmodify from leaving a backup file in the directory.
        if (!s.edits.empty())
            Command("dcmodify -nb " + s.edits + " " + state.string());
        std::unique_ptr<DICOMDataObject> source = Load(state);
        std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod(
            GrayscaleSoftcopyPresentationStateCompositeIOD::create(*source));
        // The target takes the byte order of the loaded state, so the save is not tied to one
        // order.
        DICOMDataObject target(source->GetEndian());
        iod->save(target);
        const fs::path written = dir / (std::string("ours-") + s.name + ".dcm");
        // Has to come before the dumps below: this call writes the target to the file that Dump
        // reads.
        ExpectValidPresentationState(target, written, state);
        const std::vector<std::string> original = Dump(state);
        // Guards the comparison that follows, since two empty dumps would be equal as well.
        EXPECT_GT(original.size(), 40u);
        EXPECT_EQ(original, Dump(written));
    }
}

// The color and pseudo-color fixtures, their dcmconv +tb and +ti copies, through the IOD of class I.
template <class I> void ExpectStateRoundTrips(const fs::path& dir, const std::string& fixture) {
    const std::vector<std::vector<std::string>> dumps =
        ExpectEveryEncodingAlike(dir, fixture, 60, [](const DICOMDataObject& source, DICOMDataObject& target) {
            std::unique_ptr<I>(I::create(source))->save(target);
        });
    for (const Encoding& encoding : FixtureEncodings(dir, fixture)) {
        SCOPED_TRACE(encoding.file.filename().string());
        // Each encoding is judged against its own source file. The "ours-" files are those of the
        // round trip above, so this loop cannot run before it.
        ExpectNoNewIodFindings(encoding.file.parent_path() / ("ours-" + encoding.file.filename().string()),
                               {encoding.file});
    }
    // The private block and the 4 bytes of the profile came through in every encoding.
    for (const std::vector<std::string>& dump : dumps) {
        // Counting exactly one catches a lost element and also one that was saved twice.
        EXPECT_EQ(1, std::count(dump.begin(), dump.end(), "0 0023,0010 LO [QUORIN0]"));
        EXPECT_EQ(1, std::count(dump.begin(), dump.end(), "0 0028,2000 OB 01\\02\\03\\04"));
    }
}

TEST_F(PresentationStateInterop, AColorStateRoundTripsInEveryEncoding) {
    ExpectStateRoundTrips<ColorSoftcopyPresentationStateCompositeIOD>(Dir(), "color_state.dump");
}

TEST_F(PresentationStateInterop, APseudoColorStateRoundTripsInEveryEncoding) {
    ExpectStateRoundTrips<PseudoColorSoftcopyPresentationStateCompositeIOD>(Dir(), "pseudo_color_state.dump");
}

TEST_F(PresentationStateInterop, AProfileIsOBAndAnOddOneIsWrittenWithAPadByte) {
    const fs::path dir = Dir();
    const std::vector<Encoding> encodings = FixtureEncodings(dir, "color_state.dump");
    std::unique_ptr<DICOMDataObject> source = Load(encodings[1].file);  // big endian: bytes are never swapped
    std::unique_ptr<ColorSoftcopyPresentationStateCompositeIOD> iod(
        ColorSoftcopyPresentationStateCompositeIOD::create(*source));
    ICCProfileModule* profile = iod->getColorPresentationInformationEntity()->getICCProfileModule();
    // A fatal check, so that index 3, the last of four bytes, is not read from a shorter profile.
    ASSERT_EQ(4u, profile->getICCProfileElementLength());
    EXPECT_EQ(4, profile->getICCProfileElement(3));

    unsigned char odd[] = {'I', 'C', 'C', 0, 5};  // the caller's, as the module leaves it
    // The length is passed because the bytes hold a zero and cannot be measured as a string;
    // sizeof gives 5 here.
    profile->setICCProfileElement(odd, sizeof odd);
    DICOMDataObject target(source->GetEndian());
    iod->save(target);
    const fs::path written = dir / "odd-profile.dcm";
    Save(target, written, DICOMFileExplicitBigEndian);
    const std::vector<std::string> dump = Dump(written, {"0028,2000"});
    EXPECT_EQ(std::vector<std::string>{"0 0028,2000 OB 49\\43\\43\\00\\05\\00"}, dump);
    // The loaded data set is a temporary that dies at the end of this statement, so the length
    // checked next has to come from what the IOD holds itself.
    std::unique_ptr<ColorSoftcopyPresentationStateCompositeIOD> again(
        ColorSoftcopyPresentationStateCompositeIOD::create(*Load(written)));
    // The file does not record that the profile had five bytes, so the pad byte counts as part of
    // it after reading.
    EXPECT_EQ(6u, again->getColorPresentationInformationEntity()->getICCProfileModule()->getICCProfileElementLength());
}

// ---- A state built as the viewer builds it ---------------------------------------------------------------

ReferencedImageSequenceItem* ImageReference(const RWCString& sopClass, const RWCString& sopInstance) {
    // Each call makes a new item. The four sequences below that refer to the image get one each,
    // so no item is shared between two owners.
    auto* item = new ReferencedImageSequenceItem;
    item->setReferencedSOPClassUIDElement(sopClass);
    item->setReferencedSOPInstanceUIDElement(sopInstance);
    return item;
}

// The presentation entity of a grayscale state over the image, each module made and filled as the viewer
// does and handed over.
PresentationInformationEntity* ViewerPresentation(const DICOMDataObject& image) {
    // The references must name the very image that the state applies to, so its UIDs are read from
    // the data set and not written out here.
    RWCString sopClass, sopInstance, series;
    image.GetString(0x0008, 0x0016, sopClass);
    image.GetString(0x0008, 0x0018, sopInstance);
    image.GetString(0x0020, 0x000E, series);
    // Everything is built from the inside out: an item is filled, added to its sequence, and the
    // module is handed to the entity last. No pointer is used again after it was handed over, and
    // nothing is deleted here; keep both rules when adding a module.
    auto* entity = new PresentationInformationEntity;

    auto* identification = new PresentationStateIdentificationModule;
    identification->setContentLabelElement("VIEWER");
    identification->setContentDescriptionElement("Saved by the viewer");
    identification->setPresentationCreationDateElement("20240301");
    identification->setPresentationCreationTimeElement("101500");
    identification->setContentCreatorsNameElement("DOE^JANE");
    identification->setInstanceNumberElement(1);
    entity->setPresentationStateIdentificationModule(identification);

    auto* relationship = new PresentationStateRelationshipModule;
    // The references have two levels: the item names the series and holds the list of its images.
    // The series UID is therefore the image's, not that of the series the state itself will belong
    // to.
    auto* seriesItem = new ReferencedSeriesSequenceItem;
    seriesItem->setSeriesInstanceUIDElement(series);
    seriesItem->getReferencedImageSequenceElement().addItem(ImageReference(sopClass, sopInstance));
    relationship->getReferencedSeriesSequenceElement().addItem(seriesItem);
    entity->setPresentationStateRelationshipModule(relationship);

    auto* common = new SOPCommonModule;
    // Presence is a flag of its own in this module, raised by a separate call next to the value.
    // The same is done below for the sharpen type and the layout info.
    common->setSOPClassUIDElementPresent(1);
    // The UID of grayscale softcopy presentation state storage, which has to agree with the IOD
    // that the entity is put into. The image's own class, in sopClass, goes only into the
    // references.
    common->setSOPClassUIDElement("1.2.840.10008.5.1.4.1.1.11.1");
    common->setSOPInstanceUIDElementPresent(1);
    common->setSOPInstanceUIDElement("1.2.826.0.1.3680043.2.1125.37.90.1");
    entity->setSOPCommonModule(common);

    auto* area = new DisplayedAreaModule;
    auto* selection = new DisplayedAreaSelectionSequenceItem;
    selection->getReferencedImageSequenceElement().addItem(ImageReference(sopClass, sopInstance));
    // Corners are column and row, counted from 1 and inclusive: 1 to 128 is 128 columns, and
    // likewise 128 rows. The second argument is the number of values and must agree with the list.
    // These arrays are not freed here, unlike the stack bytes given to the ICC profile, which stay
    // the caller's.
    selection->setDisplayedAreaTLHCElement(containers::NewArray<int>({1, 1}), 2);
    selection->setDisplayedAreaBRHCElement(containers::NewArray<int>({128, 128}), 2);
    selection->setPresentationSizeModeElement("SCALE TO FIT");
    selection->setPresentationPixelAspectRatioElement(containers::NewArray<int>({1, 1}), 2);
    area->getDisplayedAreaSelectionSequenceElement().addItem(selection);
    entity->setDisplayedAreaModule(area);

    auto* spatial = new SpatialTransformationModule;
    spatial->setImageHorizontalFlipElement("N");
    spatial->setImageRotationElement(0);
    entity->setSpatialTransformationModule(spatial);

    auto* annotations = new GraphicAnnotationModule;
    auto* annotation = new GraphicAnnotationSequenceItem;
    annotation->getReferencedImageSequenceElement().addItem(ImageReference(sopClass, sopInstance));
    // Annotation and layer are joined only by this name. The layer module below has to define a
    // layer with the same text, or the annotation would refer to a layer that does not exist.
    annotation->setGraphicLayerElement("ANNOTATIONS");
    auto* text = new TextObjectSequenceItem;
    text->setAnchorPointAnnotationUnitsElement("PIXEL");
    text->setUnformattedTextValueElement("Lesion 1");
    text->setAnchorPointElement(containers::NewArray<float>({30, 40}), 2);
    text->setAnchorPointVisibilityElement("Y");
    annotation->getTextObjectSequenceElement().addItem(text);
    auto* line = new GraphicObjectSequenceItem;
    line->setGraphicAnnotationUnitsElement("PIXEL");
    line->setGraphicDimensionsElement(2);
    line->setNumberOfGraphicPointsElement(2);
    // Four values are two points of two dimensions, (10, 10) and (60.5, 70), so the count has to
    // equal the product of the two numbers set above. The half pixel shows whether fractions
    // survive, and 60.5 is exact in a float.
    line->setGraphicDataElement(containers::NewArray<float>({10, 10, 60.5f, 70}), 4);
    line->setGraphicTypeElement("POLYLINE");
    line->setGraphicFilledElement("N");
    annotation->getGraphicObjectSequenceElement().addItem(line);
    annotations->getGraphicAnnotationSequenceElement().addItem(annotation);
    entity->setGraphicAnnotationModule(annotations);

    auto* layers = new GraphicLayerModule;
    auto* layer = new GraphicLayerSequenceItem;
    layer->setGraphicLayerElement("ANNOTATIONS");
    layer->setGraphicLayerOrderElement(1);
    // 0xFFFF is the top of the 16-bit grayscale range, which is white.
    layer->setGraphicLayerRecommendedDisplayGrayscaleValueElement(0xFFFF);
    layers->getGraphicLayerSequenceElement().addItem(layer);
    entity->setGraphicLayerModule(layers);

    auto* modality = new ModalityLUTModule;
    // A stored value times the slope plus the intercept gives the output: 1064 * 1 - 1024 = 40,
    // the center of the window set below.
    modality->setRescaleInterceptElement(-1024);
    modality->setRescaleSlopeElement(1);
    modality->setRescaleTypeElement("HU");
    entity->setModalityLUTModule(modality);

    auto* voi = new SoftcopyVOILUTModule;
    auto* window = new SoftcopyVOILUTSequenceItem;
    window->getReferencedImageSequenceElement().addItem(ImageReference(sopClass, sopInstance));
    // The window works on rescaled values: center 40 and width 400 reach from about -160 to 240.
    // Centers and widths pair up by position, so both arrays need the same count, here one.
    window->setWindowCenterElement(containers::NewArray<double>({40}), 1);
    window->setWindowWidthElement(containers::NewArray<double>({400}), 1);
    voi->getSoftcopyVOILUTSequenceElement().addItem(window);
    entity->setSoftcopyVOILUTModule(voi);

    auto* presentation = new SoftcopyPresentationLUTModule;
    presentation->setPresentationLUTShapeElement("IDENTITY");
    entity->setSoftcopyPresentationLUTModule(presentation);

    auto* sharpen = new SharpenModule;
    sharpen->setQUORINSharpenKernelRowsElement(3);
    sharpen->setQUORINSharpenKernelColsElement(3);
    // Nine values for 3 rows of 3 columns. The weights add up to 5 - 4 = 1, so a kernel like this
    // leaves an even area as bright as it was.
    sharpen->setQUORINSharpenKernelDataElement(containers::NewArray<float>({0, -1, 0, -1, 5, -1, 0, -1, 0}), 9);
    sharpen->setQUORINSharpenTypeElementPresent(1);
    sharpen->setQUORINSharpenTypeElement("SHARP");
    entity->setSharpenModule(sharpen);

    // The values are plain text to this test, quotes and angle brackets included. They are
    // compared through toString after the round trip.
    auto* state = new QUORINViewerStateModule;
    state->setQUORINViewerLayoutInfoElementPresent(1);
    state->setQUORINViewerLayoutInfoElement("<layout rows=\"2\" columns=\"2\"/>");
    state->setQUORINSpineLabelSetElement("<spine/>");
    state->setQUORINStudyPresentationStepInfoElement("STEP 1");
    entity->setQUORINViewerStateModule(state);
    return entity;
}

TEST_F(PresentationStateInterop, AStateBuiltAsTheViewerBuildsItIsValidAndLoadsBackAlike) {
    const fs::path dir = Dir();
    const fs::path imageFile = fs::path(kPydicom) / "CT_small.dcm";
    std::unique_ptr<DICOMDataObject> image = Load(imageFile);

    GrayscaleSoftcopyPresentationStateCompositeIOD iod;
    // Patient and study are taken from the image, so that the state is filed in the image's study.
    iod.setPatientInformationEntity(PatientInformationEntity::create(*image));
    iod.setStudyInformationEntity(StudyInformationEntity::create(*image));
    auto* series = new SeriesInformationEntity;
    auto* general = new GeneralSeriesModule;
    // Both series modules carry the modality, (0008,0060), and are given different values on
    // purpose: the value found after the save tells which module was saved last.
    general->setModalityElement("CT");
    // The state gets a series of its own, apart from the image's, whose UID appears only in the
    // references.
    general->setSeriesInstanceUIDElement("1.2.826.0.1.3680043.2.1125.37.90.2");
    general->setSeriesNumberElement(90);
    series->setGeneralSeriesModule(general);
    auto* presentationSeries = new PresentationSeriesModule;
    presentationSeries->setModalityElement("PR");
    series->setPresentationSeriesModule(presentationSeries);
    iod.setSeriesInformationEntity(series);
    auto* equipment = new EquipmentInformationEntity;
    auto* general2 = new GeneralEquipmentModule;
    general2->setManufacturerElement("QUORIN");
    general2->setManufacturerModelNameElement("Viewer");
    equipment->setGeneralEquipmentModule(general2);
    iod.setEquipmentInformationEntity(equipment);
    iod.setPresentationInformationEntity(ViewerPresentation(*image));
    // No file information was set, and the loop below relies on that: group 0002 belongs to the
    // file's header, so none of it may turn up in the saved data set.
    EXPECT_EQ(0, iod.isFileInformationEntityPresent());

    DICOMDataObject saved;
    iod.save(saved);
    for (const VR* element : containers::Elements(saved))
        EXPECT_NE(0x0002, element->GetGroup()) << containers::TagText(element->GetGroup(), element->GetElement());
    EXPECT_EQ("PR", ValueText(saved, 0x0008, 0x0060)) << "the presentation series' modality is saved last";

    // dciodvfy's findings are those of the image and of dcmpsmk's state of it (inherited from the image).
    const fs::path reference = dir / "dcmpsmk.dcm";
    Command("dcmpsmk " + imageFile.string() + " " + reference.string());
    const fs::path written = dir / "viewer.dcm";
    // This also writes the saved data set to the file that fromFile is loaded from.
    ExpectValidPresentationState(saved, written, {imageFile, reference});

    // One copy is built straight from memory and one from the file. A difference between them can
    // only come from writing and reading, not from the save.
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> fromMemory(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(saved));
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> fromFile(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(*Load(written)));
    EXPECT_EQ(Str(fromMemory->toString(0)), Str(fromFile->toString(0)));
    // Compared with the modules as they were built. A value lost in the save would be missing from
    // both copies above, which would still equal each other.
    EXPECT_EQ(Str(iod.getPresentationInformationEntity()->getSharpenModule()->toString(0)),
              Str(fromFile->getPresentationInformationEntity()->getSharpenModule()->toString(0)));
    EXPECT_EQ(Str(iod.getPresentationInformationEntity()->getQUORINViewerStateModule()->toString(0)),
              Str(fromFile->getPresentationInformationEntity()->getQUORINViewerStateModule()->toString(0)));
}

}  // namespace
