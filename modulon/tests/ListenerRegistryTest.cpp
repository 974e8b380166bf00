/*
 * Exercises how a change handler registers listeners for images and frames, and how it passes
 * reports on to them and then to a parent handler. Tests add and remove Recorder listeners, read
 * the registry and its index back, or send reports and compare the lines heard. Where order
 * matters, several listeners write to one shared log. A report that names referenced images goes
 * to listeners whose key matches one of them, and a report with a null sequence goes to every
 * registered listener.
 */
#include <gtest/gtest.h>

#include "modulon/tests/ContainerDoubles.h"

#include <string>
#include <vector>

using namespace doubles;
using Lines = std::vector<std::string>;

namespace {

const char* const kU = "1.2.826.0.1.3680043.2.1125.1";
const char* const kV = "1.2.826.0.1.3680043.2.1125.2";

// One registration in plain values that a test can print and compare. Every-image registrations
// also get frame -1, with an empty uid.
struct Registration {
    std::string uid;
    int frame;  // -1: every frame
};

// The registrations a handler holds for one listener, in registry order.
std::vector<Registration> registrationsOf(const PSChangeHandler& handler, const PSChangeListener& listener) {
    std::vector<Registration> out;
    const PSChangeHandler::ListenerRegistry& registry = handler.getListenerRegistry();
    for (unsigned i = 0; i < registry.entries(); ++i) {
        const PSChangeHandler::RegisteredListener* r = registry.get(i);
        if (r->getPSChangeListener() != &listener)
            continue;
        const ImgFrmKey& key = r->getImageFrameKey();
        // Both questions are needed because an every-image key answers false to isAnyFrameKey.
        // Without the second one, its meaningless frame field would be listed as a real frame.
        out.push_back({key.getSOPInstanceUID().data(), key.isAnyFrameKey() || key.isAnyImageKey() ? -1 : key.getFrameNumber()});
    }
    return out;
}

// Gives one bracket per registration: the last character of the UID, then the frame, with a star
// for every image or every frame. Frame 3 of kU becomes [1,3], every frame of kV becomes [2,*],
// and an every-image registration becomes [*,*]. This works because kU and kV differ in their last
// digit.
std::string describe(const std::vector<Registration>& regs) {
    std::string s;
    for (const Registration& r : regs)
        s += "[" + (r.uid.empty() ? std::string("*") : r.uid.substr(r.uid.size() - 1)) + "," +
             (r.frame < 0 ? std::string("*") : std::to_string(r.frame)) + "]";
    return s;
}

// A sequence referencing frame 2 of image U.
ReferencedImageSequence* frame2OfU() {
    // The caller takes over the sequence; the tests hold it in a unique_ptr.
    auto* images = new ReferencedImageSequence;
    auto* item = new ReferencedImageSequenceItem;
    item->setReferencedSOPInstanceUIDElement(kU);
    item->setReferencedFrameNumberElement(new int[1]{2}, 1);
    images->addItem(item);
    return images;
}

// A handler that writes its own line when a report reaches it as a parent.
class LoggingParent : public PSChangeHandler {
public:
    // The log is borrowed and must outlive this handler. The override below does not call the base
    // class, so a report that arrives here goes no further.
    explicit LoggingParent(std::vector<std::string>* log) : itsLog(log) {}
    void elementUpdated(const RWCString& path, const ReferencedImageSequence*) override {
        itsLog->push_back(std::string("parent ") + path.data());
    }

private:
    std::vector<std::string>* itsLog;
};

}  // namespace

TEST(ListenerRegistry, OverlappingRegistrationsAreRefused) {
    // The steps are lambdas without captures, which convert to plain function pointers. The last
    // field is what describe must return after they have run.
    struct Case {
        const char* name;
        void (*steps)(PSChangeHandler&, PSChangeListener&);
        const char* left;
    };
    // A new registration is refused when it overlaps one the same listener already holds, and the
    // earlier one stays even if it is narrower: after frame 3, asking for every frame leaves
    // [1,3]. Registrations that do not overlap are both kept, in the order they were added.
    const Case cases[] = {
        {"same image twice", [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kU); h.addListener(l, kU); },
         "[1,*]"},
        {"frame after every frame",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kU); h.addListener(l, kU, 3); }, "[1,*]"},
        {"every frame after a frame",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kU, 3); h.addListener(l, kU); }, "[1,3]"},
        {"every image after a frame",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kU, 3); h.addListener(l, ""); }, "[1,3]"},
        {"anything after every image",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, ""); h.addListener(l, kV, 1); }, "[*,*]"},
        {"same frame twice",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kU, 3); h.addListener(l, kU, 3); }, "[1,3]"},
        {"two frames of one image",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kU, 3); h.addListener(l, kU, 4); },
         "[1,3][1,4]"},
        {"two images", [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, kV); h.addListener(l, kU, 4); },
         "[2,*][1,4]"},
        {"empty uid with a frame is every image",
         [](PSChangeHandler& h, PSChangeListener& l) { h.addListener(l, "", 5); h.addListener(l, kU); }, "[*,*]"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh handler and listener, so no registration carries over from the
        // case before.
        PSChangeHandler handler;
        Recorder listener;
        c.steps(handler, listener);
        EXPECT_EQ(c.left, describe(registrationsOf(handler, listener))) << c.name;
    }
}

TEST(ListenerRegistry, RemovalByFrameByImageAndAltogether) {
    PSChangeHandler handler;
    Recorder a, b;
    // Listener a now holds [1,3][1,4][2,*] and b holds every image. Overlap is judged per
    // listener, so b is accepted although its key covers the images of a.
    handler.addListener(a, kU, 3);
    handler.addListener(a, kU, 4);
    handler.addListener(a, kV);
    handler.addListener(b, "");

    handler.removeListener(a, kU, 3);
    EXPECT_EQ("[1,4][2,*]", describe(registrationsOf(handler, a)));
    handler.removeListener(a, kV, 0);  // a frame key never matches an every-frame registration
    EXPECT_EQ("[1,4][2,*]", describe(registrationsOf(handler, a)));
    // With frame 3 back, a has two frame registrations for kU again. Removal by UID without a
    // frame takes both and leaves the one for kV.
    handler.addListener(a, kU, 3);
    handler.removeListener(a, kU);
    EXPECT_EQ("[2,*]", describe(registrationsOf(handler, a)));
    handler.removeListener(b, kU);  // an every-image registration survives removal by a UID
    EXPECT_EQ("[*,*]", describe(registrationsOf(handler, b)));
    handler.removeListener(a, "", 7);  // an empty UID removes everything of the listener
    EXPECT_TRUE(registrationsOf(handler, a).empty());
    handler.removeListener(a);  // nothing left: nothing happens
    handler.removeListener(b, "");
    // The registry and its index must empty together; a key left in the index would still lead to
    // a listener that is no longer registered.
    EXPECT_EQ(0u, handler.getListenerRegistry().entries());
    EXPECT_EQ(0u, handler.getListenerRegistry().getIndex().entries());
}

TEST(ListenerRegistry, TheIndexKeepsOneListPerKeyInStepWithTheRegistrations) {
    PSChangeHandler handler;
    Recorder a, b, c;
    handler.addListener(a, kU, 2);
    handler.addListener(b, kU, 2);
    handler.addListener(c, "");
    handler.addListener(a, "", 9);  // refused: a overlaps itself
    // This is a reference to the live index, so the lookups below see each later change to the
    // registry.
    const auto& index = handler.getListenerRegistry().getIndex();
    EXPECT_EQ(64u, index.buckets());
    // There are three registrations but two keys: a and b share the list for frame 2 of kU, and c
    // is in the list for every image.
    EXPECT_EQ(2u, index.entries());
    ASSERT_NE(nullptr, index.find(ImgFrmKey(kU, 2)));
    EXPECT_EQ(2u, index.find(ImgFrmKey(kU, 2))->entries());

    // Removal without a key takes whatever a holds. The list for frame 2 of kU stays because b is
    // still in it.
    handler.removeListener(a);
    ASSERT_NE(nullptr, index.find(ImgFrmKey(kU, 2)));
    EXPECT_EQ(1u, index.find(ImgFrmKey(kU, 2))->entries());
    EXPECT_EQ(&b, index.find(ImgFrmKey(kU, 2))->get(0));
    handler.removeListener(b, kU, 2);
    // Once its last listener has gone, the key itself leaves the index, so find returns null and
    // not an empty list.
    EXPECT_EQ(nullptr, index.find(ImgFrmKey(kU, 2)));
    EXPECT_NE(nullptr, index.find(ImgFrmKey::itsAnyImageKey));

    // Many keys: the index grows its buckets as it fills.
    std::vector<Recorder> many(60);
    // The vector is sized beforehand and must not grow during the loop, because the registry
    // refers to listeners by address.
    for (int i = 0; i < 60; ++i)
        handler.addListener(many[static_cast<size_t>(i)], kV, i);
    // Frames 0 to 59 of kV make 60 keys, and the every-image key of c is the 61st. The buckets
    // have gone from 64 to 130 by then.
    EXPECT_EQ(61u, index.entries());
    EXPECT_EQ(130u, index.buckets());
    for (Recorder& r : many)
        handler.removeListener(r);
    // Only the every-image key of c is left.
    EXPECT_EQ(1u, index.entries());
}

TEST(ListenerRegistry, ReportsReachTheListenersTheirImagesReference) {
    std::unique_ptr<ReferencedImageSequence> images(frame2OfU());
    struct Case {
        const char* name;
        const char* uid;
        int frame;  // -1: every frame
        bool hearsFiltered;
    };
    // The filtered report references frame 2 of kU. A listener hears it if registered for that
    // frame, for every frame of kU, or for every image, where the 7 given along with an empty UID
    // makes no difference.
    const Case cases[] = {
        {"frame 2 of U", kU, 2, true},         {"every frame of U", kU, -1, true}, {"every image", "", -1, true},
        {"every image, frame 7", "", 7, true}, {"frame 3 of U", kU, 3, false},     {"another image", kV, -1, false},
        {"frame 2 of another image", kV, 2, false},
    };
    for (const Case& c : cases) {
        PSChangeHandler handler;
        Recorder listener;
        // Every frame has to be asked for through the call without a frame argument. Passing -1 on
        // would register for a frame numbered -1, which is a different key.
        if (c.frame < 0)
            handler.addListener(listener, c.uid);
        else
            handler.addListener(listener, c.uid, c.frame);
        handler.elementUpdated("filtered", images.get());
        // A null sequence sets no filter, so every case expects this second report, including
        // those that miss the first.
        handler.elementUpdated("unfiltered", nullptr);
        Lines expected;
        if (c.hearsFiltered)
            expected.push_back("elementUpdated filtered");
        expected.push_back("elementUpdated unfiltered");
        EXPECT_EQ(expected, listener.heard()) << c.name;
    }
}

TEST(ListenerRegistry, AListenerHearsAReportOnceWhateverItsRegistrations) {
    std::unique_ptr<ReferencedImageSequence> images(frame2OfU());
    // The second item names kV without any frame number, so the report now concerns frame 2 of kU
    // and kV as a whole.
    auto* second = new ReferencedImageSequenceItem;
    second->setReferencedSOPInstanceUIDElement(kV);
    images->addItem(second);

    PSChangeHandler handler;
    Recorder twice, other;
    // Both registrations of this listener match the report, one through each item, yet it must be
    // told a single time.
    handler.addListener(twice, kU, 2);
    handler.addListener(twice, kV);
    handler.addListener(other, kU, 9);
    // Neither registration matches. Frame 9 of kU is not referenced, and an image referenced
    // without frame numbers does not reach a listener registered for a single frame of it, such as
    // frame 1 of kV.
    handler.addListener(other, kV, 1);
    handler.sequenceItemAdded("S", nullptr, nullptr, images.get());
    EXPECT_EQ(Lines{"sequenceItemAdded S"}, twice.heard());
    EXPECT_TRUE(other.heard().empty());
}

TEST(ListenerRegistry, ListenersHearInAddressOrderAndTheParentLast) {
    std::vector<std::string> log;
    // Elements of an array have ascending addresses. The listeners are registered as third, first,
    // second and under different keys, so the order in the log can come neither from registration
    // nor from the kind of key.
    Recorder listeners[3] = {Recorder(&log, "first"), Recorder(&log, "second"), Recorder(&log, "third")};
    LoggingParent parent(&log);
    PSChangeHandler handler;
    handler.setPSChangeHandler(parent);
    handler.addListener(listeners[2], "");
    handler.addListener(listeners[0], kU);
    handler.addListener(listeners[1], "", 4);

    // With no images named, all three listeners are told whatever their keys, and the parent
    // writes its line after them.
    handler.elementUpdated("P", nullptr);
    EXPECT_EQ((Lines{"first elementUpdated P", "second elementUpdated P", "third elementUpdated P", "parent P"}), log);

    // Without a parent the report stops at the listeners.
    PSChangeHandler alone;
    Recorder only(&log, "only");
    alone.addListener(only, "");
    log.clear();
    alone.sequenceAllItemsAdded("N", nullptr, nullptr);
    EXPECT_EQ(Lines{"only sequenceAllItemsAdded N"}, log);
}

TEST(ListenerRegistry, EveryReportIsDeliveredToListenersThenToTheParent) {
    PSChangeHandler parent, child;
    child.setPSChangeHandler(parent);
    // The two listeners share one log, so it shows the sequence across both handlers and not just
    // what each of them heard.
    std::vector<std::string> log;
    Recorder atChild(&log, "child"), atParent(&log, "parent");
    child.addListener(atChild, "");
    parent.addListener(atParent, "");

    // Each kind of report is sent once to the child. Its own listener must be told before the
    // report climbs to the parent, so the expected lines come in pairs, child then parent.
    child.sequenceItemAdded("A", nullptr, nullptr, nullptr);
    child.sequenceItemRemoved("R", nullptr, nullptr, nullptr);
    child.sequenceItemUpdated("U", nullptr, nullptr, "path", nullptr);
    child.sequenceAllItemsRemoved("AR", nullptr, nullptr);
    child.sequenceAllItemsAdded("AA", nullptr, nullptr);
    child.elementUpdated("E", nullptr);
    EXPECT_EQ((Lines{"child sequenceItemAdded A", "parent sequenceItemAdded A", "child sequenceItemRemoved R",
                     "parent sequenceItemRemoved R", "child sequenceItemUpdated U path",
                     "parent sequenceItemUpdated U path", "child sequenceAllItemsRemoved AR",
                     "parent sequenceAllItemsRemoved AR", "child sequenceAllItemsAdded AA",
                     "parent sequenceAllItemsAdded AA", "child elementUpdated E", "parent elementUpdated E"}),
              log);
}

TEST(ListenerRegistry, ListenersMayComeAndGoWhileTheyAreTold) {
    // A listener that, when told, removes a later one and adds a new one.
    struct Meddler : public Recorder {
        Meddler(std::vector<std::string>* log, PSChangeHandler* handler) : Recorder(log, "meddler"), itsHandler(handler) {}
        void elementUpdated(const RWCString& path, const ReferencedImageSequence* images) override {
            // The line is logged first; the registry is then changed while the handler is still in
            // the middle of delivering this report.
            Recorder::elementUpdated(path, images);
            if (victim)
                itsHandler->removeListener(*victim);
            if (newcomer)
                itsHandler->addListener(*newcomer, "");
        }
        PSChangeHandler* itsHandler;
        Recorder* victim = nullptr;
        Recorder* newcomer = nullptr;
    };
    std::vector<std::string> log;
    PSChangeHandler handler;
    // Addresses ascend in array order: the meddler is told first.
    struct Trio {
        Meddler meddler;
        Recorder victim;
        Recorder newcomer;
    };
    // Members of a struct lie in memory in the order declared, so the victim and the newcomer both
    // come after the meddler in the telling order.
    Trio trio{Meddler(&log, &handler), Recorder(&log, "victim"), Recorder(&log, "newcomer")};
    trio.meddler.victim = &trio.victim;
    trio.meddler.newcomer = &trio.newcomer;
    handler.addListener(trio.meddler, "");
    handler.addListener(trio.victim, "");

    handler.elementUpdated("one", nullptr);
    // The removed victim still hears this report and the newcomer does not: who is told is settled
    // before the first listener is called. A listener removed during a report must therefore stay
    // alive until the report is over.
    EXPECT_EQ((Lines{"meddler elementUpdated one", "victim elementUpdated one"}), log);
    log.clear();
    trio.meddler.victim = nullptr;
    trio.meddler.newcomer = nullptr;
    // The meddler changes nothing this time, so this report shows that both earlier changes took
    // effect once the first one had finished.
    handler.elementUpdated("two", nullptr);
    EXPECT_EQ((Lines{"meddler elementUpdated two", "newcomer elementUpdated two"}), log);
}

TEST(ListenerRegistry, HandlerCopiesKeepTheParentPointerButNoListeners) {
    PSChangeHandler parent, original;
    original.setPSChangeHandler(parent);
    Recorder listener;
    original.addListener(listener, "");

    // Listeners registered with one handler do not follow its copy. The parent is taken over as a
    // pointer, so both handlers report to the same object.
    PSChangeHandler copy(original);
    EXPECT_EQ(&parent, copy.getPSChangeHandler());
    EXPECT_EQ(0u, copy.getListenerRegistry().entries());

    PSChangeHandler assigned;
    Recorder own;
    assigned.addListener(own, kU);
    // Assignment replaces the parent pointer but leaves the target's own registrations alone: own
    // stays registered for kU, and the listener of the original is not brought in.
    assigned = original;
    EXPECT_EQ(&parent, assigned.getPSChangeHandler());
    EXPECT_EQ("[1,*]", describe(registrationsOf(assigned, own)));
    EXPECT_TRUE(registrationsOf(assigned, listener).empty());
    EXPECT_TRUE(copy == copy);
    // Having the same parent is not enough to make two handlers equal.
    EXPECT_FALSE(copy == original);
}
