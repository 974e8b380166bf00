/*
 * Presents the process as having one heap, whose handle is the address of a private marker byte,
 * so the handle is good for comparison only and must not be read or freed. Size figures come from
 * the allocator's statistics, while validation, entry lookup and the fragmentation setting give
 * fixed answers. The offset and printing methods never touch the heap itself: they work only on
 * the PROCESS_HEAP_ENTRY they are handed.
 */
#include "tagcore/foundation/HeapDebug.h"

#include <ios>
#include <malloc.h>

namespace {
// The C library's allocator, the one heap of the process.
char theAllocatorHeap;
} // namespace

void* HeapDebug::getProcessHeap() { return &theAllocatorHeap; }

void* HeapDebug::getCRTHeap() { return &theAllocatorHeap; }

void HeapDebug::calculateHeapSize(void* heap, uint64_t& size, unsigned long& blockCount) {
    size = 0;
    blockCount = 0;
    // The outputs are zeroed before this test, so a null or foreign handle yields 0 and 0 instead
    // of the caller's old values.
    if (heap != &theAllocatorHeap)
        return;
    // mallinfo2 reports in size_t fields, whereas the older mallinfo uses int and wraps once usage
    // passes 2 GiB.
    struct mallinfo2 info = mallinfo2();
    // Bytes in use in the arenas plus those in separately mapped blocks; only the mapped blocks are counted.
    size = static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
    blockCount = static_cast<unsigned long>(info.hblks);
}

bool HeapDebug::setLowFragmentationHeap(void* heap, bool /*enable*/) {
    if (!heap)
        return false;
    return false; // the allocator offers no such setting
}

bool HeapDebug::validateAllHeaps(bool /*throwOnError*/) { return true; }

bool HeapDebug::getHeapEntryForAddress(void* /*address*/, void*& heap, PROCESS_HEAP_ENTRY& entry) {
    entry = PROCESS_HEAP_ENTRY();
    heap = nullptr;
    return false;
}

unsigned long HeapDebug::getAddressOffsetInHeapEntry(PROCESS_HEAP_ENTRY& entry, void* address) {
    auto data = reinterpret_cast<uintptr_t>(entry.lpData);
    auto at = reinterpret_cast<uintptr_t>(address);
    // The range covers data plus overhead and excludes its end. With lpData 0x1000, cbData 32 and
    // cbOverhead 8, address 0x1027 gives offset 39, while 0x1028 gives 0xFFFFFFFF, the value for
    // an address outside.
    if (data <= at && at < data + entry.cbData + entry.cbOverhead)
        return static_cast<unsigned long>(at - data);
    return 0xFFFFFFFFUL;
}

void HeapDebug::printHeapEntry(std::ostream& stream, int heapIndex, int entryIndex, PROCESS_HEAP_ENTRY& entry) {
    // The caller's format flags are put back at the end, so the switches between decimal and hex
    // below do not leak into later output.
    std::ios_base::fmtflags saved = stream.flags();
    stream << std::dec;
    stream << "\tHeap " << heapIndex << " Entry " << entryIndex << ":" << std::endl;
    stream << "\t\tlpData=\t\t" << entry.lpData << std::endl;
    stream << "\t\tcbData=\t\t" << entry.cbData << " bytes" << std::endl;
    stream << "\t\tcbOverhead=\t" << static_cast<unsigned>(entry.cbOverhead) << " bytes" << std::endl;
    // Widening cbData first makes the addition 64-bit, so a large block cannot wrap the sum.
    stream << "\t\ttotal size=\t" << static_cast<uint64_t>(entry.cbData) + entry.cbOverhead << " bytes" << std::endl;
    stream << "\t\tiRegionIndex=\t" << static_cast<unsigned>(entry.iRegionIndex) << std::endl;
    stream << "\t\tFlags\t\t: ";
    static const struct {
        uint16_t flag;
        const char* name;
    } kNames[] = {
        {PROCESS_HEAP_REGION, "PROCESS_HEAP_REGION "},
        {PROCESS_HEAP_UNCOMMITTED_RANGE, "PROCESS_HEAP_UNCOMMITTED_RANGE "},
        {PROCESS_HEAP_ENTRY_BUSY, "PROCESS_HEAP_ENTRY_BUSY "},
        {PROCESS_HEAP_ENTRY_MOVEABLE, "PROCESS_HEAP_ENTRY_MOVEABLE "},
        {PROCESS_HEAP_ENTRY_DDESHARE, "PROCESS_HEAP_ENTRY_DDESHARE "},
    };
    for (const auto& n : kNames)
        if (entry.wFlags & n.flag)
            stream << n.name;
    // The mask drops bits 0, 1, 2, 4 and 5 and keeps the rest. Flags of 0x0044 leave 0x40, printed
    // as 40.
    if (entry.wFlags & 0xFFC8)
        stream << " Unknown remaining flags: " << std::hex << (entry.wFlags & 0xFFC8) << std::dec << std::endl;
    stream << std::endl;
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && (entry.wFlags & PROCESS_HEAP_ENTRY_MOVEABLE))
        stream << "\t\tBlock.hMem=\t\t" << entry.Block.hMem << std::endl;
    if (entry.wFlags & PROCESS_HEAP_REGION) {
        stream << "\t\tRegion.dwCommittedSize=\t\t" << entry.Region.dwCommittedSize << " bytes" << std::endl;
        stream << "\t\tRegion.dwUnCommittedSize=\t" << entry.Region.dwUnCommittedSize << " bytes" << std::endl;
        stream << "\t\tRegion.lpFirstBlock=\t\t" << entry.Region.lpFirstBlock << std::endl;
        stream << "\t\tRegion.lpLastBlock=\t\t" << entry.Region.lpLastBlock << std::endl;
    }
    stream.flags(saved);
}
