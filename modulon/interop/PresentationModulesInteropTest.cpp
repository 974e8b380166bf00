// The presentation-state modules against independent DICOM tools: a dump2dcm-built state with overlay planes
// in groups 6000 and 6002, in three encodings, read and written through the overlay modules and compared in
// dcmtk's dcmdump; the Referenced Series Sequence of a presentation state made by dcmtk's dcmpsmk; and the
// modules filled as the viewer fills them, saved over that state and judged by dcmpschk and dciodvfy.
#include <gtest/gtest.h>

#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/interop/InteropSupport.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/presentation/DisplayShutterModule.h"
#include "modulon/presentation/GraphicLayerModule.h"
#include "modulon/presentation/GraphicLayerSequence.h"
#include "modulon/presentation/OverlayActivationModule.h"
#include "modulon/presentation/OverlayPlaneModule.h"
#include "modulon/presentation/PresentationStateIdentificationModule.h"
#include "modulon/presentation/PresentationStateRelationshipModule.h"
#include "modulon/presentation/PresentationStateShutterModule.h"
#include "modulon/presentation/SpatialTransformationModule.h"

#include <memory>
#include <string>
#include <vector>

using containers::Difference;
using namespace interop;

namespace {

using PresentationModulesInterop = InteropTest;

// The dcmdump lines of the top-level elements of one group, and of what they hold.
std::vector<std::string> GroupLines(const std::vector<std::string>& dump, const std::string& group) {
    // A line that starts with "0 " is a top-level element, and the four characters after that are
    // its group: for "0 6000,1500 LO [CHANGED]" they are 6000. Deeper lines leave the flag alone
    // and so go with the top-level element above them; lines before the first top-level element
    // are dropped.
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : dump) {
        if (line.rfind("0 ", 0) == 0)
            inside = line.compare(2, 4, group) == 0;
        if (inside)
            out.push_back(line);
    }
    return out;
}

TEST_F(PresentationModulesInterop, EveryOverlayGroupIsReadAndWrittenInEveryEncoding) {
    const fs::path dir = Dir();
    const std::vector<Encoding> encodings = FixtureEncodings(dir, "overlays.dump");
    const std::vector<std::string> original = Dump(encodings[0].file);
    // The counts keep the comparisons below from passing on empty lists and show that the fixture
    // really has both overlay groups.
    ASSERT_EQ(14u, GroupLines(original, "6000").size());
    ASSERT_EQ(10u, GroupLines(original, "6002").size());
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(encoding.file.filename().string());
        std::unique_ptr<DICOMDataObject> source = Load(encoding.file);
        std::unique_ptr<OverlayPlaneModule> plane(OverlayPlaneModule::create(*source));
        std::unique_ptr<OverlayActivationModule> activation(OverlayActivationModule::create(*source));
        EXPECT_EQ(8u, plane->getOverlayDataElementLength());
        // The word has 07 as its low byte and 08 as its high byte; taken in the wrong byte order
        // it would come out as 0x0708.
        EXPECT_EQ(0x0807, plane->getOverlayDataElement(3)) << "the same words from every byte order";
        // The origin is signed: read as unsigned, it would be 65535.
        EXPECT_EQ(-1, plane->getOverlayOriginElement(0));

        // Into an empty data set: both groups as they were.
        DICOMDataObject alone(source->GetEndian());
        CopyElement(*source, alone, 0x0008, 0x0016);
        CopyElement(*source, alone, 0x0008, 0x0018);
        // No overlay element is copied by hand, so both groups must come from the two modules.
        // This save has to run before the label is changed below, or group 6000 would differ from
        // the source.
        plane->save(alone);
        activation->save(alone);
        const fs::path aloneFile = dir / ("alone-" + encoding.file.filename().string());
        Save(alone, aloneFile, encoding.type);
        const std::vector<std::string> aloneDump = Dump(aloneFile);
        // The source is dumped in the same encoding as the result, because in implicit VR dcmdump
        // takes the representations from its dictionary and may show others than for an explicit
        // file.
        EXPECT_EQ(GroupLines(Dump(encoding.file), "6000"), GroupLines(aloneDump, "6000"));
        EXPECT_EQ(GroupLines(Dump(encoding.file), "6002"), GroupLines(aloneDump, "6002"));

        // Saved back over the state, group 6000 changed: group 6002 stays as it was.
        plane->setOverlayLabelElement("CHANGED");
        // Loaded afresh, the target already holds both groups and the old label, so the save meets
        // elements that are there and has to replace them.
        std::unique_ptr<DICOMDataObject> target = Load(encoding.file);
        plane->save(*target);
        activation->save(*target);
        const fs::path over = dir / ("over-" + encoding.file.filename().string());
        Save(*target, over, encoding.type);
        const std::vector<std::string> overDump = Dump(over);
        EXPECT_EQ(GroupLines(Dump(encoding.file), "6002"), GroupLines(overDump, "6002"));
        // No such line would mean that the old label stayed, two that the new one was added beside
        // another.
        EXPECT_EQ(1u, std::count(overDump.begin(), overDump.end(), "0 6000,1500 LO [CHANGED]"));
    }
}

// A grayscale softcopy presentation state that dcmtk's dcmpsmk makes for pydicom's CT_small.dcm.
fs::path MakeState(const fs::path& dir) {
    const fs::path made = dir / "gsps.dcm";
    Command("dcmpsmk " + (fs::path(kPydicom) / "CT_small.dcm").string() + " " + made.string());
    return made;
}

TEST_F(PresentationModulesInterop, ReferencedSeriesOfADcmpsmkStateAnswersForItsImageAndSavesAlike) {
    const fs::path dir = Dir();
    const fs::path made = MakeState(dir);
    std::unique_ptr<DICOMDataObject> source = Load(made);
    std::unique_ptr<PresentationStateRelationshipModule> module(PresentationStateRelationshipModule::create(*source));
    ASSERT_EQ(1, module->isReferencedSeriesSequenceElementPresent());
    const ReferencedSeriesSequence& series = module->getReferencedSeriesSequenceElement();
    ASSERT_EQ(1u, series.length());

    RWCString image;
    Load(fs::path(kPydicom) / "CT_small.dcm")->GetString(0x0008, 0x0018, image);
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> items;
    series.getItems(items, image);
    ASSERT_EQ(1u, items.entries());
    EXPECT_EQ(series.at(0), items.at(0));
    // The vector still holds the item of the first search. One entry again shows that getItems
    // empties it before filling it; if it appended, there would be two.
    series.getItems(items, image, 1);
    EXPECT_EQ(1u, items.entries());

    DICOMDataObject target(source->GetEndian());
    CopyElement(*source, target, 0x0008, 0x0016);
    CopyElement(*source, target, 0x0008, 0x0018);
    module->save(target);
    const fs::path ours = dir / "ours.dcm";
    Save(target, ours, DICOMFileExplicitLittleEndian);
    const std::vector<std::string> written = Dump(ours, {"0008,1115"});
    EXPECT_GT(written.size(), 4u);
    EXPECT_EQ(Dump(made, {"0008,1115"}), written);
}

// The modules of a presentation state filled as the viewer fills them, saved into the target in the order
// in which a presentation state saves them.
void SaveViewerModules(const DICOMDataObject& image, DICOMDataObject& target) {
    RWCString sopClass, sopInstance, seriesInstance;
    image.GetString(0x0008, 0x0016, sopClass);
    image.GetString(0x0008, 0x0018, sopInstance);
    image.GetString(0x0020, 0x000E, seriesInstance);

    PresentationStateIdentificationModule identification;
    identification.setContentLabelElement("VIEWER");
    identification.setContentDescriptionElement("Saved by the viewer");
    identification.setPresentationCreationDateElement("20240301");
    identification.setPresentationCreationTimeElement("101500");
    identification.setContentCreatorsNameElement("DOE^JANE");
    identification.setInstanceNumberElement(2);

    PresentationStateRelationshipModule relationship;
    // The items are built from the inside out: the image item goes into the series item, and that
    // into the module's sequence. They are made with new, handed to addItem and not deleted here.
    auto* referenced = new ReferencedImageSequenceItem;
    referenced->setReferencedSOPClassUIDElement(sopClass);
    referenced->setReferencedSOPInstanceUIDElement(sopInstance);
    auto* series = new ReferencedSeriesSequenceItem;
    series->setSeriesInstanceUIDElement(seriesInstance);
    series->getReferencedImageSequenceElement().addItem(referenced);
    relationship.getReferencedSeriesSequenceElement().addItem(series);

    PresentationStateShutterModule shutterValue;
    // The display shutter module below has this value too. Both get the same 0, so the order of
    // their saves cannot change it.
    shutterValue.setShutterPresentationValueElement(0);
    DisplayShutterModule shutter;
    RWTValOrderedVector<RWCString> shapes;
    shapes.append("RECTANGULAR");
    shapes.append("CIRCULAR");
    shutter.setShutterShapeElement(shapes);
    // The edges and the circle are chosen so that both shapes count: with radius 60 around 64,64
    // the circle reaches from 4 to 124 and passes the edges at 8 and 120, but the rectangle's
    // corners lie about 79 from the centre and are cut off.
    shutter.setShutterLeftVerticalEdgeElement(8);
    shutter.setShutterRightVerticalEdgeElement(120);
    shutter.setShutterUpperHorizontalEdgeElement(8);
    shutter.setShutterLowerHorizontalEdgeElement(120);
    shutter.setCenterOfCircularShutterElement(containers::NewArray<int>({64, 64}), 2);
    shutter.setRadiusOfCircularShutterElement(60);
    shutter.setShutterPresentationValueElement(0);

    // A 128 x 128 plane of one bit per pixel: a frame of ones around the image.
    OverlayPlaneModule overlay;
    overlay.setOverlayRowsElement(128);
    overlay.setOverlayColumnsElement(128);
    overlay.setOverlayTypeElement("G");
    overlay.setOverlayOriginElement(containers::NewArray<short>({1, 1}), 2);
    overlay.setOverlayBitsAllocatedElement(1);
    overlay.setOverlayBitPositionElement(0);
    std::vector<unsigned short> bits(128 * 128 / 16, 0);
    for (unsigned row = 0; row < 128; ++row)
        for (unsigned column = 0; column < 128; ++column)
            if (row == 0 || row == 127 || column == 0 || column == 127) {
                // Pixels are numbered row by row, 16 to a word from the lowest bit up. Row 0,
                // column 127 is pixel 127, bit 15 of word 7; row 1, column 0 is pixel 128, bit 0
                // of word 8.
                const unsigned pixel = row * 128 + column;
                bits[pixel / 16] = static_cast<unsigned short>(bits[pixel / 16] | (1u << (pixel % 16)));
            }
    // The length is in bytes, twice the 1024 words, so 2048. The pointer leads into the local
    // vector, unlike the arrays from NewArray above, and the vector lives until the saves at the
    // end are done.
    overlay.setOverlayDataElement(bits.data(), static_cast<unsigned>(bits.size() * 2));
    overlay.setOverlayLabelElement("FRAME");
    OverlayActivationModule activation;
    // The name must be that of the graphic layer defined below, since the activation refers to a
    // layer by name.
    activation.setOverlayActivationLayerElement("OVERLAY");

    SpatialTransformationModule spatial;
    spatial.setImageHorizontalFlipElement("Y");
    spatial.setImageRotationElement(90);

    GraphicLayerModule layers;
    auto* layer = new GraphicLayerSequenceItem;
    layer->setGraphicLayerElement("OVERLAY");
    layer->setGraphicLayerOrderElement(1);
    layer->setGraphicLayerRecommendedDisplayGrayscaleValueElement(0xFFFF);
    layers.getGraphicLayerSequenceElement().addItem(layer);

    identification.save(target);
    relationship.save(target);
    shutterValue.save(target);
    shutter.save(target);
    overlay.save(target);
    activation.save(target);
    spatial.save(target);
    layers.save(target);
}

TEST_F(PresentationModulesInterop, ModulesFilledAsTheViewerFillsThemPassDcmpschkAndDciodvfy) {
    const fs::path dir = Dir();
    const fs::path made = MakeState(dir);
    // The target starts as the whole state that dcmpsmk made, so elements the viewer's modules do
    // not write stay as they were and the result can be judged as a complete state.
    std::unique_ptr<DICOMDataObject> target = Load(made);
    SaveViewerModules(*Load(fs::path(kPydicom) / "CT_small.dcm"), *target);

    const fs::path ours = dir / "ours.dcm";
    // No Save stands here: this call gets the path as well as the data set, and the dump below
    // needs the file, so the call has to come first.
    ExpectValidPresentationState(*target, ours, made);

    // What the tools read is what was set.
    const std::vector<std::string> dump = Dump(ours);
    // Whole lines are matched in the notation of the dump: text in brackets, binary numbers bare,
    // a single backslash between values, which C++ writes doubled. The leading 0 asks for a
    // top-level element, and the count of one rules out a duplicate.
    for (const char* line : {"0 0018,1600 CS [RECTANGULAR\\CIRCULAR]", "0 0018,1610 IS [64\\64]",
                             "0 0070,0042 US 90", "0 0070,0041 CS [Y]", "0 6000,1001 CS [OVERLAY]",
                             "0 6000,0050 SS 1\\1", "0 0070,0084 PN [DOE^JANE]", "0 0020,0013 IS [2]"})
        EXPECT_EQ(1u, std::count(dump.begin(), dump.end(), line)) << line;
}

}  // namespace
