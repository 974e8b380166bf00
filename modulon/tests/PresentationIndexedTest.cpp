// The presentation states' image-indexed sequences (displayed area selections, graphic annotations,
// softcopy VOI LUTs): one table of lookups run on the three, built item by item and read by their
// modules; the items report their changes with their own referenced images.
#include <gtest/gtest.h>

#include "modulon/framework/PSChangeListener.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/SoftcopyVOILUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"

#include <memory>
#include <string>
#include <vector>

using containers::NewArray;
using containers::Str;

namespace {

const char* const kU = "1.2.840.99.1";
const char* const kV = "1.2.840.99.2";
const char* const kW = "1.2.840.99.3";

struct Image {
    const char* uid;
    std::vector<int> frames;
};

// What differs between the three sequences: their module, tag, and a text attribute that names an item.
struct DisplayedAreas {
    using Module = DisplayedAreaModule;
    using Sequence = DisplayedAreaSelectionSequence;
    using Item = DisplayedAreaSelectionSequenceItem;
    static constexpr unsigned short kGroup = 0x0070, kElement = 0x005A;
    static Sequence& Of(Module& m) { return m.getDisplayedAreaSelectionSequenceElement(); }
    static void Name(Item& i, const char* name) { i.setPresentationSizeModeElement(name); }
    static RWCString NameOf(const Item& i) { return i.getPresentationSizeModeElement(); }
};

struct Annotations {
    using Module = GraphicAnnotationModule;
    using Sequence = GraphicAnnotationSequence;
    using Item = GraphicAnnotationSequenceItem;
    static constexpr unsigned short kGroup = 0x0070, kElement = 0x0001;
    static Sequence& Of(Module& m) { return m.getGraphicAnnotationSequenceElement(); }
    static void Name(Item& i, const char* name) { i.setGraphicLayerElement(name); }
    static RWCString NameOf(const Item& i) { return i.getGraphicLayerElement(); }
};

struct VOILUTs {
    using Module = SoftcopyVOILUTModule;
    using Sequence = SoftcopyVOILUTSequence;
    using Item = SoftcopyVOILUTSequenceItem;
    static constexpr unsigned short kGroup = 0x0028, kElement = 0x3110;
    static Sequence& Of(Module& m) { return m.getSoftcopyVOILUTSequenceElement(); }
    static void Name(Item& i, const char* name) { i.setVOILUTFunctionElement(name); }
    static RWCString NameOf(const Item& i) { return i.getVOILUTFunctionElement(); }
};

// An item named `name` referencing the images (none: no Referenced Image Sequence at all), built
// completely before it is added, as the renderer builds it.
template <class S> typename S::Item* Make(const char* name, const std::vector<Image>& images) {
    auto* item = new typename S::Item;
    S::Name(*item, name);
    for (const Image& image : images) {
        auto* referenced = new ReferencedImageSequenceItem;
        referenced->setReferencedSOPInstanceUIDElement(image.uid);
        if (!image.frames.empty())
            referenced->setReferencedFrameNumberElement(NewArray(image.frames), static_cast<unsigned>(image.frames.size()));
        item->getReferencedImageSequenceElement().addItem(referenced);
    }
    return item;
}

// The names of the items a lookup returns: frame -1 asks for the image as a whole.
template <class S> std::string Lookup(const typename S::Sequence& sequence, const char* uid, int frame) {
    RWTPtrOrderedVector<typename S::Item> result;
    result.append(nullptr);  // what the result held before is discarded
    if (frame == -1)
        sequence.getItems(result, uid);
    else
        sequence.getItems(result, uid, frame);
    std::string out;
    for (const typename S::Item* item : result)
        out += (out.empty() ? "" : " ") + Str(S::NameOf(*item));
    return out;
}

struct Query {
    const char* uid;
    int frame;  // -1: the image as a whole
    const char* expected;
};

struct Scenario {
    const char* name;
    std::vector<std::pair<const char*, std::vector<Image>>> items;
    std::vector<Query> queries;
};

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"an item without references applies to every image",
         {{"all", {}}},
         {{kU, 0, "all"}, {kU, -1, "all"}, {kV, 7, "all"}, {"", -1, "all"}, {"", 0, "all"}}},
        {"an image's own item hides the every-image item",
         {{"all", {}}, {"U", {{kU, {}}}}},
         {{kU, 0, "U"}, {kU, 5, "U"}, {kU, -1, "U"}, {kV, 0, "all"}, {"", -1, "all"}}},
        {"frames 1 and 3 of U; frame 2 and the whole image fall through",
         {{"U:1,3", {{kU, {1, 3}}}}, {"all", {}}},
         {{kU, 1, "U:1,3"}, {kU, 3, "U:1,3"}, {kU, 2, "all"}, {kU, -1, "all"}, {kV, 1, "all"}}},
        {"a frame key hides the whole image, which hides every image",
         {{"U:1", {{kU, {1}}}}, {"U", {{kU, {}}}}, {"all", {}}},
         {{kU, 1, "U:1"}, {kU, 2, "U"}, {kU, -1, "U"}, {kV, 1, "all"}}},
        {"frame 2 only: the whole image has nothing",
         {{"U:2", {{kU, {2}}}}},
         {{kU, 2, "U:2"}, {kU, -1, ""}, {kU, 1, ""}, {"", -1, ""}}},
        {"an item for U and V applies to every frame of both",
         {{"UV", {{kU, {}}, {kV, {}}}}},
         {{kU, 4, "UV"}, {kV, 1, "UV"}, {kV, -1, "UV"}, {kW, 1, ""}}},
        {"items of one key come back in the order they were added",
         {{"first", {}}, {"U", {{kU, {}}}}, {"second", {}}, {"third", {}}},
         {{"", -1, "first second third"}, {kW, 0, "first second third"}, {kU, 0, "U"}}},
        {"an item naming a frame twice is listed twice",
         {{"twice", {{kU, {2, 2}}}}},
         {{kU, 2, "twice twice"}}},
    };
    return scenarios;
}

template <class S> class IndexedPresentationSequence : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

using Kinds = ::testing::Types<DisplayedAreas, Annotations, VOILUTs>;
TYPED_TEST_SUITE(IndexedPresentationSequence, Kinds);

TYPED_TEST(IndexedPresentationSequence, LookupsAnswerWithTheFirstMatchingKeyWhetherBuiltOrRead) {
    using S = TypeParam;
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        // Built as the renderer builds it: each item complete, then added.
        typename S::Module built;
        for (const auto& [name, images] : scenario.items)
            S::Of(built).addItem(Make<S>(name, images));

        // Read by the module from a data set holding the same items in the same order.
        DICOMDataObject dataSet;
        built.save(dataSet);
        ASSERT_NE(nullptr, dataSet.GetVR(S::kGroup, S::kElement));
        std::unique_ptr<typename S::Module> read(S::Module::create(dataSet));

        // And a copy of what was read.
        const typename S::Sequence copy(S::Of(*read));
        for (const Query& q : scenario.queries) {
            SCOPED_TRACE(std::string(q.uid) + " frame " + std::to_string(q.frame));
            EXPECT_EQ(q.expected, Lookup<S>(S::Of(built), q.uid, q.frame));
            EXPECT_EQ(q.expected, Lookup<S>(S::Of(*read), q.uid, q.frame));
            EXPECT_EQ(q.expected, Lookup<S>(copy, q.uid, q.frame));
        }
        EXPECT_EQ(S::Of(built).getIndexKeys(), S::Of(*read).getIndexKeys());
    }
}

TYPED_TEST(IndexedPresentationSequence, RemovingAnItemRemovesTheKeysItWasAlone) {
    using S = TypeParam;
    typename S::Sequence sequence;
    typename S::Item* both = Make<S>("UV", {{kU, {}}, {kV, {}}});
    sequence.addItem(Make<S>("all", {}));
    sequence.addItem(both);
    EXPECT_EQ(3u, sequence.getIndexKeys());
    EXPECT_EQ("UV", (Lookup<S>(sequence, kV, 2)));
    sequence.removeItem(both);
    EXPECT_EQ(1u, sequence.getIndexKeys());
    EXPECT_EQ("all", (Lookup<S>(sequence, kU, 0)));
    EXPECT_EQ("all", (Lookup<S>(sequence, kV, -1)));
    sequence.removeAllItems();
    EXPECT_EQ(0u, sequence.getIndexKeys());
    EXPECT_EQ(64u, sequence.getIndexBuckets());
    EXPECT_EQ(1, sequence.isPresent()) << "emptying keeps the present flag";
    EXPECT_EQ("", (Lookup<S>(sequence, kU, 0)));
}

TYPED_TEST(IndexedPresentationSequence, ModulesSizeTheIndexBeforeReadingTheItems) {
    using S = TypeParam;
    // 200 items, each naming one image of three frames: 600 keys want 750 buckets, 1024 by doubling.
    typename S::Module built;
    std::vector<std::string> uids;
    for (int i = 0; i < 200; ++i)
        uids.push_back("1.2.840.99.10." + std::to_string(i));
    for (const std::string& uid : uids)
        S::Of(built).addItem(Make<S>("x", {{uid.c_str(), {1, 2, 3}}}));
    DICOMDataObject dataSet;
    built.save(dataSet);
    std::unique_ptr<typename S::Module> read(S::Module::create(dataSet));
    EXPECT_EQ(600u, S::Of(*read).getIndexKeys());
    EXPECT_EQ(1024u, S::Of(*read).getIndexBuckets());
    EXPECT_EQ("x", (Lookup<S>(S::Of(*read), uids[199].c_str(), 3)));
}

// A listener that writes down each report with the images it came with.
class ImagesRecorder : public PSChangeListener {
public:
    void elementUpdated(const RWCString& path, const ReferencedImageSequence* images) override {
        heard.push_back(Str(path));
        seen.push_back(images);
    }
    std::vector<std::string> heard;
    std::vector<const ReferencedImageSequence*> seen;
};

TYPED_TEST(IndexedPresentationSequence, ItemsReportTheirChangesWithTheirOwnReferencedImages) {
    using S = TypeParam;
    ImagesRecorder forU, forAll;
    typename S::Module module;
    module.addListener(forU, kU);
    module.addListener(forAll, "");
    typename S::Item* onU = Make<S>("U", {{kU, {2}}});
    typename S::Item* onV = Make<S>("V", {{kV, {}}});
    typename S::Item* general = Make<S>("all", {});
    S::Of(module).addItem(onU);
    S::Of(module).addItem(onV);
    S::Of(module).addItem(general);
    forU.heard.clear();
    forAll.heard.clear();
    forAll.seen.clear();

    S::Name(*onV, "V2");
    S::Name(*onU, "U2");
    S::Name(*general, "all2");
    // Only the change of the item that references U reaches the listener for U.
    ASSERT_EQ(1u, forU.heard.size());
    ASSERT_EQ(3u, forAll.seen.size());
    EXPECT_EQ(&onV->getReferencedImageSequenceElement(), forAll.seen[0]);
    EXPECT_EQ(&onU->getReferencedImageSequenceElement(), forAll.seen[1]);
    EXPECT_EQ(&general->getReferencedImageSequenceElement(), forAll.seen[2])
        << "the general item passes its Referenced Image Sequence, empty";
    EXPECT_EQ(0u, forAll.seen[2]->length());

    // An item's own Referenced Image Sequence changing is forwarded with it as well.
    forAll.seen.clear();
    auto* more = new ReferencedImageSequenceItem;
    more->setReferencedSOPInstanceUIDElement(kW);
    general->getReferencedImageSequenceElement().addItem(more);
    ASSERT_FALSE(forAll.seen.empty());
    EXPECT_EQ(&general->getReferencedImageSequenceElement(), forAll.seen.back());
    module.removeListener(forU);
    module.removeListener(forAll);
}

}  // namespace
