#pragma once

#include "modulon/framework/ImgFrmKey.h"
#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/framework/Sequence.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "platform/rw/RWTValHashTable.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

// The Referenced Image Sequence (0008,1140), with an index from SOP Instance UID to the frames its
// items reference, so that references() answers without walking the items. The index records each
// item's UID and frames as they are when the item is added.
class MODULON_API ReferencedImageSequence : public Sequence<ReferencedImageSequenceItem> {
public:
    class ImageFrameIndex;

    // The frame numbers referenced for one image, once per listing, and the number of items that
    // reference the image as a whole (without frame numbers).
    class MODULON_API FrameIndex : public RWTValHashTable<int> {
    public:
        explicit FrameIndex(size_t buckets);
        FrameIndex(const FrameIndex&) = delete;
        FrameIndex& operator=(const FrameIndex&) = delete;

        unsigned getWholeImageReferences() const { return itsWholeImageReferences; }

        static unsigned hash(const int& frameNumber) { return static_cast<unsigned>(frameNumber); }

    private:
        friend class ImageFrameIndex;
        unsigned itsWholeImageReferences;
    };

    // SOP Instance UID to its FrameIndex; owns its keys and values.
    class MODULON_API ImageFrameIndex {
    public:
        explicit ImageFrameIndex(size_t buckets);
        ~ImageFrameIndex();
        ImageFrameIndex(const ImageFrameIndex&) = delete;
        ImageFrameIndex& operator=(const ImageFrameIndex&) = delete;

        // Files the item's UID and frames; an item filed already is left as it is.
        void insert(const ReferencedImageSequenceItem& item);
        // Unfiles what insert filed for this item; nothing for an item not filed.
        void remove(const ReferencedImageSequenceItem& item);
        // Deletes every entry.
        void clear();
        void resize(size_t buckets) { itsImages.resize(buckets ? buckets : 2); }

        // The UID has an entry.
        bool contains(const RWCString& sopInstanceUID) const { return itsImages.contains(&sopInstanceUID); }
        // The UID has an entry whose frames hold frameNumber.
        bool contains(const RWCString& sopInstanceUID, int frameNumber) const;
        const FrameIndex* find(const RWCString& sopInstanceUID) const { return itsImages.findValue(&sopInstanceUID); }
        size_t entries() const { return itsImages.entries(); }
        size_t buckets() const { return itsImages.buckets(); }

    private:
        struct Filed {
            RWCString sopInstanceUID;
            std::vector<int> frames;
        };

        RWTPtrHashDictionary<RWCString, FrameIndex> itsImages;
        std::unordered_map<const ReferencedImageSequenceItem*, Filed> itsFiled;
    };

    ReferencedImageSequence();
    // A copy of the items, indexed afresh; no parent, no listeners; the other's present flag.
    ReferencedImageSequence(const ReferencedImageSequence& other);
    // The sequence assignment; the index is rebuilt through clearAndDestroy and addItem.
    ReferencedImageSequence& operator=(const ReferencedImageSequence& other);
    ~ReferencedImageSequence() override;

    void addItem(ReferencedImageSequenceItem* item) override;
    void removeItem(ReferencedImageSequenceItem* item) override;
    // Empties the index (80 buckets), then deletes the items; the present flag stays.
    void clearAndDestroy() override;
    // Room for n items, and an index sized for n items.
    void resize(unsigned n) override;

    // Every-image key: always. Every-frame key: some item references the image. One-frame key:
    // some item lists that frame of the image.
    bool references(const ImgFrmKey& key) const;

    RWCString toString(int indent) const override { return itemsToString(indent); }

    const ImageFrameIndex& getImageFrameIndex() const { return itsIndex; }

private:
    ImageFrameIndex itsIndex;
};
