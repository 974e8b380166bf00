/*
 * Checks how a change deep in a presentation state is reported upward, with each container putting
 * its own name in front of the path before passing it to its parent. Tree builds a chain of
 * containers with a recorder at every level, and the tests compare the recorded lines after
 * attribute changes, child replacements and list changes. The path depends on parent pointers, so
 * copies and assignments are checked for what they detach, what they adopt again and what they
 * leave silent. The last tests fix the printed texts.
 */
#include <gtest/gtest.h>

#include "modulon/tests/ContainerDoubles.h"

#include <memory>
#include <string>
#include <vector>

using namespace doubles;
using Lines = std::vector<std::string>;

namespace {

// IOD -> study entity -> study module -> procedure code sequence -> one item, with a recorder at
// every level.
// The recorders are declared first so that they outlive the containers they listen to.
struct Tree {
    Recorder atItem, atSequence, atModule, atEntity, atIOD;
    GrayscaleSoftcopyPresentationStateCompositeIOD iod;
    // These pointers are plain shortcuts into the tree. They are not updated when a test replaces
    // or removes a child, so after such a step the tests go through the parent's getter.
    StudyInformationEntity* entity = new StudyInformationEntity;
    GeneralStudyModule* module = new GeneralStudyModule;
    ProcedureCodeSequenceItem* item = new ProcedureCodeSequenceItem;

    // Joins the tree first and adds the recorders last, so the reports caused by building it are
    // not recorded and each test starts with empty lists.
    Tree() {
        iod.setStudyInformationEntity(entity);
        entity->setGeneralStudyModule(module);
        module->getProcedureCodeSequenceElement().addItem(item);
        item->addListener(atItem, "");
        sequence().addListener(atSequence, "");
        module->addListener(atModule, "");
        entity->addListener(atEntity, "");
        iod.addListener(atIOD, "");
    }
    // Goes through the module pointer, so it gives the original module's sequence even if the
    // entity has been given another module.
    ProcedureCodeSequence& sequence() { return module->getProcedureCodeSequenceElement(); }
    // Empties what was heard but leaves the recorders registered, so a test can set up state first
    // and then look at one step alone.
    void clear() {
        for (Recorder* r : {&atItem, &atSequence, &atModule, &atEntity, &atIOD})
            r->clear();
    }
};

// The tail that the paths share from the module upward, starting at the item; each test writes out
// the prefixes of the higher levels itself.
const char* const kCodeValuePath = "ProcedureCodeSequenceItem.CodeValueElement";

}  // namespace

TEST(ReportPaths, AnItemAttributeChangeClimbsEveryLevelWithItsPath) {
    Tree t;
    t.item->setCodeValueElement("T-04000");

    EXPECT_EQ(Lines{"elementUpdated ProcedureCodeSequenceItem.CodeValueElement"}, t.atItem.heard());
    // The sequence uses a different callback, which carries its own class name apart from the
    // path. The path gains the sequence's element name, and the module then has just its class
    // name to add.
    EXPECT_EQ(Lines{"sequenceItemUpdated ProcedureCodeSequence "
                    "ProcedureCodeSequenceElement.ProcedureCodeSequenceItem.CodeValueElement"},
              t.atSequence.heard());
    EXPECT_EQ(Lines{"elementUpdated GeneralStudyModule.ProcedureCodeSequenceElement." + std::string(kCodeValuePath)},
              t.atModule.heard());
    EXPECT_EQ(Lines{"elementUpdated StudyInformationEntity.GeneralStudyModule.ProcedureCodeSequenceElement." +
                    std::string(kCodeValuePath)},
              t.atEntity.heard());
    // The full path is the item's own path with one prefix for each of the sequence, module,
    // entity and IOD. A level that passed the report on unchanged, or added its name twice, would
    // show here.
    EXPECT_EQ(Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.StudyInformationEntity."
                    "GeneralStudyModule.ProcedureCodeSequenceElement." +
                    std::string(kCodeValuePath)},
              t.atIOD.heard());
}

TEST(ReportPaths, ModuleAttributesAndChildReplacementsArePrefixedOncePerLevel) {
    Tree t;
    t.module->setStudyIDElement("S1");
    // Reports travel upward only: the sequence and the item lie below the module and hear nothing
    // of its own attributes.
    EXPECT_TRUE(t.atItem.heard().empty());
    EXPECT_TRUE(t.atSequence.heard().empty());
    EXPECT_EQ(Lines{"elementUpdated GeneralStudyModule.StudyIDElement"}, t.atModule.heard());
    EXPECT_EQ(Lines{"elementUpdated StudyInformationEntity.GeneralStudyModule.StudyIDElement"}, t.atEntity.heard());
    EXPECT_EQ(Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.StudyInformationEntity."
                    "GeneralStudyModule.StudyIDElement"},
              t.atIOD.heard());

    t.clear();
    GeneralStudyModule* current = t.entity->getGeneralStudyModule();
    // The setter has to recognise the pointer it already holds. Releasing the old module before
    // storing the new one would leave the entity with a dead pointer.
    t.entity->setGeneralStudyModule(current);  // the same module: nothing at all
    EXPECT_TRUE(t.atEntity.heard().empty());
    EXPECT_EQ(current, t.entity->getGeneralStudyModule());

    auto* replacement = new GeneralStudyModule;
    t.entity->setGeneralStudyModule(replacement);
    // A replaced child is named as a whole, so the path stops at the module and no attribute
    // follows.
    EXPECT_EQ(Lines{"elementUpdated StudyInformationEntity.GeneralStudyModule"}, t.atEntity.heard());
    EXPECT_EQ(Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.StudyInformationEntity."
                    "GeneralStudyModule"},
              t.atIOD.heard());
    // Without this parent pointer the new module would be stored but its later changes would end
    // at the module itself.
    EXPECT_EQ(t.entity, replacement->getPSChangeHandler());

    // The new module is adopted: its changes reach the entity.
    t.clear();
    replacement->setStudyIDElement("S2");
    EXPECT_EQ(Lines{"elementUpdated StudyInformationEntity.GeneralStudyModule.StudyIDElement"}, t.atEntity.heard());

    // Null removes the module and is reported as well.
    t.clear();
    t.entity->setGeneralStudyModule(nullptr);
    EXPECT_EQ(nullptr, t.entity->getGeneralStudyModule());
    // The path is the same as for a replacement, so a listener has to ask the entity whether a
    // module is still there.
    EXPECT_EQ(Lines{"elementUpdated StudyInformationEntity.GeneralStudyModule"}, t.atEntity.heard());
}

TEST(ReportPaths, SequenceListChangesReachTheParentOnlyWithTheEmptyName) {
    Tree t;
    auto* second = new ProcedureCodeSequenceItem;
    // Four list changes follow, an add, a remove, a clear and another add, and each has to give
    // exactly one report. The clear also takes out the item put in by the constructor, so t.item
    // is no longer part of the tree.
    t.sequence().addItem(second);
    t.sequence().removeItem(second);
    t.sequence().clearAndDestroy();
    t.sequence().addItem(new ProcedureCodeSequenceItem);

    // The sequence's own listeners hear none of its list changes.
    EXPECT_TRUE(t.atSequence.heard().empty());
    EXPECT_TRUE(t.atItem.heard().empty());
    // The module's path is its name followed by a bare Element, as the sequence gives no name for
    // a list change. An item's change would read ProcedureCodeSequenceElement at that place. The
    // extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((Lines{"elementUpdated GeneralStudyModule.Element", "elementUpdated GeneralStudyModule.Element",
                     "elementUpdated GeneralStudyModule.Element", "elementUpdated GeneralStudyModule.Element"}),
              t.atModule.heard());
    // Each of the four changes climbs on to the top, one report apiece.
    EXPECT_EQ(4u, t.atIOD.heard().size());
    EXPECT_EQ("elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.StudyInformationEntity."
              "GeneralStudyModule.Element",
              t.atIOD.heard()[0]);
}

TEST(ReportPaths, ANestedSequenceReportsThroughTheItemThatEmbedsIt) {
    ReferencedSeriesSequence series;
    auto* seriesItem = new ReferencedSeriesSequenceItem;
    series.addItem(seriesItem);
    auto* image = new ReferencedImageSequenceItem;
    // The image sequence is a member of the series item, so a change of the image passes through
    // two sequences and the item between them.
    seriesItem->getReferencedImageSequenceElement().addItem(image);

    Recorder atImages, atSeriesItem, atSeries;
    seriesItem->getReferencedImageSequenceElement().addListener(atImages, "");
    seriesItem->addListener(atSeriesItem, "");
    series.addListener(atSeries, "");

    image->setReferencedSOPInstanceUIDElement("1.2.3");
    // The inner path is what the embedded sequence reports. The outer one is the same path after
    // the series item has put its class and element name in front, and the outer sequence adds one
    // more prefix to that.
    const std::string inner = "ReferencedImageSequenceElement.ReferencedImageSequenceItem.ReferencedSOPInstanceUIDElement";
    const std::string outer = "ReferencedSeriesSequenceItem.ReferencedSeriesSequenceElement." + inner;
    EXPECT_EQ(Lines{"sequenceItemUpdated ReferencedImageSequence " + inner}, atImages.heard());
    EXPECT_EQ(Lines{"elementUpdated " + outer}, atSeriesItem.heard());
    EXPECT_EQ(Lines{"sequenceItemUpdated ReferencedSeriesSequence ReferencedSeriesSequenceElement." + outer},
              atSeries.heard());

    // Adding to the embedded sequence is a change of the embedding item's own element.
    atSeriesItem.clear();
    atSeries.clear();
    seriesItem->getReferencedImageSequenceElement().addItem(new ReferencedImageSequenceItem);
    // Here a list change does arrive with a full element name, unlike at the study module, where
    // just Element is left after the class name.
    EXPECT_EQ(Lines{"elementUpdated ReferencedSeriesSequenceItem.ReferencedSeriesSequenceElement"},
              atSeriesItem.heard());
    EXPECT_EQ(Lines{"sequenceItemUpdated ReferencedSeriesSequence "
                    "ReferencedSeriesSequenceElement.ReferencedSeriesSequenceItem.ReferencedSeriesSequenceElement"},
              atSeries.heard());

    // The same holds for a copy of the embedding item put into another sequence.
    ReferencedSeriesSequence other;
    auto* copied = new ReferencedSeriesSequenceItem(*seriesItem);
    other.addItem(copied);
    Recorder atOther;
    other.addListener(atOther, "");
    // This works only if the copy has made itself the parent of its embedded sequence. Had the
    // pointer been copied, the report would go to the item copied from and atOther would stay
    // empty.
    copied->getReferencedImageSequenceElement().at(0)->setReferencedSOPClassUIDElement("1.2.840.10008.5.1.4.1.1.7");
    ASSERT_EQ(1u, atOther.heard().size());
    EXPECT_NE(std::string::npos, atOther.heard()[0].find("ReferencedSOPClassUIDElement"));

    // And for an assigned item: its embedded sequence reports to it (the item itself has left its
    // parent and keeps its own listeners).
    ReferencedSeriesSequenceItem assigned;
    Recorder atAssigned;
    assigned.addListener(atAssigned, "");
    // The recorder is added before the assignment, so the report below also shows that the
    // listeners stayed.
    assigned = *seriesItem;
    EXPECT_EQ(&assigned, assigned.getReferencedImageSequenceElement().getPSChangeHandler());
    // Position 1 exists because a second image was added to the source above. The same attribute
    // is changed as in the first step, so the expected path is again the outer one.
    assigned.getReferencedImageSequenceElement().at(1)->setReferencedSOPInstanceUIDElement("9.8");
    EXPECT_EQ(Lines{"elementUpdated " + outer}, atAssigned.heard());
    assigned.removeListener(atAssigned);

    // The recorders in this test are declared after the objects they listen to and are destroyed
    // first, so they have to be taken off here.
    seriesItem->getReferencedImageSequenceElement().removeListener(atImages);
    seriesItem->removeListener(atSeriesItem);
    series.removeListener(atSeries);
    other.removeListener(atOther);
}

TEST(ReportPaths, CopiesTakeNeitherParentNorListenersAndParentTheirChildren) {
    Tree t;
    t.module->setStudyIDElement("S1");
    t.clear();

    // Module copy: detached, no listeners, the copy is the parent of its own sequence.
    GeneralStudyModule copy(*t.module);
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(0u, copy.getListenerRegistry().entries());
    EXPECT_EQ(&copy, copy.getProcedureCodeSequenceElement().getPSChangeHandler());
    ASSERT_EQ(1u, copy.getProcedureCodeSequenceElement().length());
    // Parents are set anew on two levels: the copied sequence belongs to the copied module, and
    // the copied item to the copied sequence.
    EXPECT_EQ(&copy.getProcedureCodeSequenceElement(),
              copy.getProcedureCodeSequenceElement().at(0)->getPSChangeHandler());
    Recorder atCopy;
    copy.addListener(atCopy, "");
    // Sends a change through the whole copied chain; one wrong link would either lose the report
    // or deliver it to the tree the copy was made from.
    copy.getProcedureCodeSequenceElement().at(0)->setCodeValueElement("X");
    EXPECT_EQ(Lines{"elementUpdated GeneralStudyModule.ProcedureCodeSequenceElement." + std::string(kCodeValuePath)},
              atCopy.heard());
    // Nothing of that reached the original tree.
    EXPECT_TRUE(t.atModule.heard().empty());
    EXPECT_TRUE(t.atIOD.heard().empty());

    // Assignment: the target leaves its parent, keeps its listeners, and parents its sequence again.
    GeneralStudyModule other;
    // Gives the source one item, so that after the assignment there is something at position 0 to
    // change.
    other.getProcedureCodeSequenceElement().addItem(new ProcedureCodeSequenceItem);
    *t.module = other;
    // The entity still stores this module, but the module no longer knows it as its parent, so
    // changes stop at the module's own listeners.
    EXPECT_EQ(nullptr, t.module->getPSChangeHandler());
    EXPECT_TRUE(t.atEntity.heard().empty());  // the assignment itself is not reported
    // The one listener is atModule, registered by Tree; the source has none, and its empty list
    // must not replace the target's.
    EXPECT_EQ(1u, t.module->getListenerRegistry().entries());
    t.module->getProcedureCodeSequenceElement().at(0)->setCodeValueElement("Y");
    EXPECT_EQ(Lines{"elementUpdated GeneralStudyModule.ProcedureCodeSequenceElement." + std::string(kCodeValuePath)},
              t.atModule.heard());
    EXPECT_TRUE(t.atEntity.heard().empty());  // no longer attached
    copy.removeListener(atCopy);
}

TEST(ReportPaths, EntityAndIODCopiesOwnCopiesOfTheirChildren) {
    Tree t;
    t.module->setStudyIDElement("S1");

    // The copy goes down through all levels. Sharing the entity or the module would leave two
    // owners for one object, and a change in one tree would show up in the other.
    GrayscaleSoftcopyPresentationStateCompositeIOD copy(t.iod);
    StudyInformationEntity* copiedEntity = copy.getStudyInformationEntity();
    ASSERT_NE(nullptr, copiedEntity);
    EXPECT_NE(t.entity, copiedEntity);
    EXPECT_EQ(&copy, copiedEntity->getPSChangeHandler());
    GeneralStudyModule* copiedModule = copiedEntity->getGeneralStudyModule();
    ASSERT_NE(nullptr, copiedModule);
    EXPECT_EQ(copiedEntity, copiedModule->getPSChangeHandler());
    EXPECT_EQ(0u, copiedEntity->getListenerRegistry().entries());

    Recorder atCopy;
    copy.addListener(atCopy, "");
    // Setting the study ID above was recorded in the original tree, so those lines are dropped
    // before checking that the copy's change does not reach it.
    t.clear();
    copiedModule->getProcedureCodeSequenceElement().at(0)->setCodeValueElement("Z");
    EXPECT_EQ(Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.StudyInformationEntity."
                    "GeneralStudyModule.ProcedureCodeSequenceElement." +
                    std::string(kCodeValuePath)},
              atCopy.heard());
    EXPECT_TRUE(t.atIOD.heard().empty());

    // Entity assignment: copies of the source's modules, source unchanged, nothing reported.
    StudyInformationEntity target;
    Recorder atTarget;
    target.addListener(atTarget, "");
    // The target already has a module, so the assignment has to replace one and not merely fill a
    // gap. The report of this call is cleared away before the assignment.
    target.setGeneralStudyModule(new GeneralStudyModule);
    atTarget.clear();
    target = *t.entity;
    EXPECT_TRUE(atTarget.heard().empty());
    ASSERT_NE(nullptr, target.getGeneralStudyModule());
    EXPECT_NE(t.module, target.getGeneralStudyModule());
    EXPECT_EQ(&target, target.getGeneralStudyModule()->getPSChangeHandler());
    EXPECT_EQ(t.module, t.entity->getGeneralStudyModule());
    // The item comes from the Tree constructor, which shows that the module was copied together
    // with its sequence.
    EXPECT_EQ(1u, target.getGeneralStudyModule()->getProcedureCodeSequenceElement().length());
    target.getGeneralStudyModule()->setStudyIDElement("S9");
    EXPECT_EQ(Lines{"elementUpdated StudyInformationEntity.GeneralStudyModule.StudyIDElement"}, atTarget.heard());

    // Self-assignment keeps everything.
    StudyInformationEntity& self = target;
    GeneralStudyModule* kept = target.getGeneralStudyModule();
    target = self;
    // The very same module must remain. Dropping the target's module before copying from the
    // source would destroy what is to be copied, as both are one object here.
    EXPECT_EQ(kept, target.getGeneralStudyModule());

    copy.removeListener(atCopy);
    target.removeListener(atTarget);
}

TEST(ReportPaths, LayersPrintTheirFixedTexts) {
    // The local types override save, and where needed isEmpty, but not toString, so each call
    // below gets the text of the library class it derives from.
    struct Bare : SequenceItem {
        void save(DICOMDataObject&) const override {}
        int isEmpty() const override { return 1; }
    };
    struct BareModule : Module {
        int isEmpty() const override { return 1; }
        void save(DICOMDataObject&) const override {}
    };
    struct BareEntity : InformationEntity {
        void save(DICOMDataObject&) const override {}
    };
    struct BareIOD : CompositeIOD {
        void save(DICOMDataObject&) const override {}
    };
    EXPECT_EQ(RWCString("Unspecialized PSChangeHandler"), PSChangeHandler().toString(0));
    EXPECT_EQ(RWCString("Unspecialized Sequence"), SequenceBase().toString(0));
    // The qualified call names the class whose toString is meant and bypasses virtual dispatch.
    EXPECT_EQ(RWCString("Unspecialized Sequence"), Sequence<Bare>().Sequence<Bare>::toString(0));
    // The level has no effect on these fixed texts; 3 gives the same form as 0.
    EXPECT_EQ(RWCString("Unspecialized SequenceItem"), Bare().toString(3));
    EXPECT_EQ(RWCString("Unspecialized Module"), BareModule().toString(0));
    EXPECT_EQ(RWCString("Unspecialized InformationEntity"), BareEntity().toString(0));
    EXPECT_EQ(RWCString("Unspecialized CompositeIOD"), BareIOD().toString(0));
}

TEST(ReportPaths, ToStringNestsChildrenAndSequences) {
    GrayscaleSoftcopyPresentationStateCompositeIOD iod;
    EXPECT_EQ(RWCString("itsStudyInformationEntity = <not present>"), iod.toString(0));

    auto* entity = new StudyInformationEntity;
    iod.setStudyInformationEntity(entity);
    entity->setGeneralStudyModule(new GeneralStudyModule);
    // A child that exists but has nothing set prints as empty, while a missing child, as with the
    // IOD above, prints as not present.
    EXPECT_EQ(RWCString("itsGeneralStudyModule = <empty>"), entity->toString(0));

    GeneralStudyModule* module = entity->getGeneralStudyModule();
    module->setStudyIDElement("A\"1");
    // The quote inside the value is escaped with a backslash. A sequence without items that was
    // never marked present is printed as not present, not as an empty pair of braces.
    EXPECT_EQ(RWCString("itsStudyIDElement = \"A\\\"1\"\n"
                        "itsProcedureCodeSequenceElement = <not present>"),
              module->toString(0));

    module->getProcedureCodeSequenceElement().addItem(new ProcedureCodeSequenceItem);
    module->getProcedureCodeSequenceElement().at(0)->setCodeValueElement("C1");
    // The second item has no value set and is still listed under its number, so the printed
    // positions match those that at() takes.
    module->getProcedureCodeSequenceElement().addItem(new ProcedureCodeSequenceItem);
    // Each nesting step adds two spaces. From level 1 the module's braces stand at 2, its
    // attributes at 4, the items at 6 and their attributes at 8. The first line again has no
    // indent of its own.
    EXPECT_EQ(RWCString("itsGeneralStudyModule =\n"
                        "  {\n"
                        "    itsStudyIDElement = \"A\\\"1\"\n"
                        "    itsProcedureCodeSequenceElement = \n"
                        "    {\n"
                        "      Item 0:\n"
                        "      {\n"
                        "        itsCodeValueElement = \"C1\"\n"
                        "      },\n"
                        "      Item 1:\n"
                        "      {\n"
                        "        itsCodeValueElement = <not present>\n"
                        "      }\n"
                        "    }\n"
                        "  }"),
              entity->toString(1));
}
