#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/PixelDataFragment.h"
#include "tagcore/foundation/TagcoreException.h"

// The Pixel Data element (7FE0,0010) of compressed pixels once its items are in memory: OB, undefined
// length, little-endian, and instead of value bytes a list of items. Item 0 is the basic offset table,
// items 1 to n the fragments of the codestreams in stream order. The element owns the list and its items.
class TAGCORE_API EncapsulatedPixelVR : public VR {
public:
    class TAGCORE_API EncapsulationException : public TagcoreException {
    public:
        explicit EncapsulationException(const char* message);

        ExceptionBase* Clone() const override;
        const char* GetType() const override;
    };

    // No item list, the default allocater.
    EncapsulatedPixelVR();
    // Adopts the list (null allowed) and its items.
    EncapsulatedPixelVR(RWTPtrOrderedVector<PixelDataFragment>* fragments, MemoryAllocater& allocater);
    // In-memory copies of every item (stream-buffered items of the source are loaded first).
    EncapsulatedPixelVR(const EncapsulatedPixelVR& other);
    EncapsulatedPixelVR& operator=(const EncapsulatedPixelVR& other);

    VR* Copy() const override;
    ~EncapsulatedPixelVR() override;
    // Non-zero without items or with the offset table alone.
    int IsEmpty() const override;
    EncapsulatedPixelVR* GetAsEncapsulatedPixelVR() override { return this; }
    TCEndian::EndianType GetDataEndian() override { return TCEndian::LittleEndian; }
    virtual const EncapsulatedPixelVR* GetAsEncapsulatedPixelVR() const { return this; }

    // The item count minus the offset table; 0 without a list.
    unsigned int GetFragmentCount() const;
    // 0 when empty; 1 for one fragment whatever the table says; -1 (unknown) for an empty table;
    // otherwise the table's length / 4.
    int GetFrameCount() const;
    // The length of the offset table item the writers emit: 4 x frames, or 0 for an unknown frame count.
    unsigned int GetBasicItemOffsetTableLength() const;
    // The offset table item of that many frames with its item header.
    static unsigned int GetEncodedBasicItemOffsetTableSize(unsigned int frames) { return 4 * frames + 8; }

    // The item with that index, 1 <= index < item count (the table is never returned); lent.
    PixelDataFragment* GetFragment(unsigned int index) const;
    // The whole item list (table first), or null; lent.
    const RWTPtrOrderedVector<PixelDataFragment>* GetFragments() const { return itsFragments; }
    // Takes the item over and puts it in place of item 0; deleted at once when there is no item.
    void ReplaceBasicOffsetTable(PixelDataFragment* table);

    // Per frame the item index of its first fragment, computed from the offset table when needed. Valid
    // until the element changes. Not safe for two threads at once even though const.
    const RWTValOrderedVector<int>& GetFrameStartIndices() const;
    // The number of fragments of a frame; 0xFFFFFFFF when that cannot be known without computing the
    // frame start indices (a single fragment whose indices were never asked for).
    unsigned int GetFragmentCount(unsigned int frame) const;

    // The data of an offset table item (no header) that fits the current fragments.
    void WriteBasicItemOffsetTableData(EndianHandlingWriter& writer);
    // One offset per start index, measured from the item at the first start index.
    static void WriteBasicItemOffsetTableData(EndianHandlingWriter& writer,
                                              const RWTPtrOrderedVector<PixelDataFragment>& items,
                                              RWTValOrderedVector<int> startIndices);
    // The data of GetFragment(index).
    void WriteFragmentData(EndianHandlingWriter writer, unsigned int index);

private:
    static RWTPtrOrderedVector<PixelDataFragment>* CopyItems(const RWTPtrOrderedVector<PixelDataFragment>& items);
    void DeleteItems();

    RWTPtrOrderedVector<PixelDataFragment>* itsFragments;
    mutable RWTValOrderedVector<int> itsFrameStartIndices;
    mutable int itsIndicesValid;
};
