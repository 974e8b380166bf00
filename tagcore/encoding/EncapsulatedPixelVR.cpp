/*
 * Holds encapsulated pixel data in memory as a list of owned items: item 0 is the basic offset
 * table, and the compressed fragments follow from index 1. One fragment means one frame; with
 * more, the table gives the number of frames and, matched against the fragment lengths, the item
 * each frame starts at. GetFrameStartIndices caches that mapping, and itsIndicesValid tells
 * whether it still holds; assignment and a new table reset it. The static writer goes the other
 * way and turns start indices into table offsets.
 */
#include "tagcore/encoding/EncapsulatedPixelVR.h"

#include <cstring>
#include <memory>
#include <string>

#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {
constexpr unsigned short kPixelGroup = 0x7FE0;
constexpr unsigned short kPixelElement = 0x0010;
// Starting capacity of the frame index list, and the size an enlarged list is cut back to before
// it is refilled.
constexpr size_t kIndexCapacity = 64;

[[noreturn]] void ThrowEncapsulation(const std::string& message) {
    throw EncapsulatedPixelVR::EncapsulationException(message.c_str());
}
} // namespace

EncapsulatedPixelVR::EncapsulationException::EncapsulationException(const char* message)
    : TagcoreException(message) {}

ExceptionBase* EncapsulatedPixelVR::EncapsulationException::Clone() const { return new EncapsulationException(*this); }

const char* EncapsulatedPixelVR::EncapsulationException::GetType() const {
    return "EncapsulatedPixelVR::EncapsulationException";
}

// Without a list the element counts as empty: it has 0 frames, and GetFragment throws for whatever
// index it is given.
EncapsulatedPixelVR::EncapsulatedPixelVR() : EncapsulatedPixelVR(nullptr, VR::itsDefaultMemoryAllocater) {}

// Takes over the list and its items. Item 0 has to be the offset table, even one without bytes,
// because the fragment indices start at 1.
EncapsulatedPixelVR::EncapsulatedPixelVR(RWTPtrOrderedVector<PixelDataFragment>* fragments, MemoryAllocater& allocater)
    : VR(kPixelGroup, kPixelElement, TCEndian::LittleEndian, allocater), itsFragments(fragments),
      itsFrameStartIndices(kIndexCapacity), itsIndicesValid(0) {
    // Encapsulated pixel data is encoded as OB with undefined length in little endian, so these
    // values do not depend on the fragments.
    itsLength = UndefinedLength;
    itsTypeCode = MakeTypeCode('O', 'B');
}

// The cache starts out invalid, so the copy works out the start indices from its own items.
EncapsulatedPixelVR::EncapsulatedPixelVR(const EncapsulatedPixelVR& other)
    : VR(other), itsFragments(nullptr), itsFrameStartIndices(kIndexCapacity), itsIndicesValid(0) {
    if (other.itsFragments)
        itsFragments = CopyItems(*other.itsFragments);
}

EncapsulatedPixelVR& EncapsulatedPixelVR::operator=(const EncapsulatedPixelVR& other) {
    if (this == &other)
        return *this;
    // Copy first, so that a failure leaves the target as it was.
    std::unique_ptr<RWTPtrOrderedVector<PixelDataFragment>> copies(
        other.itsFragments ? CopyItems(*other.itsFragments) : nullptr);
    VR::operator=(other);
    // The cached indices describe the items that are about to be destroyed.
    itsIndicesValid = 0;
    // An existing list is emptied and refilled, not replaced. A source without a list leaves this
    // element with an empty one.
    if (itsFragments)
        itsFragments->clearAndDestroy();
    else
        itsFragments = new RWTPtrOrderedVector<PixelDataFragment>(copies ? copies->entries() : 0);
    if (copies) {
        for (size_t i = 0; i < copies->entries(); ++i)
            itsFragments->append((*copies)(i));
        // The items now belong to itsFragments, so the temporary list must forget them without
        // deleting them; clearAndDestroy would free them while they are in use.
        copies->clear();
    }
    return *this;
}

RWTPtrOrderedVector<PixelDataFragment>*
EncapsulatedPixelVR::CopyItems(const RWTPtrOrderedVector<PixelDataFragment>& items) {
    // A deep copy: each item, whatever its class, becomes a memory-buffered fragment with its own
    // bytes, so the result does not depend on the source.
    auto* copies = new RWTPtrOrderedVector<PixelDataFragment>(items.entries() ? items.entries() : 1);
    try {
        for (size_t i = 0; i < items.entries(); ++i) {
            const PixelDataFragment& source = *items(i);
            unsigned int length = source.GetLength();
            const unsigned char* bytes = source.GetData();
            auto copy = std::make_unique<MemoryBufferedPixelDataFragment>(
                length, PixelDataFragment::itsDefaultMemoryAllocater);
            // For an empty fragment the data pointers are not used at all.
            if (length)
                std::memcpy(copy->GetData(), bytes, length);
            copies->append(copy.release());
        }
    } catch (...) {
        // Deleting the list does not delete the items it points to, so they have to be destroyed
        // first.
        copies->clearAndDestroy();
        delete copies;
        throw;
    }
    return copies;
}

VR* EncapsulatedPixelVR::Copy() const { return new EncapsulatedPixelVR(*this); }

EncapsulatedPixelVR::~EncapsulatedPixelVR() { DeleteItems(); }

void EncapsulatedPixelVR::DeleteItems() {
    if (itsFragments) {
        // Items go before the list that names them, and the null pointer turns a second call into
        // a no-op.
        itsFragments->clearAndDestroy();
        delete itsFragments;
        itsFragments = nullptr;
    }
}

// An offset table alone is no pixel data, so a single item still counts as empty.
int EncapsulatedPixelVR::IsEmpty() const { return !itsFragments || itsFragments->entries() <= 1; }

unsigned int EncapsulatedPixelVR::GetFragmentCount() const {
    if (!itsFragments || itsFragments->entries() == 0)
        return 0;
    // The table is not counted: 4 items are 3 fragments.
    return static_cast<unsigned int>(itsFragments->entries() - 1);
}

int EncapsulatedPixelVR::GetFrameCount() const {
    if (IsEmpty())
        return 0;
    // The table and one fragment can only be one frame, so the table is not consulted.
    if (itsFragments->entries() == 2)
        return 1;
    unsigned int tableLength = (*itsFragments)(0)->GetLength();
    // Several fragments may form one frame or many, and without table entries this cannot be told;
    // -1 stands for unknown.
    if (tableLength == 0)
        return -1;
    // Each frame has one 4-byte entry, so a table of 12 bytes means 3 frames.
    return static_cast<int>(tableLength / 4);
}

// This is the length WriteBasicItemOffsetTableData will produce, not that of the stored table: a
// single frame gives 4 even if the stored table is empty. An unknown frame count gives 0.
unsigned int EncapsulatedPixelVR::GetBasicItemOffsetTableLength() const {
    int frames = GetFrameCount();
    return frames < 0 ? 0 : 4u * static_cast<unsigned int>(frames);
}

// Index 0 is refused because it is the offset table. The returned fragment still belongs to this
// element.
PixelDataFragment* EncapsulatedPixelVR::GetFragment(unsigned int index) const {
    if (!itsFragments || index == 0 || index >= itsFragments->entries())
        ThrowEncapsulation("EncapsulatedPixelVR::GetFragment: Invalid fragment index passed to GetFragment " +
                           std::to_string(index));
    return (*itsFragments)(index);
}

// Takes over the table in either case; with no item 0 to replace, it is deleted at once.
void EncapsulatedPixelVR::ReplaceBasicOffsetTable(PixelDataFragment* table) {
    if (!itsFragments || itsFragments->entries() == 0) {
        delete table;
        return;
    }
    // The old table is freed before the new one takes its slot, so the argument must not be the
    // item already there.
    delete (*itsFragments)(0);
    (*itsFragments)(0) = table;
    itsIndicesValid = 0;
}

// Gives for each frame the item index of its first fragment. The offsets must begin with 0, rise
// strictly and each meet the start of an item. A failed check throws with the cache still marked
// invalid, so the next call starts over with a cleared list.
const RWTValOrderedVector<int>& EncapsulatedPixelVR::GetFrameStartIndices() const {
    if (itsIndicesValid)
        return itsFrameStartIndices;
    int frames = GetFrameCount();
    itsFrameStartIndices.clear();
    if (itsFrameStartIndices.capacity() > kIndexCapacity)
        itsFrameStartIndices.resize(kIndexCapacity);
    if (frames == 0) {
        itsIndicesValid = 1;
        return itsFrameStartIndices;
    }
    if (frames == 1) {
        // The only fragment is item 1, whatever the table says.
        itsFrameStartIndices.append(1);
        itsIndicesValid = 1;
        return itsFrameStartIndices;
    }
    if (frames < 0)
        throw StreamIOException("EncapsulatedPixelVR::GetFrameStartIndices(): frame count is unknown threrefor frame "
                                "indices are unknown",
                                TCInternalError, 0);

    const PixelDataFragment& table = *(*itsFragments)(0);
    MemoryInputStream stream(table.GetData(), table.GetLength());
    EndianHandlingReader reader(stream, TCEndian::LittleEndian);
    const size_t items = itsFragments->entries();
    // Offsets count from the first item after the table, so the walk begins at item 1 with offset
    // 0. It never goes back, which is why the offsets have to rise.
    size_t k = 1;
    unsigned long long s = 0; // offset of item k from the first fragment item
    unsigned int previous = 0;
    for (int j = 0; j < frames; ++j) {
        unsigned int v = 0;
        if (reader.Read(v) != 4)
            ThrowEncapsulation("EncapsulatedPixelVR::GetFrameStartIndices: Error while reading basic item offset entry " +
                               std::to_string(j));
        if (j == 0) {
            if (v != 0)
                ThrowEncapsulation("Invalid non-zero offset (" + std::to_string(v) + ") for entry 0");
        } else {
            // Equal offsets are refused as well, since two frames cannot begin at the same item.
            if (v <= previous)
                ThrowEncapsulation(
                    "EncapsulatedPixelVR::GetFrameStartIndices: Offset decreased while reading basic item offset entry " +
                    std::to_string(j));
            // Each item takes 8 bytes of tag and length plus its data. With fragments of 100, 50
            // and 200 bytes, an offset of 108 takes one step to item 2. An offset of 110 takes a
            // second step to 166, and the check below rejects it.
            while (s < v && k < items) {
                s += 8ull + (*itsFragments)(k)->GetLength();
                ++k;
            }
        }
        // Also catches an offset beyond the last item, where the walk runs out of items with s
        // still below v.
        if (s != v)
            ThrowEncapsulation("EncapsulatedPixelVR::GetFrameStartIndices: Offset doesn't match fragment lengths for "
                               "basic item offset entry " +
                               std::to_string(j));
        itsFrameStartIndices.append(static_cast<int>(k));
        previous = v;
    }
    // Set only after the last entry has passed, so a partly filled list is never taken for a
    // finished one.
    itsIndicesValid = 1;
    return itsFrameStartIndices;
}

unsigned int EncapsulatedPixelVR::GetFragmentCount(unsigned int frame) const {
    // Tested first because GetFrameStartIndices throws when there are several fragments but no
    // table entries; here the unknown case is answered with 0xFFFFFFFF.
    bool known = itsIndicesValid ||
                 (itsFragments && itsFragments->entries() > 2 && (*itsFragments)(0)->GetLength() != 0);
    if (!known)
        return 0xFFFFFFFFu;
    const RWTValOrderedVector<int>& starts = GetFrameStartIndices();
    if (frame >= starts.entries())
        ThrowEncapsulation("EncapsulatedPixelVR::GetFragmentCount: Invalid frame index passed to GetFragmentCount" +
                           std::to_string(frame));
    // A frame ends where the next one starts, and the last one at the end of the list: starts 1
    // and 3 among 6 items give 2 and 3 fragments.
    unsigned int end = frame + 1 < starts.entries()
                           ? static_cast<unsigned int>(starts(frame + 1))
                           : (itsFragments ? static_cast<unsigned int>(itsFragments->entries()) : 1u);
    return end - static_cast<unsigned int>(starts(frame));
}

void EncapsulatedPixelVR::WriteBasicItemOffsetTableData(EndianHandlingWriter& writer) {
    if (!itsFragments)
        ThrowEncapsulation("EncapsulatedPixelVR::WriteBasicItemOffsetTableData:itsFragments == null");
    // The stored table is not copied out; its offsets are computed afresh from the fragment
    // lengths. One frame needs the single offset 0, and an empty element or an unknown frame count
    // writes nothing.
    int frames = GetFrameCount();
    if (frames > 1)
        WriteBasicItemOffsetTableData(writer, *itsFragments, GetFrameStartIndices());
    else if (frames == 1)
        writer.Write(0u);
}

void EncapsulatedPixelVR::WriteBasicItemOffsetTableData(EndianHandlingWriter& writer,
                                                        const RWTPtrOrderedVector<PixelDataFragment>& items,
                                                        RWTValOrderedVector<int> startIndices) {
    if (items.entries() == 0 || startIndices.entries() == 0)
        return;
    // Checked before the first entry goes out, so a refused writer has received nothing. With no
    // items or no indices the method has already returned and the byte order does not matter.
    if (writer.GetEndian() != TCEndian::LittleEndian)
        throw StreamIOException("EncapsulatedPixelVR::WriteBasicItemOffsetTableData(): Basic item offset table must be "
                                "encoded as little-endian but you supplied a big-endian writer",
                                TCInvalidEncoding, 0);
    // Counting starts at the first frame's own item, so the first entry written is 0.
    long long k = startIndices(0);
    unsigned long long s = 0;
    const long long count = static_cast<long long>(items.entries());
    for (size_t i = 0; i < startIndices.entries(); ++i) {
        long long e = startIndices(i);
        // Adds up the items between two frame starts. With starts 1 and 3 and fragments of 100, 50
        // and 200 bytes, the second entry is 108 + 58 = 166. The start indices have to rise,
        // because k only moves forward.
        while (k < e && k < count) {
            if (k >= 0)
                s += 8ull + items(static_cast<size_t>(k))->GetLength();
            ++k;
        }
        // The sum is kept in 64 bits so that an offset too large for its 4-byte entry is noticed
        // and not cut off. Earlier entries have already been written when this throws.
        if (s > 0xFFFFFFFFull)
            ThrowEncapsulation("EncapsulatedPixelVR::WriteBasicItemOffsetTableData: offset of entry " + std::to_string(i) +
                               " does not fit 32 bits");
        writer.Write(static_cast<unsigned int>(s));
    }
}

void EncapsulatedPixelVR::WriteFragmentData(EndianHandlingWriter writer, unsigned int index) {
    // The index counts from 1; GetFragment throws for 0 or an index past the end before anything
    // is written.
    GetFragment(index)->WriteData(writer);
}
