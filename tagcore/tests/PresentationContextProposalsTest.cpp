/*
 * These tests cover how a client collects the transfer syntax lists it wants for one abstract
 * syntax and turns them into presentation contexts of an association request. Lists are handed
 * over by pointer, filtered for duplicates and emptiness, and later added to the request in order,
 * one context per list, until the request is full. Ownership matters throughout: added lists
 * belong to the proposals, removed ones return to the caller. The last test checks the small value
 * object that pairs a context ID with its two syntaxes.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "tagcore/dictionary/UID.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UsablePresentationContext.h"

namespace {

using List = PresentationContextProposals::TransferSyntaxList;

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
const char* const kImplicit = "1.2.840.10008.1.2";
const char* const kExplicit = "1.2.840.10008.1.2.1";
const char* const kJPEGLossless = "1.2.840.10008.1.2.4.70";

// Both the list and its strings are allocated on the heap. Passing the result to
// AddTransferSyntaxList gives them away; a list kept by the test needs clearAndDestroy for the
// strings, besides deletion of the list itself.
List* MakeList(std::initializer_list<const char*> uids) {
    auto* list = new List;
    for (const char* uid : uids)
        list->append(new RWCString(uid));
    return list;
}

// Joins the UIDs in list order, so a comparison of the text also checks their order.
std::string Texts(const List& list) {
    std::string text;
    for (const RWCString* uid : list)
        text += std::string(uid->data()) + ";";
    return text;
}

TEST(PresentationContextProposals, EqualListsAreKeptOnceAndEmptyOnesNever) {
    PresentationContextProposals proposals(kCT);
    proposals.AddTransferSyntaxList(MakeList({kExplicit}));
    proposals.AddTransferSyntaxList(MakeList({kExplicit})); // deleted (the leak checker watches)
    EXPECT_EQ(proposals.GetPresentationContextCount(), 1u);
    proposals.AddTransferSyntaxList(MakeList({kExplicit, kImplicit}));
    proposals.AddTransferSyntaxList(MakeList({kImplicit, kExplicit})); // other order: another context
    proposals.AddTransferSyntaxList(MakeList({}));
    // Five lists were added and three remain: {explicit}, {explicit, implicit} and {implicit,
    // explicit}. The repeated one and the empty one left no context.
    ASSERT_EQ(proposals.GetPresentationContextCount(), 3u);
    EXPECT_EQ(Texts(*proposals.GetTransferSyntaxLists()[1]), std::string(kExplicit) + ";" + kImplicit + ";");

    try {
        // Null is an error and throws, whereas an empty list is dropped silently.
        proposals.AddTransferSyntaxList(nullptr);
        ADD_FAILURE() << "a null list was taken";
    } catch (const TCRuntimeException& e) {
        EXPECT_STREQ(e.why(), "PresentationContextProposals: error: AddTransferSyntaxList(null) attempted");
    }

    EXPECT_EQ(proposals.ContainsTransferSyntax(kImplicit), 1); // inside a list of two
    EXPECT_EQ(proposals.ContainsTransferSyntax(kJPEGLossless), 0);
    // A separate list with equal contents, so a match shows that lists are compared by their UIDs
    // and order, not by address.
    std::unique_ptr<List> probe(MakeList({kImplicit, kExplicit}));
    EXPECT_EQ(proposals.ContainsTransferSyntaxList(probe.get()), 1);
    std::unique_ptr<List> empty(MakeList({}));
    // Empty lists are not stored, so an empty probe finds nothing to match or remove.
    EXPECT_EQ(proposals.ContainsTransferSyntaxList(empty.get()), 0);
    EXPECT_EQ(proposals.RemoveTransferSyntaxList(empty.get()), nullptr);

    // Removal returns the stored list, not the probe, and passes its ownership to the caller. The
    // strings are freed by clearAndDestroy and the list by the unique_ptr.
    std::unique_ptr<List> removed(proposals.RemoveTransferSyntaxList(probe.get()));
    ASSERT_TRUE(removed);
    removed->clearAndDestroy();
    EXPECT_NE(removed.get(), probe.get());
    EXPECT_EQ(proposals.GetPresentationContextCount(), 2u);
    // The equal list is already gone, so a second removal returns null and leaves the count at 2.
    EXPECT_EQ(proposals.RemoveTransferSyntaxList(probe.get()), nullptr);
    probe->clearAndDestroy();
    empty->clearAndDestroy();
}

TEST(PresentationContextProposals, CopiesAreDeepAndCompareEqual) {
    PresentationContextProposals original(kCT);
    original.AddTransferSyntaxList(MakeList({kJPEGLossless}));
    original.AddTransferSyntaxList(MakeList({kExplicit, kImplicit}));
    PresentationContextProposals copy(original);
    EXPECT_TRUE(copy == original);
    // Lists and strings both have new addresses. Sharing either would make one object free memory
    // the other still uses.
    EXPECT_NE(copy.GetTransferSyntaxLists()[0], original.GetTransferSyntaxLists()[0]);
    EXPECT_NE(copy.GetTransferSyntaxLists()[0]->first(), original.GetTransferSyntaxLists()[0]->first());

    copy.AddTransferSyntaxList(MakeList({kImplicit}));
    EXPECT_TRUE(copy != original);
    original.AddTransferSyntaxList(MakeList({kImplicit}));
    EXPECT_TRUE(copy == original);
    PresentationContextProposals other(kMR);
    // Neither side has any lists, so the abstract syntax alone makes them differ.
    EXPECT_TRUE(other != PresentationContextProposals(kCT));
    original.ClearTransferSyntaxes();
    EXPECT_EQ(original.GetPresentationContextCount(), 0u);
    // The copy keeps its three lists after the original was cleared, which it could not do with
    // shared ones.
    EXPECT_EQ(copy.GetPresentationContextCount(), 3u);
}

TEST(PresentationContextProposals, RequestTakesOneContextPerListUpToOneHundredTwentyEight) {
    PresentationContextProposals proposals(kCT);
    proposals.AddTransferSyntaxList(MakeList({kJPEGLossless}));
    proposals.AddTransferSyntaxList(MakeList({kExplicit, kImplicit}));
    proposals.AddTransferSyntaxList(MakeList({kImplicit}));

    AAssociateRQPDU request;
    proposals.AddToRequest(request);
    ASSERT_EQ(request.GetPresentationContextCount(), 3u);
    // The lookup takes a context ID, not a position. IDs are odd and count up from 1, so the
    // contexts have 1, 3 and 5, and the second is found under 3. PresentationContextList, used
    // further down, is indexed by position.
    const PresentationContextItem* second = request.GetPresentationContextItem(3);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetAbstractSyntax().GetName() == kCT);
    ASSERT_EQ(second->GetTransferSyntaxList().entries(), 2u);
    EXPECT_TRUE(second->GetTransferSyntaxList()[0]->GetUID() == kExplicit);
    EXPECT_TRUE(second->GetTransferSyntaxList()[1]->GetUID() == kImplicit);
    EXPECT_EQ(request.PresentationContextList()[2]->GetPresentationContextID(), 5);

    AAssociateRQPDU nearlyFull;
    PresentationContextProposals filler(kMR);
    filler.AddTransferSyntaxList(MakeList({kImplicit}));
    // Each call appends another context although the proposals are the same. 127 of the 128 places
    // are now taken, with IDs 1 to 253.
    for (int i = 0; i < 127; ++i)
        filler.AddToRequest(nearlyFull);
    proposals.AddToRequest(nearlyFull); // only its first list finds room
    ASSERT_EQ(nearlyFull.GetPresentationContextCount(), 128u);
    // The 128th context gets ID 2 * 128 - 1 = 255, the highest odd value that fits in one byte.
    const PresentationContextItem* last = nearlyFull.GetPresentationContextItem(255);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->GetAbstractSyntax().GetName() == kCT);
    EXPECT_TRUE(last->GetTransferSyntaxList()[0]->GetUID() == kJPEGLossless);
    proposals.AddToRequest(nearlyFull); // full: nothing, and no exception
    EXPECT_EQ(nearlyFull.GetPresentationContextCount(), 128u);
}

TEST(PresentationContextProposals, Text) {
    // These UIDs have no dictionary name, so the text shows "(Unknown)" after each of them. Lists
    // are numbered from 0, and the last line has no newline.
    PresentationContextProposals proposals("1.2.3.4");
    proposals.AddTransferSyntaxList(MakeList({"1.2.3.5"}));
    proposals.AddTransferSyntaxList(MakeList({"1.2.3.6", "1.2.3.7"}));
    EXPECT_EQ(std::string(proposals.ToString().data()),
              "Abstract Syntax = 1.2.3.4 (Unknown)\n"
              "2 transfer syntax lists:\n"
              "\tList 0 (1 transfer syntaxes)):\n"
              "\t\tTransfer Syntax = 1.2.3.5 (Unknown)\n"
              "\tList 1 (2 transfer syntaxes)):\n"
              "\t\tTransfer Syntax = 1.2.3.6 (Unknown)\n"
              "\t\tTransfer Syntax = 1.2.3.7 (Unknown)");
}

TEST(UsablePresentationContext, EqualityAndCopies) {
    const UsablePresentationContext none;
    // Valid IDs are odd, so 0 marks a context that has not been assigned.
    EXPECT_EQ(none.GetPresentationContextID(), 0);
    EXPECT_TRUE(none.GetAbstractSyntaxUID().IsNull());

    UsablePresentationContext one(1, UID(RWCString(kCT)), UID(RWCString(kExplicit)));
    UsablePresentationContext three(3, UID(RWCString(kCT)), UID(RWCString(kExplicit)));
    EXPECT_FALSE(one == three); // same syntaxes, other ID
    // Comparison with a UID ignores the ID and the transfer syntax, unlike comparison of two
    // contexts, which takes in all three values.
    EXPECT_TRUE(one == UID(RWCString(kCT))); // the abstract syntax alone
    EXPECT_FALSE(one == UID(RWCString(kExplicit)));
    three.SetPresentationContextID(1);
    EXPECT_TRUE(one == three);
    // The IDs are equal by now, so the transfer syntax alone causes the difference.
    three.SetTransferSyntaxUID(UID(RWCString(kJPEGLossless)));
    EXPECT_TRUE(one != three);

    UsablePresentationContext copy(three);
    EXPECT_TRUE(copy == three);
    // The reference makes the next line a self-assignment, which must leave the values intact.
    UsablePresentationContext& same = copy;
    copy = same;
    EXPECT_TRUE(copy == three);
    copy = one;
    EXPECT_TRUE(copy == one);
    // Changing the copy must not reach the object it was assigned from, which still reports CT.
    copy.SetAbstractSyntaxUID(UID(RWCString(kMR)));
    EXPECT_TRUE(copy.GetAbstractSyntaxUID() == kMR);
    EXPECT_TRUE(one.GetAbstractSyntaxUID() == kCT);
}

} // namespace
