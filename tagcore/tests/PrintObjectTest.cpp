// The print management objects without a network: their UIDs, regeneration, children, reference sequences
// and the in-use counter.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/AbstractAnnotationBox.h"
#include "tagcore/dimse/AbstractFilmBox.h"
#include "tagcore/dimse/AbstractImageBox.h"
#include "tagcore/dimse/AbstractLUTBox.h"
#include "tagcore/dimse/AbstractOverlayBox.h"
#include "tagcore/dimse/AbstractPresentationLUTBox.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/AbstractPrintOverlayBox.h"
#include "tagcore/dimse/AbstractPrinter.h"
#include "tagcore/dimse/PrintReferences.h"
#include "tagcore/element/VR.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PrintLoopback.h"

namespace {

using namespace print_test;

// A meta object with the default GetNewSOPInstanceUID.
class DefaultMeta : public RecordingMeta {
public:
    // The qualified call runs the base version without virtual dispatch, so RecordingMeta's own
    // naming is passed over. The tests below therefore set instance UIDs by hand wherever they
    // compare them.
    int GetNewSOPInstanceUID(const UID& sopClass, UID& instance) override {
        return AbstractFilmSession::GetNewSOPInstanceUID(sopClass, instance);
    }
};

std::string Str(const UID& uid) {
    return static_cast<const char*>(uid);
}

// An absent sequence and an empty one both count as 0, so a result of 0 does not tell the two
// apart.
size_t Items(DICOMDataObject& object, unsigned short group, unsigned short element) {
    SequenceVR* sequence = PrintReferences::Sequence(object, group, element);
    return sequence ? sequence->Entries() : 0;
}

// The sequence must exist and hold more than i items, since neither the pointer nor the zero-based
// index is checked here.
std::string ItemInstance(DICOMDataObject& object, unsigned short group, unsigned short element, size_t i) {
    RWCString uid;
    (*PrintReferences::Sequence(object, group, element)->GetSequenceArray())[i]->GetString(0x0008, 0x1155,
                                                                                           uid);
    return uid.data();
}

class PrintObject : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tests share the loaded dictionaries.
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

TEST_F(PrintObject, NewObjectsAndTheirRegeneratedUIDs) {
    DefaultMeta meta;
    AbstractPrintJob job(meta);
    // The printer has a fixed, well-known instance UID, so it is complete from construction. A
    // print job starts with its class only and gets its instance later, from a reference item.
    EXPECT_EQ(Str(meta.GetPrinterObject().State().InstanceUID()), "1.2.840.10008.5.1.1.17");
    EXPECT_EQ(Str(meta.GetPrinterObject().State().ClassUID()), "1.2.840.10008.5.1.1.16");
    EXPECT_EQ(Str(job.State().ClassUID()), "1.2.840.10008.5.1.1.14");
    EXPECT_TRUE(job.State().InstanceUID().IsNull());

    AbstractFilmBox box(meta);
    for (int i = 0; i < 3; ++i)
        box.Add(new AbstractImageBox(meta));
    // ProtoGen empties the list of image boxes besides renewing the film box's own UIDs, so
    // children have to be added after it, not before.
    EXPECT_EQ(box.ProtoGen(), 1);
    EXPECT_EQ(box.GetImageBoxes().entries(), 0u);
    EXPECT_EQ(Str(box.State().ClassUID()), "1.2.840.10008.5.1.1.2");
    // The default's "You.Need.To.Override.This.For.An.SCP" is no UID: the instance stays empty.
    EXPECT_TRUE(box.State().InstanceUID().IsNull());

    // The grayscale meta has no VOI LUT box message, but a presentation LUT box one.
    AbstractLUTBox lut(meta);
    // A class UID is planted first so that the failing ProtoGen has something to clear: on failure
    // the old name must not survive.
    lut.State().ClassUID().Set("1.2.3", -1);
    EXPECT_EQ(lut.ProtoGen(), 0);
    EXPECT_TRUE(lut.State().ClassUID().IsNull());
    EXPECT_TRUE(lut.State().InstanceUID().IsNull());
    AbstractPresentationLUTBox presentation(meta);
    EXPECT_EQ(presentation.ProtoGen(), 1);
    EXPECT_EQ(Str(presentation.State().ClassUID()), "1.2.840.10008.5.1.1.23");
    AbstractImageBox image(meta);
    EXPECT_EQ(image.ProtoGen(), 1);
    EXPECT_EQ(Str(image.State().ClassUID()), "1.2.840.10008.5.1.1.4");
}

TEST_F(PrintObject, DeleteAllOfAnImageBoxDeletesEveryKindOfChild) {
    DefaultMeta meta;
    AbstractImageBox image(meta);
    image.Add(new AbstractOverlayBox(meta));
    image.Add(new AbstractLUTBox(meta));
    image.Add(new AbstractPrintOverlayBox(meta));
    image.Add(new AbstractPresentationLUTBox(meta));
    EXPECT_EQ(image.DeleteAll(), 1);
    // The four kinds of children sit in separate lists, and as the counts are unsigned, a sum of 0
    // means that each list is empty.
    EXPECT_EQ(image.GetOverlayBoxes().entries() + image.GetLUTBoxes().entries() +
                  image.GetPrintOverlayBoxes().entries() + image.GetPresentationLUTBoxes().entries(),
              0u); // and LeakSanitizer sees the four deleted
}

// Image boxes take their UIDs from the printer's (2010,0510).
TEST_F(PrintObject, ImageBoxesTakeTheirUIDsFromTheFilmBox) {
    struct Case {
        const char* name;
        int items; // -1: no (2010,0510); -2: an element that is no sequence
        int result;
        const char* first;
        const char* second;
    } cases[] = {
        {"two boxes, three items", 3, 1, "1.9.1", "1.9.2"},
        {"empty sequence", 0, 1, "", ""},
        {"no sequence", -1, 0, "", ""},
        {"not a sequence", -2, 0, "", ""},
    };
    // Items are matched to boxes by position: with items 1.9.1, 1.9.2 and 1.9.3 and two boxes, the
    // first two are taken and the third is ignored. An empty sequence still succeeds and leaves
    // both UIDs empty, while a missing or mistyped element gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultMeta meta;
        AbstractFilmBox box(meta);
        box.Add(new AbstractImageBox(meta));
        AbstractImageBox* second = new AbstractImageBox(meta);
        second->Add(new AbstractPresentationLUTBox(meta));
        // The LUT box needs its UID before SetImageBoxInstanceUIDS runs, because that call copies
        // it into the image box's (2050,0500).
        second->GetPresentationLUTBoxes()[0]->State().InstanceUID().Set("1.9.9", -1);
        box.Add(second);
        MVRFactory<VR> factory(box);
        if (c.items == -2)
            box.Push(new VR(0x2010, 0x0510, UID(RWCString("1.2"))));
        // The loop below adds nothing for a count of 0, so the empty sequence has to be pushed
        // explicitly. For 3, AddReferenceSequence creates the sequence with its first item.
        if (c.items == 0)
            box.Push(factory.GetSequenceVR(0x2010, 0x0510));
        for (int i = 1; i <= c.items; ++i)
            box.AddReferenceSequence(0x2010, 0x0510, RWCString(kGrayImageBox),
                                     RWCString(("1.9." + std::to_string(i)).c_str()));
        EXPECT_EQ(box.SetImageBoxInstanceUIDS(), c.result);
        EXPECT_EQ(Str(box.GetImageBoxes()[0]->State().InstanceUID()), c.first);
        EXPECT_EQ(Str(box.GetImageBoxes()[1]->State().InstanceUID()), c.second);
        if (c.items > 0) {
            EXPECT_EQ(Str(box.GetImageBoxes()[1]->State().ClassUID()), kGrayImageBox);
            ASSERT_EQ(Items(*second, 0x2050, 0x0500), 1u)
                << "the box refers to its first presentation LUT box";
            EXPECT_EQ(ItemInstance(*second, 0x2050, 0x0500, 0), "1.9.9");
        }
    }
    // Without image boxes there is nothing to take.
    DefaultMeta meta;
    AbstractFilmBox empty(meta);
    // Success even though (2010,0510) is absent; the same absence gives 0 as soon as the film box
    // has an image box.
    EXPECT_EQ(empty.SetImageBoxInstanceUIDS(), 1);
}

TEST_F(PrintObject, ReferencesAndResync) {
    DefaultMeta meta;
    DICOMDataObject holder(TCEndian::LittleEndian);
    MVRFactory<VR> factory(holder);
    holder.Push(factory.GetSequenceVR(0x2000, 0x0500));
    VR* sequence = holder.GetVR(0x2000, 0x0500);
    const UID box{RWCString(kFilmBox)}, one{RWCString("1.5.1")};
    // AddItem works on an element that already exists. Repeating a pair succeeds without adding a
    // second item, so the count stays at 1.
    EXPECT_EQ(PrintReferences::AddItem(sequence, box, one), 1);
    EXPECT_EQ(PrintReferences::AddItem(sequence, box, one), 1) << "named already";
    EXPECT_EQ(Items(holder, 0x2000, 0x0500), 1u);
    holder.Push(factory.GetVR(0x0010, 0x0010, RWCString("DOE"), ' '));
    EXPECT_EQ(PrintReferences::AddItem(holder.GetVR(0x0010, 0x0010), box, one), 0) << "no sequence";

    // The session's resync lists its film boxes and has each refer back to it.
    meta.State().InstanceUID().Set("1.5.0", -1);
    meta.State().ClassUID().Set(kSession, -1);
    EXPECT_EQ(meta.ResyncAbstractFilmBoxs(), 0) << "the session has no (2000,0500)";
    MVRFactory<VR> metaFactory(meta);
    // The resync fills (2000,0500) but does not create it, so without this push it would return 0
    // again.
    meta.Push(metaFactory.GetSequenceVR(0x2000, 0x0500));
    for (const char* uid : {"1.5.1", "1.5.2"}) {
        AbstractFilmBox* film = new AbstractFilmBox(meta);
        film->State().InstanceUID().Set(uid, -1);
        film->State().ClassUID().Set(kFilmBox, -1);
        meta.Add(film);
    }
    EXPECT_EQ(meta.ResyncAbstractFilmBoxs(), 1);
    ASSERT_EQ(Items(meta, 0x2000, 0x0500), 2u);
    EXPECT_EQ(ItemInstance(meta, 0x2000, 0x0500, 1), "1.5.2");
    // The test never pushes (2010,0500) into the film boxes; the resync puts the back reference
    // there itself.
    EXPECT_EQ(ItemInstance(*meta.GetFilmBoxes()[1], 0x2010, 0x0500, 0), "1.5.0");

    // Overlay and print overlay boxes share (2020,0130): the last resync decides.
    AbstractImageBox image(meta);
    MVRFactory<VR> imageFactory(image);
    image.Push(imageFactory.GetSequenceVR(0x2020, 0x0130));
    image.Add(new AbstractOverlayBox(meta));
    image.GetOverlayBoxes()[0]->State().InstanceUID().Set("1.6.1", -1);
    image.Add(new AbstractPrintOverlayBox(meta));
    image.GetPrintOverlayBoxes()[0]->State().InstanceUID().Set("1.6.2", -1);
    // Each resync replaces the list instead of appending: after both calls there is one item,
    // 1.6.2, and 1.6.1 is gone. Swapping the calls would change which kind of box is listed.
    EXPECT_EQ(image.ResyncAbstractOverlayBoxs(), 1);
    EXPECT_EQ(image.ResyncAbstractPrintOverlayBoxs(), 1);
    ASSERT_EQ(Items(image, 0x2020, 0x0130), 1u);
    EXPECT_EQ(ItemInstance(image, 0x2020, 0x0130, 0), "1.6.2");
}

TEST_F(PrintObject, PrintJobTakesTheFirstItemOfItsClass) {
    DefaultMeta meta;
    AbstractPrintJob job(meta);
    EXPECT_EQ(job.ProtoGen(), 0) << "no sequence";
    // ProtoGen of a job searches the items by class rather than making up a UID. The film box item
    // 7.1 is passed over, and once 7.2 with the print job class follows, that one is taken.
    job.AddReferenceSequence(0x2100, 0x0500, RWCString("1.2.840.10008.5.1.1.2"), RWCString("7.1"));
    EXPECT_EQ(job.ProtoGen(), 0) << "an item of another class only";
    job.AddReferenceSequence(0x2100, 0x0500, RWCString(kPrintJob), RWCString("7.2"));
    EXPECT_EQ(job.ProtoGen(), 1);
    EXPECT_EQ(Str(job.State().InstanceUID()), "7.2");
}

TEST_F(PrintObject, LeafCopiesKeepDataUIDsCounterAndMeta) {
    DefaultMeta meta;
    AbstractAnnotationBox box(meta);
    MVRFactory<VR> factory(box);
    box.Push(factory.GetVR(0x2030, 0x0020, RWCString("LEFT MLO"), ' '));
    box.State().InstanceUID().Set("1.7.1", -1);
    box.State().ClassUID().Set(kAnnotationBox, -1);
    box.State().InUse().store(3);
    AbstractAnnotationBox copy(box);
    DefaultMeta other;
    AbstractAnnotationBox assigned(other);
    // Assignment also switches the target from its own meta to the source's, so that meta must
    // outlive the assigned box.
    assigned = box;
    for (AbstractAnnotationBox* made : {&copy, &assigned}) {
        RWCString text;
        EXPECT_TRUE(made->GetString(0x2030, 0x0020, text));
        EXPECT_EQ(std::string(text.data()), "LEFT MLO");
        EXPECT_EQ(Str(made->State().InstanceUID()), "1.7.1");
        EXPECT_EQ(Str(made->State().ClassUID()), kAnnotationBox);
        EXPECT_EQ(made->State().GetInUse(), 3);
        EXPECT_EQ(&made->Meta(), &meta);
        // The counter is copied by value. Zeroing it in the first copy leaves the second at 3 for
        // its own check, and the original needs its own reset after the loop.
        made->State().InUse().store(0);
    }
    box.State().InUse().store(0);
}

TEST_F(PrintObject, DeleteAllWaitsUntilTheCounterIsBack) {
    DefaultMeta meta;
    AbstractFilmBox box(meta);
    box.Add(new AbstractImageBox(meta));
    // Raised before the thread starts, so DeleteAll is certain to find the box in use unless the
    // thread has already let go.
    box.State().InUse().store(1);
    std::atomic<bool> released{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The flag is set before the counter drops. In the other order DeleteAll could return and
        // the check below could still read false.
        released = true;
        box.State().InUse().store(0);
    });
    // EXPECT rather than ASSERT matters here: an early return would destroy a joinable thread,
    // which terminates the program, while it still refers to the local box and flag.
    EXPECT_EQ(box.DeleteAll(), 1);
    EXPECT_TRUE(released.load()) << "returned only after the other thread let go";
    EXPECT_EQ(box.GetImageBoxes().entries(), 0u);
    user.join();
}

} // namespace
