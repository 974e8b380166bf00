// The content, protocol, equipment and original-attributes containers against independent DICOM tools:
// the content items of pydicom's structured report, and a dump2dcm fixture in three encodings, read into
// the containers and saved again must equal their source element by element and in dcmtk's dcmdump; the
// decimal strings written pass dicom3tools' dciodvfy, which rejects a DS value of more than 16 characters.
#include <gtest/gtest.h>

#include "modulon/codes/ContentItemModifierSequenceItem.h"
#include "modulon/codes/ContributingEquipmentSequence.h"
#include "modulon/codes/OriginalAttributesSequence.h"
#include "modulon/codes/PerformedProtocolCodeSequence.h"
#include "modulon/codes/ScheduledProtocolCodeSequence.h"
#include "modulon/interop/InteropSupport.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;
using namespace interop;

namespace {

using ContentInterop = InteropTest;

const unsigned short kContentTags[] = {0xA040, 0xA043, 0xA120, 0xA121, 0xA122, 0xA123,
                                       0xA124, 0xA160, 0xA168, 0xA30A, 0x08EA};
const unsigned short kCodedEntryTags[] = {0x0100, 0x0102, 0x0103, 0x0104, 0x010F,
                                          0x0105, 0x0106, 0x010B, 0x0107, 0x010D};

// What a content item keeps of an item data set: its eleven attributes (group 0040), the coded entries
// of its code sequences restricted to their ten attributes (group 0008).
std::unique_ptr<DICOMDataObject> Covered(const DICOMDataObject& item) {
    auto out = std::make_unique<DICOMDataObject>(item.GetEndian());
    const MVRFactory<VR> factory(*out);
    for (unsigned short tag : kContentTags) {
        const VR* found = item.GetVR(0x0040, tag);
        if (!found)
            continue;
        const SequenceVR* codes = found->GetAsSequenceVR();
        if (!codes) {
            out->ReplaceVR(new VR(*found));
            continue;
        }
        SequenceVR* kept = factory.GetSequenceVR(0x0040, tag);
        for (const DICOMDataObject* code : *codes->GetSequenceArray()) {
            auto* entry = new DICOMDataObject(item.GetEndian());
            for (unsigned short element : kCodedEntryTags)
                CopyElement(*code, *entry, 0x0008, element);
            kept->AddSequenceItem(entry);
        }
        out->ReplaceVR(kept);
    }
    return out;
}

TEST_F(ContentInterop, PydicomStructuredReportContentItems) {
    std::unique_ptr<DICOMDataObject> source = Load(fs::path(kPydicom) / "test-SR.dcm");
    std::vector<const DICOMDataObject*> items;
    CollectItems(*source, 0x0040, 0xA730, items);  // content items
    CollectItems(*source, 0x0040, 0xA300, items);  // measured values: numbers with their units
    ASSERT_GT(items.size(), 10u);
    std::set<unsigned short> seen;
    for (const DICOMDataObject* item : items) {
        std::unique_ptr<ContentItemModifierSequenceItem> read(ContentItemModifierSequenceItem::create(*item));
        DICOMDataObject target;
        read->save(target);
        std::unique_ptr<DICOMDataObject> covered = Covered(*item);
        EXPECT_EQ("", Difference(*covered, target, true));
        for (const VR* element : containers::Elements(*covered))
            seen.insert(element->GetElement());
    }
    // Numbers with their units, dates, times, date-times, UIDs, texts and concept codes were all read.
    for (unsigned short tag : {0xA040, 0xA043, 0xA120, 0xA121, 0xA122, 0xA124, 0xA160, 0xA168, 0xA30A, 0x08EA})
        EXPECT_EQ(1u, seen.count(static_cast<unsigned short>(tag))) << std::hex << tag;
}

void ThroughEveryContainer(const DICOMDataObject& source, DICOMDataObject& target) {
    ThroughSequence<ContributingEquipmentSequence>(source, target, 0x0018, 0xA001);
    ThroughSequence<ScheduledProtocolCodeSequence>(source, target, 0x0040, 0x0008);
    ThroughSequence<PerformedProtocolCodeSequence>(source, target, 0x0040, 0x0260);
    ThroughSequence<OriginalAttributesSequence>(source, target, 0x0400, 0x0561);
}

TEST_F(ContentInterop, FixtureInEveryEncoding) {
    ExpectEveryEncodingAlike(Dir(), "content.dump", 100, ThroughEveryContainer);
}

// dciodvfy's complaints about values that do not fit their value representation.
std::vector<std::string> InvalidValues(const fs::path& file) {
    containers::CommandResult result = containers::RunCommand("dciodvfy " + file.string() + " 2>&1");
    std::vector<std::string> out;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Value invalid for this VR") != std::string::npos)
            out.push_back(line);
    return out;
}

TEST_F(ContentInterop, DecimalStringsPassDciodvfy) {
    const fs::path dir = Dir();
    // The checker does reject a 17-character decimal string.
    const fs::path dump = dir / "seventeen.dump";
    {
        std::ofstream text(dump);
        text << "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3.4]\n"
                "(0018,1050) DS [0.333333333333333]\n";
    }
    const fs::path seventeen = dir / "seventeen.dcm";
    Command("dump2dcm " + dump.string() + " " + seventeen.string());
    ASSERT_EQ(1u, InvalidValues(seventeen).size());

    const double awkward[] = {1.0 / 3, 1e-300, -1.2345678901234567e300, 0.1 + 0.2, 123456789012345678.0, -0.0,
                              2.0 / 3, -1e20, 0.000123456789012345678};
    const unsigned count = sizeof awkward / sizeof awkward[0];
    PerformedProtocolCodeSequence protocols;
    auto* protocol = new PerformedProtocolCodeSequenceItem;
    protocol->setCodeValueElement("P1");
    auto* context = new ProtocolContextSequenceItem;
    context->setNumericValueElement(ContainerUtils::copyArray(awkward, count), count);
    protocol->getProtocolContextSequenceElement().addItem(context);
    protocols.addItem(protocol);
    ContributingEquipmentSequence equipment;
    auto* device = new ContributingEquipmentSequenceItem;
    device->setSpatialResolutionElement(1.0 / 3);
    equipment.addItem(device);

    DICOMDataObject dataSet;
    const MVRFactory<VR> factory(dataSet);
    dataSet.ReplaceVR(factory.GetVR(0x0008, 0x0016, RWCString("1.2.840.10008.5.1.4.1.1.7"), ' '));
    dataSet.ReplaceVR(factory.GetVR(0x0008, 0x0018, RWCString("1.2.826.0.1.3680043.2.1125.30.9"), ' '));
    protocols.writeTo(dataSet, factory, 0x0040, 0x0260);
    equipment.writeTo(dataSet, factory, 0x0018, 0xA001);
    const fs::path ours = dir / "ours.dcm";
    Save(dataSet, ours, DICOMFileExplicitLittleEndian);
    EXPECT_EQ(std::vector<std::string>{}, InvalidValues(ours));
    const std::string dumped = Command("dcmdump +L -q " + ours.string());
    EXPECT_NE(std::string::npos, dumped.find("(0018,1050) DS [0.33333333333333]"));
}

}  // namespace
