// The reading half of presentation-state loading over a fuzzed Part 10 presentation state: the grayscale and
// colour presentation-state IODs created from it, their image-indexed sequences (referenced series,
// displayed areas, graphic annotations, softcopy VOI LUTs) asked for the items of every image and frame the
// state names and of images it does not name, each answer checked against the items' own references, the
// items found printed, and the IOD saved into a new data set that is written out, created again and saved
// again: the second save must give the same data set as the first.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/patient/ReferencedSeriesSequenceItem.h"
#include "modulon/presentation/ColorPresentationInformationEntity.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/DisplayedAreaSelectionSequenceItem.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicAnnotationSequenceItem.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/PresentationInformationEntity.h"
#include "modulon/presentation/PresentationStateRelationshipModule.h"
#include "modulon/presentation/SoftcopyVOILUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTSequence.h"
#include "modulon/presentation/SoftcopyVOILUTSequenceItem.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace {

// The images and frames to ask for: those the items name (at most kKeys), and an image no item names.
using Key = std::pair<RWCString, int>;
constexpr size_t kKeys = 24;

volatile size_t gPrinted;

// Reading a file makes no guess at a length: beside eight times the input, only what the created IODs, the
// saved data sets and their written forms need (well under 1 MiB over the grown corpus).
void InitializeGsps() {
    fuzz::Init();
    fuzz::SetAllocationAllowance(2ll << 20);
}

// Whether an item filed under the image's frame, the image's every-frame key or the every-image key.
enum Level { kFrame = 0, kImage = 1, kEveryImage = 2 };

// The items of each level for the image and frame, in the order the sequence files them, found from the
// items' own references: an item without referenced images applies to every image; a reference with frame
// numbers to each of its frames, one without to every frame of its image; a reference without a SOP
// Instance UID to every image.
template <class Item, class Sequence>
std::vector<const Item*> Expected(const Sequence& sequence, const RWCString& uid, int frame, bool wholeImage) {
    std::vector<const Item*> levels[3];
    for (unsigned i = 0; i < sequence.length(); ++i) {
        const Item* item = sequence.at(i);
        const ReferencedImageSequence& images = item->getReferencedImageSequenceElement();
        if (!images.isPresent() || images.length() == 0) {
            levels[kEveryImage].push_back(item);
            continue;
        }
        for (unsigned r = 0; r < images.length(); ++r) {
            const ReferencedImageSequenceItem* image = images.at(r);
            const RWCString named = image->getReferencedSOPInstanceUIDElement();
            const int* frames = image->getReferencedFrameNumberElement();
            const unsigned count = image->getReferencedFrameNumberElementLength();
            if (image->isReferencedFrameNumberElementPresent() && frames && count > 0) {
                for (unsigned f = 0; f < count; ++f)
                    if (named.isNull())
                        levels[kEveryImage].push_back(item);
                    else if (named == uid && frames[f] == frame && !wholeImage)
                        levels[kFrame].push_back(item);
            } else if (named.isNull()) {
                levels[kEveryImage].push_back(item);
            } else if (named == uid) {
                levels[kImage].push_back(item);
            }
        }
    }
    for (const std::vector<const Item*>& level : levels)
        if (!level.empty())
            return level;
    return {};
}

[[noreturn]] void WrongAnswer(const char* sequence, const RWCString& uid, int frame, size_t got, size_t expected) {
    std::fprintf(stderr, "==GSPS== %s: %zu items for image \"%s\" frame %d, its items name %zu\n", sequence, got,
                 uid.data(), frame, expected);
    std::abort();
}

// Asks the sequence for the keys' items (by frame and by whole image), checks each answer, prints each item.
template <class Item, class Sequence>
void Select(const char* name, const Sequence& sequence, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        for (bool wholeImage : {false, true}) {
            RWTPtrOrderedVector<Item> found;
            if (wholeImage)
                sequence.getItems(found, key.first);
            else
                sequence.getItems(found, key.first, key.second);
            if (key.first.isNull())
                continue;
            const std::vector<const Item*> expected = Expected<Item>(sequence, key.first, key.second, wholeImage);
            bool same = found.entries() == expected.size();
            for (size_t i = 0; same && i < expected.size(); ++i)
                same = found[i] == expected[i];
            if (!same)
                WrongAnswer(name, key.first, key.second, found.entries(), expected.size());
            for (size_t i = 0; i < found.entries() && i < 4; ++i)
                gPrinted = gPrinted + found[i]->toString(1).length();
        }
    }
}

// The images and frames the items of a sequence name.
template <class Sequence> void CollectKeys(const Sequence& sequence, std::vector<Key>& keys) {
    for (unsigned i = 0; i < sequence.length() && keys.size() < kKeys; ++i) {
        const ReferencedImageSequence& images = sequence.at(i)->getReferencedImageSequenceElement();
        for (unsigned r = 0; r < images.length() && keys.size() < kKeys; ++r) {
            const ReferencedImageSequenceItem* image = images.at(r);
            const RWCString uid = image->getReferencedSOPInstanceUIDElement();
            const unsigned count = image->getReferencedFrameNumberElementLength();
            const int* frames = image->getReferencedFrameNumberElement();
            keys.emplace_back(uid, frames && count > 0 ? frames[0] : 1);
            if (frames && count > 1)
                keys.emplace_back(uid, frames[count - 1]);
        }
    }
}

// The items of the modules both presentation entities have.
template <class Entity> void SelectItems(Entity& entity) {
    std::vector<Key> keys;
    const PresentationStateRelationshipModule* relationship = entity.getPresentationStateRelationshipModule();
    const DisplayedAreaModule* areas = entity.getDisplayedAreaModule();
    const GraphicAnnotationModule* annotations = entity.getGraphicAnnotationModule();
    if (relationship)
        CollectKeys(relationship->getReferencedSeriesSequenceElement(), keys);
    if (areas)
        CollectKeys(areas->getDisplayedAreaSelectionSequenceElement(), keys);
    if (annotations)
        CollectKeys(annotations->getGraphicAnnotationSequenceElement(), keys);
    keys.emplace_back(RWCString("1.2.3.4.5.6.7.8.9.0"), 1);
    keys.emplace_back(RWCString(), 0);
    if (relationship)
        Select<ReferencedSeriesSequenceItem>("referenced series", relationship->getReferencedSeriesSequenceElement(),
                                             keys);
    if (areas)
        Select<DisplayedAreaSelectionSequenceItem>("displayed areas", areas->getDisplayedAreaSelectionSequenceElement(),
                                                   keys);
    if (annotations)
        Select<GraphicAnnotationSequenceItem>("graphic annotations", annotations->getGraphicAnnotationSequenceElement(),
                                              keys);
}

// The VOI tables of the grayscale entity.
void SelectVOILUTs(PresentationInformationEntity& entity) {
    const SoftcopyVOILUTModule* voi = entity.getSoftcopyVOILUTModule();
    if (!voi)
        return;
    std::vector<Key> keys;
    CollectKeys(voi->getSoftcopyVOILUTSequenceElement(), keys);
    keys.emplace_back(RWCString("1.2.3.4.5.6.7.8.9.0"), 1);
    Select<SoftcopyVOILUTSequenceItem>("softcopy VOI LUTs", voi->getSoftcopyVOILUTSequenceElement(), keys);
}

// Saves the IOD, writes what it saved, creates the IOD again from it and saves that: both saves must hold the
// same elements with the same values.
template <class IOD> void SaveTwice(const IOD& iod, TCEndian::EndianType endian) {
    DICOMDataObject first(endian);
    try {
        iod.save(first);
    } catch (const ExceptionBase&) {
        // A value the save cannot write: the toolkit's refusal, as the mutation test allows.
        return;
    }
    if (const TransferSyntaxType* explicitLE = fuzz::Syntax("1.2.840.10008.1.2.1"))
        fuzz::WriteBack(first, *explicitLE);
    std::unique_ptr<IOD> again(IOD::create(first));
    DICOMDataObject second(endian);
    try {
        again->save(second);
    } catch (const ExceptionBase&) {
        std::fprintf(stderr, "==GSPS== the IOD created from its own save cannot be saved\n");
        std::abort();
    }
    if (!first.ValueEquals(second)) {
        std::fprintf(stderr, "==GSPS== the IOD created from its own save saves other values\n");
        std::abort();
    }
}

void RunGsps(const uint8_t* data, size_t size) {
    DICOMDataObject dataSet;
    if (!fuzz::LoadPart10(data, size, dataSet))
        return;
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> grey(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(dataSet));
    if (PresentationInformationEntity* entity = grey->getPresentationInformationEntity()) {
        SelectItems(*entity);
        SelectVOILUTs(*entity);
    }
    SaveTwice(*grey, dataSet.GetEndian());
    std::unique_ptr<ColorSoftcopyPresentationStateCompositeIOD> colour(
        ColorSoftcopyPresentationStateCompositeIOD::create(dataSet));
    if (ColorPresentationInformationEntity* entity = colour->getColorPresentationInformationEntity())
        SelectItems(*entity);
    SaveTwice(*colour, dataSet.GetEndian());
}

} // namespace

QN_FUZZ_ENTRY(gsps, InitializeGsps, RunGsps)
