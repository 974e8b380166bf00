/*
 * Tests the tag-ordered element node and the cluster that lets nodes share elements. The node
 * tests cover replacing, walking and removing elements, and the byte counts of encoded elements
 * and groups. The cluster tests attach object nodes with Normalize, which hangs a node below a
 * series node, itself below a study node, according to its two keys; shared elements are then
 * found through the parents. Removing an inherited element, or destroying the cluster, detaches a
 * node, which must then hold its own copies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tagcore/datamodel/DICOMCluster.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

namespace {

constexpr unsigned Tag(unsigned group, unsigned element) { return (group << 16) | element; }

// Text of odd length is padded to an even one: the tests below read "1.2.3" back as "1.2.3 " and
// count "1.2" as 4 bytes.
VR* Text(unsigned short group, unsigned short element, const char* text) { return new VR(group, element, text, 0); }

// Makes a binary element with a two-letter type code. The value bytes are arbitrary, as the tests
// that use it look at lengths only.
VR* Typed(unsigned short group, unsigned short element, unsigned length, char a, char b) {
    VR* element_ = new VR(group, element, length, 1);
    if (element_->GetData())
        std::memset(element_->GetData(), 0x11, element_->GetLength());
    element_->SetTypeCode(VR::MakeTypeCode(a, b));
    return element_;
}

// Gives "(none)" for a missing element as well as for one without data, so a failed Find shows as
// a mismatch instead of a crash. The length comes from the element, so padding is part of the
// result.
std::string Value(const VR* element) {
    if (!element || !element->GetData())
        return "(none)";
    return std::string(reinterpret_cast<const char*>(element->GetData()), element->GetLength());
}

// First and Next take no position, so the node itself keeps the place of the walk; two walks over
// one node cannot be interleaved.
std::vector<unsigned> Walk(DICOMNode& node) {
    std::vector<unsigned> tags;
    for (VR* e = node.First(); e; e = node.Next())
        tags.push_back(e->GetTag());
    return tags;
}

TEST(DICOMNode, InsertReplacesAndKeepsTagOrder) {
    DICOMNode node;
    EXPECT_EQ(node.Insert(Text(0x0010, 0x0010, "FIRST")), 1);
    EXPECT_EQ(node.Insert(Text(0x0010, 0x0010, "SECOND")), 1);
    EXPECT_EQ(node.Entries(), 1u);
    EXPECT_EQ(Value(node.Find(0x0010, 0x0010)), "SECOND");
    EXPECT_EQ(node.Insert(nullptr), 0);

    // Inserted from high to low, so the ascending walk below cannot be a result of insertion
    // order. Together with (0010, 0010) from above the node then holds seven elements.
    const unsigned descending[] = {Tag(0x7FE0, 0x0010), Tag(0x0028, 0x0011), Tag(0x0028, 0x0010),
                                   Tag(0x0009, 0x1000), Tag(0x0009, 0x0010), Tag(0x0008, 0x0016)};
    for (unsigned tag : descending)
        node.Insert(new VR(static_cast<unsigned short>(tag >> 16), static_cast<unsigned short>(tag & 0xFFFF)));
    std::vector<unsigned> walked = Walk(node);
    ASSERT_EQ(walked.size(), 7u);
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_LT(walked[i - 1], walked[i]);
    EXPECT_EQ(node.Lowest()->GetTag(), Tag(0x0008, 0x0016));
    EXPECT_EQ(node.Find(Tag(0x0020, 0x0000)), nullptr);

    // Remove hands the element to the caller, who must delete it; removing the same tag again
    // gives null.
    std::unique_ptr<VR> removed(node.Remove(Tag(0x0028, 0x0010)));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(node.Find(Tag(0x0028, 0x0010)), nullptr);
    EXPECT_EQ(node.Remove(Tag(0x0028, 0x0010)), nullptr);
    // The result tells whether something was removed, not how much: group 0009 held two elements,
    // yet 1 comes back. The entries go from 7 to 7 - 1 - 2 = 4.
    EXPECT_EQ(node.RemoveGroup(0x0009), 1);
    EXPECT_EQ(node.RemoveGroup(0x0009), 0);
    EXPECT_EQ(node.Entries(), 4u);
    node.Clear();
    EXPECT_EQ(node.Entries(), 0u);
    EXPECT_EQ(node.First(), nullptr);
}

// An encoded length is header plus padded value. The explicit header takes 12 bytes for OB, UT,
// OD, UN and SQ but 8 for US, and the implicit one takes 8: UT of 10 gives 12 + 10 = 22 and 8 + 10
// = 18. An element without a type code counts 8 in both encodings.
TEST(DICOMNode, EncodedLengthsInBothEncodings) {
    std::unique_ptr<VR> us(Typed(0x0028, 0x0010, 2, 'U', 'S'));
    std::unique_ptr<VR> ob(Typed(0x0009, 0x1010, 4, 'O', 'B'));
    // An odd length on purpose: 3 bytes count as 4, so 12 + 4 = 16 explicit and 8 + 4 = 12
    // implicit.
    ob->SetLength(3);
    std::unique_ptr<VR> ut(Typed(0x0008, 0x0100, 10, 'U', 'T'));
    std::unique_ptr<VR> od(Typed(0x0070, 0x1503, 8, 'O', 'D'));
    std::unique_ptr<VR> un(Typed(0x0009, 0x1011, 6, 'U', 'N'));
    std::unique_ptr<VR> untyped(new VR(0x0009, 0x1012, 6, 1));
    // Even without items a sequence counts 8 bytes beyond its header, for the closing delimiter:
    // 12 + 8 = 20 explicit. An empty item adds 16, 8 for its start and 8 for its end, which makes
    // 36.
    std::unique_ptr<SequenceVR> emptySequence(new SequenceVR(0x0008, 0x1140));
    std::unique_ptr<SequenceVR> oneItem(new SequenceVR(0x0008, 0x1140));
    oneItem->AddSequenceItem(new DICOMDataObject());
    std::unique_ptr<SequenceVR> nullItem(new SequenceVR(0x0008, 0x1140));
    // A null item has to count just as much as an empty one.
    nullItem->AddSequenceItem(nullptr);

    const struct {
        const char* name;
        const VR* element;
        unsigned explicitLength, implicitLength;
    } cases[] = {
        {"US of 2", us.get(), 10, 10},      {"OB of 3", ob.get(), 16, 12},
        {"UT of 10", ut.get(), 22, 18},     {"OD of 8", od.get(), 20, 16},
        {"UN of 6", un.get(), 18, 14},      {"untyped of 6", untyped.get(), 14, 14},
        {"empty SQ", emptySequence.get(), 20, 16}, {"SQ, one empty item", oneItem.get(), 36, 32},
        {"SQ, one null item", nullItem.get(), 36, 32}, {"none", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DICOMNode::GetEncodedLength(c.element, 0), c.explicitLength) << c.name;
        EXPECT_EQ(DICOMNode::GetEncodedLength(c.element, 1), c.implicitLength) << c.name;
    }
}

TEST(DICOMNode, GroupLengthsAndGroupLists) {
    DICOMNode node;
    node.Insert(Text(0x0008, 0x0060, "MG"));      // 8 + 2
    node.Insert(Text(0x0008, 0x0070, "ACME"));    // 8 + 4
    node.Insert(Text(0x0009, 0x0010, "QUORIN0")); // 8 + 8
    node.Insert(Text(0x0010, 0x0010, "DOE^JON")); // 8 + 8
    node.Insert(Text(0x0020, 0x000D, "1.2"));     // 8 + 4
    // The sum is 66. The AllGroups modes add a group length element of 8 + 4 = 12 bytes for each
    // of the four groups, giving 66 + 48 = 114; the 0To2 modes add nothing here, because the
    // lowest group is 0008.
    const unsigned all = 10 + 12 + 16 + 16 + 12;
    EXPECT_EQ(node.GetGroupLength(-1, ImplicitGroups0To2), all);
    EXPECT_EQ(node.GetGroupLength(-1, ExplicitGroups0To2), all);
    EXPECT_EQ(node.GetGroupLength(-1, ImplicitAllGroups), all + 4 * 12);
    EXPECT_EQ(node.GetGroupLength(-1, ExplicitAllGroups), all + 4 * 12);
    EXPECT_EQ(node.GetGroupLength(0x0008, ImplicitGroups0To2), 22u);
    EXPECT_EQ(node.GetGroupLength(0x0011, ExplicitGroups0To2), 0u);

    // The 19 characters are padded to 20. Group 0002 does get its length element in the 0To2
    // modes, hence the further 12: 66 + 28 + 12 = 106.
    node.Insert(Text(0x0002, 0x0010, "1.2.840.10008.1.2.1")); // 8 + 20
    EXPECT_EQ(node.GetGroupLength(-1, ExplicitGroups0To2), all + 28 + 12);

    RWTValOrderedVector<RWInteger> groups;
    // A leftover entry, to show that the list is emptied before it is filled. The flag true leaves
    // out the odd group 0009, which lies in the range; false lists it too.
    groups.append(RWInteger(0x7777));
    node.ListGroupsInRange(groups, 0x0008, 0x0010, true);
    ASSERT_EQ(groups.entries(), 2u);
    EXPECT_EQ(static_cast<int>(groups[0]), 0x0008);
    EXPECT_EQ(static_cast<int>(groups[1]), 0x0010);
    node.ListGroupsInRange(groups, 0x0000, 0xFFFF, false);
    EXPECT_EQ(groups.entries(), 5u);
}

// An object's node with the study and series attributes of the given study and series.
DICOMNode* ImageNode(const char* study, const char* series, const char* patient, const char* instance) {
    // The caller owns the node. Its seven elements are the count that the tests expect to find
    // again after attaching, with the inherited ones included.
    DICOMNode* node = new DICOMNode();
    node->Insert(Text(0x0008, 0x0018, instance));
    node->Insert(Text(0x0008, 0x0020, "20240101"));
    node->Insert(Text(0x0008, 0x0060, "MG"));
    node->Insert(Text(0x0010, 0x0010, patient));
    node->Insert(Text(0x0020, 0x000D, study));
    node->Insert(Text(0x0020, 0x000E, series));
    node->Insert(Text(0x0020, 0x0013, "1"));
    return node;
}

// The objects a and b share study and series, c shares only the study, and d has a study of its
// own. The patient name is therefore shared by a, b and c, but the modality only by a and b.
TEST(DICOMCluster, ObjectsOfOneSeriesShareTheStudyAndSeriesNodes) {
    DICOMCluster cluster;
    std::unique_ptr<DICOMNode> a(ImageNode("1.2.3", "1.2.3.1", "DOE^JANE", "1.2.3.1.1"));
    std::unique_ptr<DICOMNode> b(ImageNode("1.2.3", "1.2.3.1", "DOE^JANE", "1.2.3.1.2"));
    std::unique_ptr<DICOMNode> c(ImageNode("1.2.3", "1.2.3.2", "DOE^JANE", "1.2.3.2.1"));
    // The space at the end of the study value must not become part of the key, which is read back
    // below as "1.2.4".
    std::unique_ptr<DICOMNode> d(ImageNode("1.2.4 ", "1.2.4.1", "ROE^RICHARD", "1.2.4.1.1"));
    ASSERT_EQ(cluster.Normalize(a.get()), 1);
    ASSERT_EQ(cluster.Normalize(b.get()), 1);
    ASSERT_EQ(cluster.Normalize(c.get()), 1);
    ASSERT_EQ(cluster.Normalize(d.get()), 1);
    EXPECT_EQ(cluster.Normalize(a.get()), 0); // already attached

    // Comparing pointers, not values, proves the sharing: c has an equal modality too, but a
    // different element.
    const VR* nameA = a->Find(0x0010, 0x0010);
    ASSERT_NE(nameA, nullptr);
    EXPECT_EQ(b->Find(0x0010, 0x0010), nameA);
    EXPECT_EQ(c->Find(0x0010, 0x0010), nameA);
    EXPECT_NE(d->Find(0x0010, 0x0010), nameA);
    EXPECT_EQ(a->Find(0x0008, 0x0060), b->Find(0x0008, 0x0060));
    EXPECT_NE(a->Find(0x0008, 0x0060), c->Find(0x0008, 0x0060));
    EXPECT_EQ(a->GetParent(), b->GetParent());
    EXPECT_EQ(a->GetParent()->GetParent(), c->GetParent()->GetParent());
    EXPECT_EQ(a->GetParent()->GetParent()->GetKey(), "1.2.3");
    EXPECT_EQ(d->GetParent()->GetParent()->GetKey(), "1.2.4");
    EXPECT_EQ(a->GetParent()->GetKey(), "1.2.3.1");
    EXPECT_EQ(a->Entries(), 7u);
    EXPECT_EQ(Walk(*a).size(), 7u);
    // The walk has to merge a node's own elements with those of its parents and still give
    // ascending tags.
    std::vector<unsigned> walked = Walk(*b);
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_LT(walked[i - 1], walked[i]);
    EXPECT_EQ(Value(b->Find(0x0008, 0x0018)), "1.2.3.1.2 ");

    // List prints to standard output, so the tree is checked by capturing it. Level 0 is the
    // cluster, then come studies, series and objects.
    testing::internal::CaptureStdout();
    cluster.List();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Level 0 - 2 children\n"
              "   Level 1 - 2 children\n"
              "      Level 2 - 2 children\n"
              "         Level 3 - 0 children\n"
              "         Level 3 - 0 children\n"
              "      Level 2 - 1 children\n"
              "         Level 3 - 0 children\n"
              "   Level 1 - 1 children\n"
              "      Level 2 - 1 children\n"
              "         Level 3 - 0 children\n");
}

TEST(DICOMCluster, RemovingAnInheritedElementDetachesOnlyThatObject) {
    DICOMCluster cluster;
    std::unique_ptr<DICOMNode> a(ImageNode("1.2.3", "1.2.3.1", "DOE^JANE", "1.1"));
    std::unique_ptr<DICOMNode> b(ImageNode("1.2.3", "1.2.3.1", "DOE^JANE", "1.2"));
    cluster.Normalize(a.get());
    cluster.Normalize(b.get());
    // An edit made while attached hides the inherited value and must survive the detaching.
    a->Insert(Text(0x0008, 0x0060, "CR"));
    const VR* shared = b->Find(0x0010, 0x0010);

    // The patient name belongs to the study node, so the caller gets a copy with the same value,
    // never the element that b still reads.
    std::unique_ptr<VR> removed(a->Remove(Tag(0x0010, 0x0010)));
    ASSERT_NE(removed, nullptr);
    EXPECT_NE(removed.get(), shared);
    EXPECT_EQ(Value(removed.get()), "DOE^JANE");
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->Find(0x0010, 0x0010), nullptr);
    EXPECT_EQ(Value(a->Find(0x0008, 0x0060)), "CR");
    // After detaching, the former inherited elements are a's own: seven less the removed name
    // leaves 6, while b still sees all 7.
    EXPECT_EQ(Value(a->Find(0x0020, 0x000D)), "1.2.3 ");
    EXPECT_EQ(a->Entries(), 6u);
    EXPECT_EQ(b->Find(0x0010, 0x0010), shared);
    EXPECT_EQ(Value(b->Find(0x0008, 0x0060)), "MG");
    EXPECT_EQ(b->Entries(), 7u);

    // Removing the group of an inherited element also detaches first.
    EXPECT_EQ(b->RemoveGroup(0x0010), 1);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->Entries(), 6u);
}

// Normalize has to refuse before it changes anything, so the nodes keep their elements and get no
// parent.
TEST(DICOMCluster, NodesWithoutBothKeysAreLeftAlone) {
    DICOMCluster cluster;
    DICOMNode noStudy;
    noStudy.Insert(Text(0x0010, 0x0010, "DOE^JANE"));
    noStudy.Insert(Text(0x0020, 0x000E, "1.2.3.1"));
    EXPECT_EQ(cluster.Normalize(&noStudy), 0);
    EXPECT_EQ(noStudy.GetParent(), nullptr);
    EXPECT_EQ(noStudy.Entries(), 2u);

    DICOMNode noSeries;
    noSeries.Insert(Text(0x0010, 0x0010, "DOE^JANE"));
    noSeries.Insert(Text(0x0020, 0x000D, "1.2.3"));
    EXPECT_EQ(cluster.Normalize(&noSeries), 0);
    EXPECT_EQ(noSeries.Entries(), 2u);
    EXPECT_EQ(Value(noSeries.Find(0x0010, 0x0010)), "DOE^JANE");

    // The study element exists but has no value, which counts as having no key.
    DICOMNode emptyKey;
    emptyKey.Insert(new VR(0x0020, 0x000D));
    emptyKey.Insert(Text(0x0020, 0x000E, "1.2"));
    EXPECT_EQ(cluster.Normalize(&emptyKey), 0);
    // The node without a series did have a valid study key; even so, no study node may be left
    // behind.
    EXPECT_EQ(cluster.GetChildCount(), 0u);
}

// Every order of destroying two attached objects and their cluster leaves the survivors whole.
TEST(DICOMCluster, DestroyingInAnyOrder) {
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(order);
        auto cluster = std::make_unique<DICOMCluster>();
        auto a = std::unique_ptr<DICOMNode>(ImageNode("1.2.3", "1.2.3.1", "DOE^JANE", "1.1"));
        auto b = std::unique_ptr<DICOMNode>(ImageNode("1.2.3", "1.2.3.1", "DOE^JANE", "1.2"));
        cluster->Normalize(a.get());
        cluster->Normalize(b.get());
        // An element of a's own that hides the inherited name. It must win over the shared value
        // when the cluster goes away.
        a->Insert(Text(0x0010, 0x0010, "EDITED"));
        // 0 cluster, 1 a, 2 b, in one of the six orders.
        static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int step : kOrders[order]) {
            if (step == 0) {
                // Destroying the cluster detaches the nodes still alive; each must take copies of
                // the shared elements before the study and series nodes are gone.
                cluster.reset();
                if (a) {
                    EXPECT_EQ(a->GetParent(), nullptr);
                    EXPECT_EQ(a->Entries(), 7u);
                    EXPECT_EQ(Value(a->Find(0x0010, 0x0010)), "EDITED");
                    EXPECT_EQ(Value(a->Find(0x0008, 0x0060)), "MG");
                }
                if (b) {
                    EXPECT_EQ(b->Entries(), 7u);
                    EXPECT_EQ(Value(b->Find(0x0010, 0x0010)), "DOE^JANE");
                    EXPECT_EQ(Value(b->Find(0x0020, 0x000E)), "1.2.3.1 ");
                }
            } else if (step == 1) {
                a.reset();
            } else {
                b.reset();
            }
            // While the cluster lives, b reads the name from the shared study node, whether or not
            // a has already been destroyed.
            if (cluster && b) {
                EXPECT_EQ(Value(b->Find(0x0010, 0x0010)), "DOE^JANE");
            }
        }
    }
}

// Several threads attach objects of the same few series at once. If two of them could each create
// a node for one key, the counts at the end would be too high.
TEST(DICOMCluster, ConcurrentAttachingMakesOneNodePerStudyAndSeries) {
    DICOMCluster cluster;
    const int kThreads = 4, kEach = 50;
    std::vector<std::unique_ptr<DICOMNode>> nodes;
    for (int i = 0; i < kThreads * kEach; ++i) {
        // The study depends on i % 2 and the series on i % 3 as well, so i % 6 decides the pair:
        // two studies with three series each, six series nodes in all.
        std::string series = "1.2." + std::to_string(i % 2) + "." + std::to_string(i % 3);
        nodes.emplace_back(ImageNode(("1.2." + std::to_string(i % 2)).c_str(), series.c_str(), "DOE",
                                     ("9." + std::to_string(i)).c_str()));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread takes its own slice, such as 50 to 99 for t = 1, so only the cluster is
            // contended, not the object nodes. Any 50 consecutive numbers contain all six pairs,
            // so the threads compete for the same parents.
            for (int i = t * kEach; i < (t + 1) * kEach; ++i) {
                EXPECT_EQ(cluster.Normalize(nodes[static_cast<size_t>(i)].get()), 1);
                EXPECT_EQ(nodes[static_cast<size_t>(i)]->Entries(), 7u);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cluster.GetChildCount(), 2u);
    unsigned seriesNodes = 0;
    std::vector<const DICOMNode*> seen;
    for (const auto& node : nodes) {
        // Counts distinct parent nodes by address; a duplicate node for one series would raise the
        // number above six.
        const DICOMNode* series = node->GetParent();
        if (std::find(seen.begin(), seen.end(), series) == seen.end()) {
            seen.push_back(series);
            ++seriesNodes;
        }
    }
    EXPECT_EQ(seriesNodes, 6u);
}

} // namespace
