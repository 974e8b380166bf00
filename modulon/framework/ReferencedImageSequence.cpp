/*
 * Keeps a sequence of image references together with a hash index, so that a key lookup costs no
 * walk over the items. Adding files a snapshot of the item's UID and frames in the index and then
 * hands the item to the base sequence; removing undoes exactly that snapshot before the item is
 * deleted. Item addresses identify the snapshots, so index and item list have to change together.
 */
#include "modulon/framework/ReferencedImageSequence.h"

#include <memory>

namespace {

constexpr size_t kIndexBuckets = 64;
constexpr size_t kClearedIndexBuckets = 80;

// About 1.25 entries per bucket, at least 2 buckets.
size_t bucketsFor(size_t entries) {
    // Rounds 1.25 times the entries up: 64 entries give 323 / 4 = 80 buckets, 5 give 28 / 4 = 7.
    size_t buckets = (entries * 5 + 3) / 4;
    return buckets < 2 ? 2 : buckets;
}

}  // namespace

// ---- FrameIndex ----

ReferencedImageSequence::FrameIndex::FrameIndex(size_t buckets)
    : RWTValHashTable<int>(&FrameIndex::hash, buckets ? buckets : 2), itsWholeImageReferences(0) {}

// ---- ImageFrameIndex ----

ReferencedImageSequence::ImageFrameIndex::ImageFrameIndex(size_t buckets)
    : itsImages(&RWCString::hash, buckets ? buckets : 2) {}

ReferencedImageSequence::ImageFrameIndex::~ImageFrameIndex() { itsImages.clearAndDestroy(); }

void ReferencedImageSequence::ImageFrameIndex::insert(const ReferencedImageSequenceItem& item) {
    if (itsFiled.count(&item))
        return;
    Filed filed;
    filed.sopInstanceUID = item.getReferencedSOPInstanceUIDElement();
    const int* frames = item.getReferencedFrameNumberElement();
    if (frames)
        filed.frames.assign(frames, frames + item.getReferencedFrameNumberElementLength());

    FrameIndex* image = itsImages.findValue(&filed.sopInstanceUID);
    // Counts the frames already filed as well: 10 present and 10 new need 103 / 4 = 25 buckets.
    size_t wanted = ((filed.frames.size() + (image ? image->entries() : 0)) * 5 + 3) / 4;
    if (!image) {
        auto created = std::make_unique<FrameIndex>(wanted);
        auto key = std::make_unique<RWCString>(filed.sopInstanceUID);
        // Both pointers stay guarded until the dictionary has taken them, so a throwing insert
        // leaks neither.
        itsImages.insertKeyAndValue(key.get(), created.get());
        key.release();
        image = created.release();
    } else if (image->buckets() < wanted) {
        image->resize(wanted);
    }
    for (int frame : filed.frames)
        image->insert(frame);
    if (filed.frames.empty())
        ++image->itsWholeImageReferences;
    itsFiled.emplace(&item, std::move(filed));
}

void ReferencedImageSequence::ImageFrameIndex::remove(const ReferencedImageSequenceItem& item) {
    auto found = itsFiled.find(&item);
    if (found == itsFiled.end())
        return;
    // Works from the snapshot, not the item, whose UID or frames may have been set anew since
    // insert.
    const Filed& filed = found->second;
    if (FrameIndex* image = itsImages.findValue(&filed.sopInstanceUID)) {
        for (int frame : filed.frames)
            image->remove(frame);
        if (filed.frames.empty() && image->itsWholeImageReferences > 0)
            --image->itsWholeImageReferences;
        // The entry goes only when no item lists a frame and none references the whole image;
        // otherwise a lookup by UID alone would still have to succeed.
        if (image->isEmpty() && image->itsWholeImageReferences == 0) {
            FrameIndex* value = nullptr;
            delete itsImages.removeKeyAndValue(&filed.sopInstanceUID, value);
            delete value;
        }
    }
    // Comes last because filed, whose UID serves as the lookup key above, lives in this map node.
    itsFiled.erase(found);
}

void ReferencedImageSequence::ImageFrameIndex::clear() {
    itsImages.clearAndDestroy();
    itsFiled.clear();
}

bool ReferencedImageSequence::ImageFrameIndex::contains(const RWCString& sopInstanceUID, int frameNumber) const {
    const FrameIndex* image = itsImages.findValue(&sopInstanceUID);
    return image && image->contains(frameNumber);
}

// ---- ReferencedImageSequence ----

ReferencedImageSequence::ReferencedImageSequence() : Sequence<ReferencedImageSequenceItem>(64), itsIndex(kIndexBuckets) {}

ReferencedImageSequence::ReferencedImageSequence(const ReferencedImageSequence& other)
    : Sequence<ReferencedImageSequenceItem>(other.length()), itsIndex(other.itsIndex.buckets()) {
    // A present sequence stays present in its copy, also without items.
    setPresent(other.isPresent());
    for (unsigned i = 0; i < other.length(); ++i) {
        std::unique_ptr<ReferencedImageSequenceItem> copy(new ReferencedImageSequenceItem(*other.at(i)));
        // The base is built empty and filled here, since its own copy constructor would add the
        // items without indexing them.
        itsIndex.insert(*copy);
        Sequence<ReferencedImageSequenceItem>::addItem(copy.get());
        copy.release();
    }
}

ReferencedImageSequence& ReferencedImageSequence::operator=(const ReferencedImageSequence& other) {
    // The base assignment calls the virtual clearAndDestroy and addItem, which land in this class
    // and keep the index in step.
    Sequence<ReferencedImageSequenceItem>::operator=(other);
    return *this;
}

ReferencedImageSequence::~ReferencedImageSequence() = default;

void ReferencedImageSequence::addItem(ReferencedImageSequenceItem* item) {
    // The base ignores such an item too, but only after the index would have filed it.
    if (!isAdoptable(item))
        return;
    itsIndex.insert(*item);
    try {
        Sequence<ReferencedImageSequenceItem>::addItem(item);
    } catch (...) {
        // The base may throw after taking the item, while telling the parent; the item is then
        // listed and must stay indexed.
        if (!isHeldBy(item, this))
            itsIndex.remove(*item);
        throw;
    }
}

void ReferencedImageSequence::removeItem(ReferencedImageSequenceItem* item) {
    // Only an item of this sequence is unfiled.
    if (!isHeldBy(item, this))
        return;
    // Must precede the base call, which deletes the item.
    itsIndex.remove(*item);
    Sequence<ReferencedImageSequenceItem>::removeItem(item);
}

void ReferencedImageSequence::clearAndDestroy() {
    itsIndex.clear();
    itsIndex.resize(kClearedIndexBuckets);
    Sequence<ReferencedImageSequenceItem>::clearAndDestroy();
}

void ReferencedImageSequence::resize(unsigned n) {
    Sequence<ReferencedImageSequenceItem>::resize(n);
    size_t buckets = bucketsFor(n);
    if (buckets != itsIndex.buckets())
        itsIndex.resize(buckets);
}

bool ReferencedImageSequence::references(const ImgFrmKey& key) const {
    // True even for a sequence without items.
    if (key.isAnyImageKey())
        return true;
    if (key.isAnyFrameKey())
        return itsIndex.contains(key.getSOPInstanceUID());
    return itsIndex.contains(key.getSOPInstanceUID(), key.getFrameNumber());
}
