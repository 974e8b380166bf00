/*
 * Passes change reports up a small container tree, so that tests can follow them level by level. A
 * setter stores its value and then reports; an embedded sequence calls back into the item or
 * module set as its handler, which reports again under its own names, and the entity and the IOD
 * add their class names to the path in elementUpdated. Sequences are embedded by value and must be
 * tied to their owner again after every copy, while the module and the entity are heap objects
 * that the level above owns and deletes. The save methods do nothing, so these classes serve for
 * reports, copying and printing but not for data set output.
 */
#pragma once

// Small containers shaped like the generated ones, built on the framework the same way: a code item
// and its sequence, a module embedding that sequence, an information entity owning the module, an
// IOD owning the entity, and a referenced-series item embedding a Referenced Image Sequence. They
// report under the class names the real containers use, and a recorder listener writes down what
// each level hears.

#include "modulon/framework/CompositeIOD.h"
#include "modulon/framework/ContainerPrinter.h"
#include "modulon/framework/InformationEntity.h"
#include "modulon/framework/Module.h"
#include "modulon/framework/PSChangeListener.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/framework/Sequence.h"
#include "modulon/framework/SequenceItem.h"

#include <string>
#include <vector>

namespace doubles {

// The defaulted copy operations are enough because this item holds only values; with an embedded
// sequence it would have to set the handler again, as the series item further down does.
class ProcedureCodeSequenceItem : public SequenceItem {
public:
    ProcedureCodeSequenceItem() = default;
    ProcedureCodeSequenceItem(const ProcedureCodeSequenceItem&) = default;
    ProcedureCodeSequenceItem& operator=(const ProcedureCodeSequenceItem&) = default;

    // Value and flag are stored before the report goes out, so a listener that reads the item back
    // sees the new state. There is no comparison with the old value: setting the same text twice
    // reports twice.
    void setCodeValueElement(const RWCString& value) {
        itsCodeValueElement = value;
        itsPresent = true;
        reportAttributeChange(kSequence, "ProcedureCodeSequenceItem.CodeValueElement");
    }
    const RWCString& getCodeValueElement() const { return itsCodeValueElement; }

    // The name from below is dropped and the report carries this item's own element path instead;
    // only the images are forwarded. The add, remove and bulk callbacks make the same call, so the
    // level above cannot tell from its arguments which of them happened.
    void sequenceItemAdded(const RWCString&, const SequenceBase*, const SequenceItem*,
                           const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }
    void sequenceItemRemoved(const RWCString&, const SequenceBase*, const SequenceItem*,
                             const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }
    // An update differs from the other callbacks in that it also hands on the path from below, so
    // the attribute that changed stays identifiable.
    void sequenceItemUpdated(const RWCString&, const SequenceBase*, const SequenceItem*, const RWCString& path,
                             const ReferencedImageSequence* images) override {
        reportEmbeddedUpdate(kSequence, kOwnElement, path, images);
    }
    void sequenceAllItemsRemoved(const RWCString&, const SequenceBase*, const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }
    void sequenceAllItemsAdded(const RWCString&, const SequenceBase*, const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }

    void save(DICOMDataObject&) const override {}
    // Goes by the flag and not by the text, so an item whose code value was set to an empty string
    // still counts as filled.
    int isEmpty() const override { return !itsPresent; }
    RWCString toString(int indent) const override {
        return ContainerPrinter(indent).text("itsCodeValueElement", itsCodeValueElement, itsPresent).str();
    }

private:
    // The name of the sequence this item belongs to, passed with each of its reports, followed by
    // the element path used for changes in a nested sequence.
    static constexpr const char* kSequence = "ProcedureCodeSequence";
    static constexpr const char* kOwnElement = "ProcedureCodeSequenceItem.ProcedureCodeSequenceElement";

    RWCString itsCodeValueElement;
    // Raised by the setter; only assignment from another item can lower it again.
    bool itsPresent = false;
};

// Storage, ownership and reporting come from the Sequence template; this class only makes the
// items printable.
class ProcedureCodeSequence : public Sequence<ProcedureCodeSequenceItem> {
public:
    RWCString toString(int indent) const override { return itemsToString(indent); }
};

class GeneralStudyModule : public Module {
public:
    // Each constructor has to call adopt, or changes in the embedded sequence would not be
    // reported to this module.
    GeneralStudyModule() { adopt(); }
    // The sequence is copied as a member and then tied to the new module, so changes in the copy
    // are reported here and not to the module it was copied from.
    GeneralStudyModule(const GeneralStudyModule& other)
        : Module(other), itsStudyIDElement(other.itsStudyIDElement), itsStudyIDPresent(other.itsStudyIDPresent),
          itsProcedureCodeSequenceElement(other.itsProcedureCodeSequenceElement) {
        adopt();
    }
    // The handler is set again after the sequence was assigned, so the result does not depend on
    // what that assignment did with the handler. The body itself sends no report about the new
    // values.
    GeneralStudyModule& operator=(const GeneralStudyModule& other) {
        if (this == &other)
            return *this;
        Module::operator=(other);
        itsStudyIDElement = other.itsStudyIDElement;
        itsStudyIDPresent = other.itsStudyIDPresent;
        itsProcedureCodeSequenceElement = other.itsProcedureCodeSequenceElement;
        adopt();
        return *this;
    }

    // The path starts at the module's class name; the entity and the IOD put their own names to it
    // on the way up, so a module must not name them itself.
    void setStudyIDElement(const RWCString& value) {
        itsStudyIDElement = value;
        itsStudyIDPresent = true;
        reportAttributeChange("GeneralStudyModule.StudyIDElement");
    }
    // Callers change the sequence directly through this reference. The module learns of it only
    // through the callbacks below, which is why the handler has to be in place.
    ProcedureCodeSequence& getProcedureCodeSequenceElement() { return itsProcedureCodeSequenceElement; }

    // Here the sequence's name is kept and passed next to the module's, because a module can embed
    // several sequences and the report must say which one changed.
    void sequenceItemAdded(const RWCString& name, const SequenceBase*, const SequenceItem*,
                           const ReferencedImageSequence* images) override {
        reportSequenceChange(kModule, name, images);
    }
    void sequenceItemRemoved(const RWCString& name, const SequenceBase*, const SequenceItem*,
                             const ReferencedImageSequence* images) override {
        reportSequenceChange(kModule, name, images);
    }
    // Uses the path in place of the sequence's name, since the path built below leads to the
    // changed attribute.
    void sequenceItemUpdated(const RWCString&, const SequenceBase*, const SequenceItem*, const RWCString& path,
                             const ReferencedImageSequence* images) override {
        reportSequenceUpdate(kModule, path, images);
    }
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase*,
                                 const ReferencedImageSequence* images) override {
        reportSequenceChange(kModule, name, images);
    }
    void sequenceAllItemsAdded(const RWCString& name, const SequenceBase*,
                               const ReferencedImageSequence* images) override {
        reportSequenceChange(kModule, name, images);
    }

    // Presence decides, not length: a sequence that is present without items already makes the
    // module non-empty.
    int isEmpty() const override { return !itsStudyIDPresent && !itsProcedureCodeSequenceElement.isPresent(); }
    void save(DICOMDataObject&) const override {}
    RWCString toString(int indent) const override {
        return ContainerPrinter(indent)
            .text("itsStudyIDElement", itsStudyIDElement, itsStudyIDPresent)
            .sequence("itsProcedureCodeSequenceElement", itsProcedureCodeSequenceElement)
            .str();
    }

private:
    static constexpr const char* kModule = "GeneralStudyModule";
    // Stores this module as the handler of its own member. As the copy operations are declared,
    // there is no implicit move, and moving a module falls back to the copy constructor, which
    // adopts as well.
    void adopt() { itsProcedureCodeSequenceElement.setPSChangeHandler(*this); }

    RWCString itsStudyIDElement;
    bool itsStudyIDPresent = false;
    // Held by value, so it lives exactly as long as the module it reports to.
    ProcedureCodeSequence itsProcedureCodeSequenceElement;
};

class StudyInformationEntity : public InformationEntity {
public:
    StudyInformationEntity() = default;
    // The member's initializer has made the pointer null before copyChild receives it, so there is
    // no old child to deal with. The copy gets a module of its own, which the two destructors rely
    // on.
    StudyInformationEntity(const StudyInformationEntity& other) : InformationEntity(other) {
        copyChild(itsGeneralStudyModule, other.itsGeneralStudyModule);
    }
    // Here the entity may already have a module, unlike in the copy constructor. The
    // self-assignment check keeps copyChild from getting the same pointer as both source and
    // target.
    StudyInformationEntity& operator=(const StudyInformationEntity& other) {
        if (this == &other)
            return *this;
        InformationEntity::operator=(other);
        copyChild(itsGeneralStudyModule, other.itsGeneralStudyModule);
        return *this;
    }
    // Deletes the module, so what the setter receives must come from new and must not belong to
    // another entity. Without a module this is a delete of null, which does nothing.
    ~StudyInformationEntity() override { delete itsGeneralStudyModule; }

    // Hands over ownership of the module. The path passed along names the child itself, so a
    // replaced module is reported as one change and not attribute by attribute.
    void setGeneralStudyModule(GeneralStudyModule* module) {
        replaceChild(itsGeneralStudyModule, module, "StudyInformationEntity.GeneralStudyModule");
    }
    // The entity stays the owner; the result is null until a module was set.
    GeneralStudyModule* getGeneralStudyModule() { return itsGeneralStudyModule; }

    // Called from below with a path that starts at the module, such as
    // GeneralStudyModule.StudyIDElement; this level supplies its own class name and forwards the
    // images unchanged.
    void elementUpdated(const RWCString& path, const ReferencedImageSequence* images) override {
        reportPrefixed("StudyInformationEntity", path, images);
    }
    void save(DICOMDataObject&) const override {}
    RWCString toString(int indent) const override {
        // The null check comes first, so isEmpty is not called without a module; a missing module
        // is passed as null with the flag false.
        return ContainerPrinter(indent)
            .child("itsGeneralStudyModule", itsGeneralStudyModule,
                   itsGeneralStudyModule && itsGeneralStudyModule->isEmpty())
            .str();
    }

private:
    GeneralStudyModule* itsGeneralStudyModule = nullptr;
};

class GrayscaleSoftcopyPresentationStateCompositeIOD : public CompositeIOD {
public:
    GrayscaleSoftcopyPresentationStateCompositeIOD() = default;
    // Follows the entity's copy constructor one level higher: the new IOD starts with a null child
    // and receives its own copy of the entity, which in turn copies its module.
    GrayscaleSoftcopyPresentationStateCompositeIOD(const GrayscaleSoftcopyPresentationStateCompositeIOD& other)
        : CompositeIOD(other) {
        copyChild(itsStudyInformationEntity, other.itsStudyInformationEntity);
    }
    // Deleting the entity also deletes the module below it, so releasing the IOD releases the
    // whole tree.
    ~GrayscaleSoftcopyPresentationStateCompositeIOD() override { delete itsStudyInformationEntity; }

    // The entity must come from new and have no other owner, since the destructor deletes it.
    void setStudyInformationEntity(StudyInformationEntity* entity) {
        replaceChild(itsStudyInformationEntity, entity,
                     "GrayscaleSoftcopyPresentationStateCompositeIOD.StudyInformationEntity");
    }
    StudyInformationEntity* getStudyInformationEntity() { return itsStudyInformationEntity; }

    // The last level of these classes to extend the path, so a listener on the IOD hears the
    // longest form.
    void elementUpdated(const RWCString& path, const ReferencedImageSequence* images) override {
        reportPrefixed("GrayscaleSoftcopyPresentationStateCompositeIOD", path, images);
    }
    void save(DICOMDataObject&) const override {}
    RWCString toString(int indent) const override {
        // Unlike the entity's printing, no emptiness flag is passed for the child here.
        return ContainerPrinter(indent).child("itsStudyInformationEntity", itsStudyInformationEntity).str();
    }

private:
    StudyInformationEntity* itsStudyInformationEntity = nullptr;
};

// An item whose attribute setter passes its own Referenced Image Sequence with the report.
class ReferencedSeriesSequenceItem : public SequenceItem {
public:
    // This item embeds a sequence, so like the module it must set itself as handler in both
    // constructors and after assignment.
    ReferencedSeriesSequenceItem() { adopt(); }
    ReferencedSeriesSequenceItem(const ReferencedSeriesSequenceItem& other)
        : SequenceItem(other), itsSeriesInstanceUIDElement(other.itsSeriesInstanceUIDElement),
          itsReferencedImageSequenceElement(other.itsReferencedImageSequenceElement) {
        adopt();
    }
    ReferencedSeriesSequenceItem& operator=(const ReferencedSeriesSequenceItem& other) {
        if (this == &other)
            return *this;
        SequenceItem::operator=(other);
        itsSeriesInstanceUIDElement = other.itsSeriesInstanceUIDElement;
        itsReferencedImageSequenceElement = other.itsReferencedImageSequenceElement;
        adopt();
        return *this;
    }

    // Passes the address of the item's own image sequence, so that listeners can see which images
    // the change concerns. The pointer refers to a member and is valid only while the item lives.
    // No presence flag is kept for this attribute.
    void setSeriesInstanceUIDElement(const RWCString& value) {
        itsSeriesInstanceUIDElement = value;
        reportAttributeChange(kSequence, "ReferencedSeriesSequenceItem.SeriesInstanceUIDElement",
                              &itsReferencedImageSequenceElement);
    }
    ReferencedImageSequence& getReferencedImageSequenceElement() { return itsReferencedImageSequenceElement; }

    // Forwards the images that came from below and does not put in the item's own sequence as the
    // setter does.
    void sequenceItemAdded(const RWCString&, const SequenceBase*, const SequenceItem*,
                           const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }
    void sequenceItemRemoved(const RWCString&, const SequenceBase*, const SequenceItem*,
                             const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }
    void sequenceItemUpdated(const RWCString&, const SequenceBase*, const SequenceItem*, const RWCString& path,
                             const ReferencedImageSequence* images) override {
        reportEmbeddedUpdate(kSequence, kOwnElement, path, images);
    }
    void sequenceAllItemsRemoved(const RWCString&, const SequenceBase*, const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }
    void sequenceAllItemsAdded(const RWCString&, const SequenceBase*, const ReferencedImageSequence* images) override {
        reportEmbeddedChange(kSequence, kOwnElement, images);
    }

    void save(DICOMDataObject&) const override {}
    // Never empty, even without a series UID or images, so code that skips empty items will not
    // skip this one.
    int isEmpty() const override { return 0; }

private:
    static constexpr const char* kSequence = "ReferencedSeriesSequence";
    static constexpr const char* kOwnElement = "ReferencedSeriesSequenceItem.ReferencedSeriesSequenceElement";
    // Needed after every construction and assignment, for the same reason as in the module.
    void adopt() { itsReferencedImageSequenceElement.setPSChangeHandler(*this); }

    RWCString itsSeriesInstanceUIDElement;
    ReferencedImageSequence itsReferencedImageSequenceElement;
};

// Adds nothing to the template, not even printing, since the tests need it only to hold and report
// items.
class ReferencedSeriesSequence : public Sequence<ReferencedSeriesSequenceItem> {};

// Writes down every report it hears, as "<tag> <report> <name-or-path>", into a log it may share
// with other recorders, so that the order across listeners shows.
class Recorder : public PSChangeListener {
public:
    // Without a log the recorder writes to its own; with one, that log must outlive the recorder,
    // which keeps only a pointer. Several recorders given the same log should have different tags,
    // or their lines cannot be told apart.
    explicit Recorder(std::vector<std::string>* log = nullptr, std::string tag = std::string())
        : itsLog(log ? log : &itsOwnLog), itsTag(std::move(tag)) {}

    void sequenceItemAdded(const RWCString& name, const SequenceBase*, const SequenceItem*,
                           const ReferencedImageSequence*) override {
        write("sequenceItemAdded", name);
    }
    void sequenceItemRemoved(const RWCString& name, const SequenceBase*, const SequenceItem*,
                             const ReferencedImageSequence*) override {
        write("sequenceItemRemoved", name);
    }
    // The only report with two texts: the sequence's name and the element path are joined with a
    // space and written as one.
    void sequenceItemUpdated(const RWCString& name, const SequenceBase*, const SequenceItem*,
                             const RWCString& elementPath, const ReferencedImageSequence*) override {
        write("sequenceItemUpdated", std::string(name.data()) + " " + elementPath.data());
    }
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase*, const ReferencedImageSequence*) override {
        write("sequenceAllItemsRemoved", name);
    }
    void sequenceAllItemsAdded(const RWCString& name, const SequenceBase*, const ReferencedImageSequence*) override {
        write("sequenceAllItemsAdded", name);
    }
    void elementUpdated(const RWCString& path, const ReferencedImageSequence*) override {
        write("elementUpdated", path);
    }

    // With a shared log this returns the lines of all recorders that write to it, not just those
    // of this one.
    const std::vector<std::string>& heard() const { return *itsLog; }
    // Empties the log for every recorder that shares it.
    void clear() { itsLog->clear(); }

private:
    // With tag "a", an elementUpdated for GeneralStudyModule.StudyIDElement becomes "a
    // elementUpdated GeneralStudyModule.StudyIDElement"; without a tag the line starts at the
    // report's name. The sequence, item and images pointers are not logged, so a test about them
    // needs a different listener.
    void write(const char* report, const RWCString& what) {
        std::string line = itsTag.empty() ? std::string() : itsTag + " ";
        itsLog->push_back(line + report + " " + what.data());
    }

    // Stays empty when a log was passed in; itsLog is the one to read and write in either case.
    std::vector<std::string> itsOwnLog;
    std::vector<std::string>* itsLog;
    std::string itsTag;
};

}  // namespace doubles
