#pragma once

#include "modulon/framework/ContainerUtils.h"
#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/SequenceBase.h"
#include "modulon/framework/SequenceItem.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

#include <memory>

// The items of one sequence attribute, owned by the sequence, in insertion order, with the present
// flag of SequenceBase. T derives from SequenceItem and has a copy constructor that makes a deep copy
// with no parent. Changes of the item list are reported to the parent only, with an empty name.
template <class T> class MODULON_API Sequence : public SequenceBase {
public:
    // An empty, not present sequence with room for `size` items.
    explicit Sequence(unsigned size = 64) : itsItems(size) {}

    // A deep copy: no parent, no listeners, the other's present flag; each item copied and appended
    // with this template's own addItem (which makes the copy present once it has an item).
    Sequence(const Sequence& other) : SequenceBase(other), itsItems(other.itsItems.entries()) {
        try {
            for (const T* item : other.itsItems) {
                std::unique_ptr<T> copy(new T(*item));
                Sequence::addItem(copy.get());
                copy.release();
            }
        } catch (...) {
            itsItems.clearAndDestroy();
            throw;
        }
    }

    // Deletes every item; reports nothing.
    ~Sequence() override { itsItems.clearAndDestroy(); }

    // Leaves the parent (so nobody hears the rest), takes the other's present flag, then
    // clearAndDestroy() and addItem() of a copy of each of the other's items, through the
    // virtual interface. The listeners stay.
    Sequence& operator=(const Sequence& other) {
        if (this == &other)
            return *this;
        SequenceBase::operator=(other);
        clearAndDestroy();
        for (const T* item : other.itsItems) {
            // No parent from here on, so adding reports nothing and cannot fail after taking the item.
            std::unique_ptr<T> copy(new T(*item));
            addItem(copy.get());
            copy.release();
        }
        return *this;
    }

    // Identity: contents are not compared.
    int operator==(const Sequence& other) const { return this == &other; }

    // Takes the item: it becomes the item's parent, the item goes to the end, the sequence becomes
    // present, and the parent hears sequenceItemAdded. A null item, or one that a sequence holds
    // already, is ignored.
    virtual void addItem(T* item) {
        if (!isAdoptable(item))
            return;
        item->setPSChangeHandler(*this);
        itsItems.append(item);
        hold(item, this);
        setPresent(1);
        if (PSChangeHandler* parent = getPSChangeHandler())
            parent->sequenceItemAdded(RWCString(), this, item, nullptr);
    }

    // Removes the entry that is this very pointer, tells the parent while the item still lives,
    // then deletes it. An item not in the list is left alone. The present flag stays.
    virtual void removeItem(T* item) {
        if (!itsItems.removeReference(item))
            return;
        if (PSChangeHandler* parent = getPSChangeHandler())
            parent->sequenceItemRemoved(RWCString(), this, item, nullptr);
        delete item;
    }

    // Tells the parent first (the items still listed), then deletes every item. The present flag stays.
    virtual void clearAndDestroy() {
        if (PSChangeHandler* parent = getPSChangeHandler())
            parent->sequenceAllItemsRemoved(RWCString(), this, nullptr);
        itsItems.clearAndDestroy();
    }

    // Room for exactly n items when n is not below length(); otherwise nothing.
    virtual void resize(unsigned n) { itsItems.resize(n); }

    // Item i; RWBoundsErr when i is not below length().
    T* at(unsigned i) { return itsItems.at(i); }
    const T* at(unsigned i) const { return itsItems.at(i); }
    unsigned length() const { return static_cast<unsigned>(itsItems.entries()); }
    // Room reserved for items.
    unsigned capacity() const { return static_cast<unsigned>(itsItems.capacity()); }

    // The item blocks that a sequence class's toString lists (empty text for no items).
    RWCString itemsToString(int indent) const {
        RWCString out;
        out.reserve(2048);
        unsigned n = length();
        for (unsigned i = 0; i < n; ++i)
            appendItemBlock(out, indent, i, *itsItems(i), i + 1 == n);
        return out;
    }

    // The create of an embedding container: when the data set holds the element (of whatever type),
    // room is reserved for its items, each item data set becomes an item made by T::create, added
    // with addItem, and the sequence is present, also without items.
    void readFrom(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
        readItems(dataSet, group, element,
                  [this](unsigned n, const RWTPtrOrderedVector<DICOMDataObject>&) { resize(n); });
    }

    // The same for a sequence with an image index, S (derived from this template) with a
    // resize(items, indexSize): the index is sized for the images and frames the items reference.
    template <class S>
    static void readIndexedFrom(S& sequence, const DICOMDataObject& dataSet, unsigned short group,
                                unsigned short element) {
        sequence.readItems(dataSet, group, element,
                           [&sequence](unsigned n, const RWTPtrOrderedVector<DICOMDataObject>& items) {
                               sequence.resize(n, ContainerUtils::computeSuggestedSequenceIndexSize(items));
                           });
    }

    // The save of an embedding container: a present sequence becomes a new sequence element, made
    // by the factory, holding one item data set (the target's byte order) for each item that is
    // not empty, and replaces any element of that tag. An absent sequence writes nothing, or with
    // `always` a sequence element without items.
    void writeTo(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                 unsigned short element, bool always = false) const {
        if (!isPresent() && !always)
            return;
        std::unique_ptr<SequenceVR> sequence(factory.GetSequenceVR(group, element));
        if (!sequence)
            return;
        for (const T* item : itsItems) {
            if (!isPresent() || item->isEmpty())
                continue;
            auto itemSet = std::make_unique<DICOMDataObject>(dataSet.GetEndian());
            item->save(*itemSet);
            if (sequence->AddSequenceItem(itemSet.get()))
                itemSet.release();
        }
        dataSet.ReplaceVR(sequence.release());
    }

protected:
    // Reads the items of the sequence element (group, element) of the data set, calling
    // reserve(n, items) before the n > 0 items go in; the sequence is present whenever the element
    // exists.
    template <class Reserve>
    void readItems(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, Reserve reserve) {
        const VR* found = dataSet.GetVR(group, element);
        if (!found)
            return;
        const SequenceVR* sequence = found->GetAsSequenceVR();
        const RWTPtrOrderedVector<DICOMDataObject>* items = sequence ? sequence->GetSequenceArray() : nullptr;
        unsigned n = items ? static_cast<unsigned>(items->entries()) : 0;
        if (n != 0)
            reserve(n, *items);
        for (unsigned i = 0; i < n; ++i) {
            const DICOMDataObject* itemSet = (*items)(i);
            if (!itemSet)
                continue;
            std::unique_ptr<T> item(T::create(*itemSet));
            T* raw = item.get();
            addItem(raw);
            if (isHeldBy(raw, this))
                item.release();
        }
        setPresent(1);
    }

private:
    RWTPtrOrderedVector<T> itsItems;
};
