// Displayed areas, graphic annotations and lookup tables against dcmtk: presentation states that dcmpsmk
// makes from python3-pydicom's images, lookup tables that dcmmklut makes (with dcmconv's big-endian and
// implicit-VR copies), and a dump2dcm-built annotation module. Each goes through the containers into an
// empty data set and out to a file whose dcmdump must equal the source's.
#include "modulon/interop/InteropSupport.h"

#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/ModalityLUTModule.h"
#include "modulon/presentation/ModalityLUTSequence.h"
#include "modulon/presentation/SoftcopyPresentationLUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTSequence.h"
#include "modulon/presentation/VOILUTSequence.h"

#include <memory>
#include <string>
#include <vector>

using namespace interop;
using containers::Str;

namespace {

class PresentationInterop : public InteropTest {};

// The elements of the four modules, as dcmdump shows them.
const std::vector<std::string> kModuleTags = {"0028,1052", "0028,1053", "0028,1054", "0028,3000",
                                              "0028,3110", "0070,005a", "2050,0010", "2050,0020"};

// Copies a counted element array into a vector, so that one comparison covers both the length and
// the values. A null pointer gives an empty vector whatever the count says, so an element the
// container lacks shows up as a mismatch and is not read through.
template <class T> std::vector<T> Values(const T* values, unsigned count) {
    return values ? std::vector<T>(values, values + count) : std::vector<T>();
}

// The CT state is checked for its displayed area and rescale values, the MR state for its window;
// the round trip through the four modules follows for both. An ASSERT that fails ends the whole
// test, so the MR case does not run after it.
TEST_F(PresentationInterop, StatesOfDcmpsmkKeepTheirAreasAndLookupTables) {
    const fs::path dir = Dir();
    struct Case {
        const char* image;
        const char* options;
    };
    for (const Case& c : {Case{"CT_small.dcm", ""}, Case{"MR_small.dcm", "+Vw "}}) {
        SCOPED_TRACE(c.image);
        const fs::path image = fs::path(kPydicom) / c.image;
        const fs::path made = dir / (std::string("gsps-") + c.image);
        Command(std::string("dcmpsmk ") + c.options + image.string() + " " + made.string());
        std::unique_ptr<DICOMDataObject> source = Load(made);
        RWCString uid;
        ASSERT_EQ(1, Load(image)->GetString(0x0008, 0x0018, uid));

        std::unique_ptr<DisplayedAreaModule> area(DisplayedAreaModule::create(*source));
        std::unique_ptr<ModalityLUTModule> modality(ModalityLUTModule::create(*source));
        std::unique_ptr<SoftcopyVOILUTModule> voi(SoftcopyVOILUTModule::create(*source));
        std::unique_ptr<SoftcopyPresentationLUTModule> presentation(SoftcopyPresentationLUTModule::create(*source));
        EXPECT_EQ("IDENTITY", Str(presentation->getPresentationLUTShapeElement()));

        // The displayed area item applies to the image it names.
        RWTPtrOrderedVector<DisplayedAreaSelectionSequenceItem> items;
        area->getDisplayedAreaSelectionSequenceElement().getItems(items, uid, 0);
        ASSERT_EQ(1u, items.entries());
        // Pointers are compared here: getItems hands out the sequence's own item, not a copy. The
        // items therefore live no longer than the module, and nothing here deletes them.
        EXPECT_EQ(area->getDisplayedAreaSelectionSequenceElement().at(0), items[0]);

        if (std::string(c.image) == "CT_small.dcm") {
            const DisplayedAreaSelectionSequenceItem& item = *items[0];
            EXPECT_EQ((std::vector<int>{1, 1}),
                      Values(item.getDisplayedAreaTLHCElement(), item.getDisplayedAreaTLHCElementLength()));
            EXPECT_EQ((std::vector<int>{128, 128}),
                      Values(item.getDisplayedAreaBRHCElement(), item.getDisplayedAreaBRHCElementLength()));
            EXPECT_EQ("SCALE TO FIT", Str(item.getPresentationSizeModeElement()));
            EXPECT_EQ((std::vector<double>{0.661468, 0.661468}),
                      Values(item.getPresentationPixelSpacingElement(), item.getPresentationPixelSpacingElementLength()));
            EXPECT_EQ(-1024, modality->getRescaleInterceptElement());
            EXPECT_EQ(1, modality->getRescaleSlopeElement());
        } else {
            RWTPtrOrderedVector<SoftcopyVOILUTSequenceItem> windows;
            voi->getSoftcopyVOILUTSequenceElement().getItems(windows, uid, 1);
            ASSERT_EQ(1u, windows.entries());
            EXPECT_EQ((std::vector<double>{600}),
                      Values(windows[0]->getWindowCenterElement(), windows[0]->getWindowCenterElementLength()));
            EXPECT_EQ((std::vector<double>{1600}),
                      Values(windows[0]->getWindowWidthElement(), windows[0]->getWindowWidthElementLength()));
        }

        // Saved into an empty data set: every element of the four modules as the source holds it.
        DICOMDataObject target(source->GetEndian());
        CopyElement(*source, target, 0x0008, 0x0016);
        CopyElement(*source, target, 0x0008, 0x0018);
        area->save(target);
        modality->save(target);
        voi->save(target);
        presentation->save(target);
        const fs::path ours = dir / (std::string("ours-") + c.image);
        Save(target, ours, DICOMFileExplicitLittleEndian);
        const std::vector<std::string> expected = Dump(made, kModuleTags);
        // Two empty dumps would be equal too, so this makes sure that the state really holds
        // elements of the four modules before the comparison counts.
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(expected, Dump(ours, kModuleTags));
    }
}

// One run of dcmmklut and the element it yields. The tag does double duty: ThroughTable picks the
// container by it, and TagOf turns it into the filter for the dumps.
struct Table {
    const char* name;
    const char* options;  // of dcmmklut
    unsigned short group, element;
    const char* data;  // the value representation dcmmklut gives the data
};

// The vector is built on the first call and then stays in place; the test relies on that when it
// takes a row's index from its address. The options steer the test as well: the text "-e 65536"
// picks the rows for its second part, so another spelling would leave a row out unnoticed.
const std::vector<Table>& Tables() {
    static const std::vector<Table> tables = {
        {"VOI 256 entries of 8 bits", "+Tv -e 256 -b 8", 0x0028, 0x3010, "OW"},
        {"VOI 4096 of 12 bits, signed descriptor", "+Tv -e 4096 -b 12 -f -2048", 0x0028, 0x3010, "OW"},
        {"VOI 512 of 10 bits, SS data", "+Tv -e 512 -b 10 +Ds", 0x0028, 0x3010, "SS"},
        {"VOI 65536 of 16 bits", "+Tv -e 65536 -b 16", 0x0028, 0x3010, "OW"},
        {"modality 4096 of 16 bits, US data", "+Tm -e 4096 -b 16 +Du", 0x0028, 0x3000, "US"},
        {"modality 65536 of 16 bits", "+Tm -e 65536 -b 16", 0x0028, 0x3000, "OW"},
        {"modality 256 of 8 bits", "+Tm -e 256 -b 8", 0x0028, 0x3000, "OW"},
        {"presentation 256 of 8 bits", "+Tp -e 256 -b 8", 0x2050, 0x0010, "OW"},
        {"presentation 4096 of 12 bits, US data", "+Tp -e 4096 -b 12 +Du", 0x2050, 0x0010, "US"},
        {"presentation 65536 of 16 bits", "+Tp -e 65536 -b 16", 0x2050, 0x0010, "OW"},
    };
    return tables;
}

// The lookup-table sequence of the table read and written by its container.
void ThroughTable(const Table& table, const DICOMDataObject& source, DICOMDataObject& target) {
    // The VOI table goes through its sequence container alone, the other two kinds through the
    // module that holds them. The last branch takes whatever is left, so a row with a new tag
    // would be read as a presentation table unless it gets a branch of its own.
    if (table.group == 0x0028 && table.element == 0x3010)
        ThroughSequence<VOILUTSequence>(source, target, 0x0028, 0x3010);
    else if (table.element == 0x3000)
        ThroughModule<ModalityLUTModule>(source, target);
    else
        ThroughModule<SoftcopyPresentationLUTModule>(source, target);
}

// A SOP class and instance for the file's meta information (dcmmklut's tables come without).
void Identify(DICOMDataObject& target) {
    const MVRFactory<VR> factory(target);
    target.ReplaceVR(factory.GetVR(0x0008, 0x0016, RWCString("1.2.840.10008.5.1.4.1.1.11.1"), '\0'));
    target.ReplaceVR(factory.GetVR(0x0008, 0x0018, RWCString("1.2.826.0.1.3680043.2.1125.34.9"), '\0'));
}

// Gives the tag in the form the dump filter takes, lower-case hexadecimal with leading zeros:
// 0x0028 and 0x3010 become 0028,3010. Two unsigned shorts make at most nine characters and the
// terminator, which fits the 16.
std::string TagOf(const Table& table) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x,%04x", table.group, table.element);
    return text;
}

TEST_F(PresentationInterop, TablesOfDcmmklutKeepTheirRepresentationsAndValuesInEveryEncoding) {
    const fs::path dir = Dir();
    for (const Table& table : Tables()) {
        SCOPED_TRACE(table.name);
        // The distance of the row from the start of the vector is its index: the fourth row gives
        // 3 and thus 3-little.dcm, 3-big.dcm and 3-implicit.dcm. The loop has to take rows by
        // reference; the address of a copy would give a meaningless number.
        const std::string stem = std::to_string(&table - Tables().data());
        const fs::path little = dir / (stem + "-little.dcm");
        Command(std::string("dcmmklut ") + table.options + " " + little.string());
        const fs::path big = dir / (stem + "-big.dcm");
        Command("dcmconv +tb " + little.string() + " " + big.string());
        const fs::path implicit = dir / (stem + "-implicit.dcm");
        Command("dcmconv +ti " + little.string() + " " + implicit.string());
        const std::vector<std::string> tags = {TagOf(table)};
        const std::vector<std::string> original = Dump(little, tags);
        ASSERT_EQ(5u + (table.element == 0x3000), original.size());
        // The data element is the last line of the dump. Its representation is looked for with a
        // space on each side, so that it matches as a word of its own; this proves that dcmmklut
        // used the one the row is meant to test.
        EXPECT_NE(std::string::npos, original.back().find(std::string(" ") + table.data + " "));

        for (const Encoding& encoding : std::vector<Encoding>{{little, DICOMFileExplicitLittleEndian},
                                                              {big, DICOMFileExplicitBigEndian},
                                                              {implicit, DICOMFileImplicitLittleEndian}}) {
            SCOPED_TRACE(encoding.file.filename().string());
            std::unique_ptr<DICOMDataObject> source = Load(encoding.file);
            DICOMDataObject target(source->GetEndian());
            Identify(target);
            ThroughTable(table, *source, target);
            const fs::path ours = dir / ("ours-" + encoding.file.filename().string());
            Save(target, ours, encoding.type);
            const std::vector<std::string> dumped = Dump(ours, tags);
            EXPECT_EQ(Dump(encoding.file, tags), dumped);
            // Implicit VR stores no representations, so dcmdump takes them from its dictionary and
            // an OW table need not look like the original. The explicit encodings keep them, and
            // there the dump must equal that of dcmmklut's own file too, in big endian as well.
            if (encoding.type != DICOMFileImplicitLittleEndian) {
                EXPECT_EQ(original, dumped);
            }
        }

        // Read from implicit VR, where the dictionary types the data US, and written in explicit VR: a
        // table of 65536 entries is too long for an explicit US element and goes out as OW; dcmdump reads
        // the same values as from dcmmklut's own file.
        if (std::string(table.options).find("-e 65536") == std::string::npos)
            continue;
        // With two bytes an entry, 65536 entries take 131072 bytes, while the length field of an
        // explicit US element has 16 bits and ends at 65535. A table of 4096 entries takes 8192
        // bytes and needs no such change.
        std::unique_ptr<DICOMDataObject> source = Load(implicit);
        for (const Encoding& encoding : std::vector<Encoding>{{dir / (stem + "-explicit-little.dcm"),
                                                               DICOMFileExplicitLittleEndian},
                                                              {dir / (stem + "-explicit-big.dcm"),
                                                               DICOMFileExplicitBigEndian}}) {
            // The target takes the byte order of the file to be written, not that of the source as
            // above. The implicit source is little endian, so for the big-endian file the words
            // have to change order on the way.
            DICOMDataObject target(encoding.type == DICOMFileExplicitBigEndian ? TCEndian::BigEndian
                                                                               : TCEndian::LittleEndian);
            Identify(target);
            ThroughTable(table, *source, target);
            Save(target, encoding.file, encoding.type);
            EXPECT_EQ(original, Dump(encoding.file, tags)) << encoding.file;
        }
    }
}

TEST_F(PresentationInterop, AnnotationsRoundTripAndApplyToTheirFrames) {
    const fs::path dir = Dir();
    // The lambda has to fill the target itself, and it saves before it checks the items: a failed
    // ASSERT leaves the lambda early, but the target is filled by then.
    ExpectEveryEncodingAlike(dir, "annotations.dump", 25u, [](const DICOMDataObject& source, DICOMDataObject& target) {
        std::unique_ptr<GraphicAnnotationModule> module(GraphicAnnotationModule::create(source));
        module->save(target);

        // Frames 1 and 3 of the image have their own annotation; its other frames and the whole image
        // have the annotation of every image.
        const GraphicAnnotationSequence& annotations = module->getGraphicAnnotationSequenceElement();
        ASSERT_EQ(2u, annotations.length());
        const RWCString uid("1.2.826.0.1.3680043.2.1125.34.2");
        struct Query {
            int frame;  // -1: the image as a whole
            const GraphicAnnotationSequenceItem* expected;
        };
        // The expected values are pointers into the sequence, so it matters which item is found
        // and not just what it contains. Frames 1 and 3 must yield at(0) alone, without the
        // general annotation beside it, while frame 2 must fall to at(1).
        for (const Query& q : {Query{1, annotations.at(0)}, Query{3, annotations.at(0)}, Query{2, annotations.at(1)},
                               Query{-1, annotations.at(1)}}) {
            RWTPtrOrderedVector<GraphicAnnotationSequenceItem> found;
            if (q.frame == -1)
                annotations.getItems(found, uid);
            else
                annotations.getItems(found, uid, q.frame);
            ASSERT_EQ(1u, found.entries()) << q.frame;
            EXPECT_EQ(q.expected, found[0]) << q.frame;
        }
        RWTPtrOrderedVector<GraphicAnnotationSequenceItem> general;
        annotations.getItems(general, GraphicAnnotationSequence::itsEmptyString);
        ASSERT_EQ(1u, general.entries());
        EXPECT_EQ(annotations.at(1), general[0]);
        const GraphicObjectSequenceItem& graphic = *general[0]->getGraphicObjectSequenceElement().at(0);
        EXPECT_EQ(5, graphic.getNumberOfGraphicPointsElement());
        EXPECT_EQ(6u, graphic.getGraphicDataElementLength());
        // One eighth has an exact float value, so equality needs no tolerance.
        EXPECT_EQ(0.125f, graphic.getGraphicDataElement(0));
    });
}

}  // namespace
