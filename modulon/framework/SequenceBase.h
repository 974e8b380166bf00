#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeHandler.h"

class SequenceItem;

// Layer of every sequence: the present flag, which records that the sequence attribute exists in
// the object also when it has no items, and the element path of the reports its items send.
class MODULON_API SequenceBase : public PSChangeHandler {
public:
    SequenceBase() : itsPresent(0) {}
    // No parent and no listeners; the present flag is copied.
    SequenceBase(const SequenceBase& other) : PSChangeHandler(), itsPresent(other.itsPresent) {}
    // Leaves the parent; keeps the listeners; copies the present flag.
    SequenceBase& operator=(const SequenceBase& other);
    ~SequenceBase() override;

    // Reported onwards as a change of name + "Element." + elementPath, with this sequence.
    void sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                             const RWCString& elementPath, const ReferencedImageSequence* images) override;
    RWCString toString(int indent) const override;

    void setPresent(int present) { itsPresent = present; }
    int isPresent() const { return itsPresent; }

protected:
    // True for an item a sequence may take: not null and not held by a sequence already.
    static bool isAdoptable(const SequenceItem* item);
    // Records that the sequence now owns the item.
    static void hold(SequenceItem* item, const SequenceBase* holder);
    // True when the item is one of the sequence's own.
    static bool isHeldBy(const SequenceItem* item, const SequenceBase* holder);
    // Appends the block of item `index` of a sequence listing at `indent`:
    // pad "  Item i:\n" pad "  {\n" pad "    " item.toString(indent + 2) "\n" pad "  }" ["," unless last] "\n".
    static void appendItemBlock(RWCString& out, int indent, unsigned index, const SequenceItem& item, bool last);

private:
    int itsPresent;
};
