#pragma once

#include "modulon/framework/ImageItemIndex.h"
#include "modulon/framework/ImgFrmKey.h"
#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/framework/Sequence.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// A sequence whose items apply to images and frames, with an index that answers which items apply to
// one frame of one image without walking the items. T is an item class with a Referenced Image
// Sequence (getReferencedImageSequenceElement()); its references decide, when the item is added, the
// keys it is filed under:
//   - no Referenced Image Sequence, or one without items: the every-image key, once;
//   - otherwise, for each referenced image in order: one frame key per Referenced Frame Number value
//     (as stored, the first frame being 1), or the every-frame key of its SOP Instance UID when it has
//     no frame numbers.
// An item naming the same image or frame twice is listed twice under that key. The filing holds for
// the item's stay in the sequence: callers fill an item's references before adding it. An item whose
// references change afterwards is unfiled by the keys it was filed under, so no lookup ever meets an
// item that left the sequence.
//
// getItems answers with the items of the first key that has any: the frame, then the whole image,
// then every image; results are never combined. The pointers stay the sequence's, valid until those
// items are removed or the sequence is emptied, assigned or destroyed.
//
// The index starts with 64 buckets, returns to 64 when the sequence is emptied, doubles when resize
// (once per call) or an addition (as often as needed) finds it below 1.25 times the expected number
// of items or keys, and copies take the source's count.
template <class T> class MODULON_API ImageIndexedSequence : public Sequence<T> {
public:
    static constexpr unsigned kIndexBuckets = 64;

    // Empty, room for 64 items, not present, no parent.
    ImageIndexedSequence() : Sequence<T>(64), itsIndex(kIndexBuckets) {}

    // A deep copy with the index built afresh: no parent, no listeners, the other's present flag (a
    // present sequence stays present in its copy, also without items) and bucket count.
    ImageIndexedSequence(const ImageIndexedSequence& other)
        : Sequence<T>(other.length()), itsIndex(other.itsIndex.buckets()) {
        this->setPresent(other.isPresent());
        for (const T* item : other.items())
            adopt(new T(*item));
    }

    // Empties this sequence (the parent hears it), takes the other's room, bucket count and present
    // flag, then adds a copy of each of its items (the parent hears each). The parent and the listeners
    // stay.
    ImageIndexedSequence& operator=(const ImageIndexedSequence& other) {
        if (this == &other)
            return *this;
        clearAndDestroy();
        if (this->length() < other.length())
            Sequence<T>::resize(other.length());
        itsIndex.rehash(other.itsIndex.buckets());
        this->setPresent(other.isPresent());
        for (const T* item : other.items())
            adopt(new T(*item));
        return *this;
    }

    ~ImageIndexedSequence() override = default;

    // Takes the item as Sequence<T> does (the parent hears it first), then files it under its keys.
    // A null item, or one a sequence holds already, is ignored.
    void addItem(T* item) override {
        if (!SequenceBase::isAdoptable(item))
            return;
        Sequence<T>::addItem(item);
        if (!SequenceBase::isHeldBy(item, this))
            return;
        this->setPresent(1);
        file(item);
    }

    // Unfiles the item, then removes and deletes it as Sequence<T> does. An item that is not one of
    // this sequence's is left alone.
    void removeItem(T* item) override {
        if (!SequenceBase::isHeldBy(item, this))
            return;
        itsIndex.unfile(item);
        Sequence<T>::removeItem(item);
    }

    // Empties the index (64 buckets), then reports to the parent and deletes every item. The present
    // flag stays.
    void clearAndDestroy() override {
        itsIndex.clear(kIndexBuckets);
        Sequence<T>::clearAndDestroy();
    }

    // The same: every item and every key go.
    void removeAllItems() { clearAndDestroy(); }

    using Sequence<T>::resize;
    // Room for n items (when fewer are held) and an index for the larger of n items and m keys.
    void resize(unsigned n, unsigned m) {
        if (this->length() < n)
            Sequence<T>::resize(n);
        itsIndex.grow(std::max(n, m));
    }

    // The items that apply to one frame of the image: those filed for the frame, else for the whole
    // image, else for every image. An empty UID asks for the items of every image.
    void getItems(RWTPtrOrderedVector<T>& result, const RWCString& sopInstanceUID, int frameNumber) const {
        result.clear();
        if (this->length() == 0)
            return;
        const std::vector<T*>* found = itsIndex.find(ImgFrmKey(sopInstanceUID, frameNumber));
        copyFirst(result, found, sopInstanceUID);
    }

    // The items that apply to the image as a whole: those filed for the whole image, else for every
    // image.
    void getItems(RWTPtrOrderedVector<T>& result, const RWCString& sopInstanceUID) const {
        result.clear();
        if (this->length() == 0)
            return;
        copyFirst(result, nullptr, sopInstanceUID);
    }

    // The index's bucket count and number of keys.
    unsigned getIndexBuckets() const { return static_cast<unsigned>(itsIndex.buckets()); }
    unsigned getIndexKeys() const { return static_cast<unsigned>(itsIndex.entries()); }

private:
    // The sequence's items, for iterating in order.
    std::vector<const T*> items() const {
        std::vector<const T*> out;
        out.reserve(this->length());
        for (unsigned i = 0; i < this->length(); ++i)
            out.push_back(this->at(i));
        return out;
    }

    // Adds a new item made by this sequence through the virtual addItem; the item is deleted when the
    // sequence did not take it.
    void adopt(T* made) {
        std::unique_ptr<T> item(made);
        addItem(item.get());
        if (SequenceBase::isHeldBy(item.get(), this))
            item.release();
    }

    // Files the item by its references. Before each group of k new keys the index is grown for the
    // items and keys there will be (the resize(items + k, keys + k) of an addition; the item list
    // grows by itself). Unlike resize, this growth doubles as often as the rule needs: one image
    // listing more frames than the table has buckets would otherwise leave long chains, and filing
    // would cost the square of its frames.
    void file(T* item) {
        const ReferencedImageSequence& images = item->getReferencedImageSequenceElement();
        const unsigned count = images.length();
        if (!images.isPresent() || count == 0) {
            growFor(1);
            itsIndex.file(item, ImgFrmKey());
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            const ReferencedImageSequenceItem* image = images.at(i);
            const RWCString uid = image->getReferencedSOPInstanceUIDElement();
            const int* frames = image->getReferencedFrameNumberElement();
            const unsigned frameCount = image->getReferencedFrameNumberElementLength();
            if (image->isReferencedFrameNumberElementPresent() && frames && frameCount > 0) {
                growFor(frameCount);
                for (unsigned f = 0; f < frameCount; ++f)
                    itsIndex.file(item, ImgFrmKey(uid, frames[f]));
            } else {
                growFor(1);
                itsIndex.file(item, ImgFrmKey(uid));
            }
        }
    }

    void growFor(unsigned k) {
        const std::uint64_t items = static_cast<std::uint64_t>(this->length()) + k;
        const std::uint64_t keys = static_cast<std::uint64_t>(itsIndex.entries()) + k;
        itsIndex.reserve(static_cast<unsigned>(std::min<std::uint64_t>(std::max(items, keys), 0xFFFFFFFFu)));
    }

    // Copies the items of `found`, else of the image's every-frame key, else of the every-image key.
    void copyFirst(RWTPtrOrderedVector<T>& result, const std::vector<T*>* found, const RWCString& uid) const {
        if (!found)
            found = itsIndex.find(ImgFrmKey(uid));
        if (!found)
            found = itsIndex.find(ImgFrmKey());
        if (!found)
            return;
        for (T* item : *found)
            result.append(item);
    }

    ImageItemIndex<T> itsIndex;
};
