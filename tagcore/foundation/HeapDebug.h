#pragma once

#include <cstdint>
#include <ostream>

#include "tagcore/foundation/ProcessHeapEntry.h"
#include "tagcore/foundation/TagcoreApi.h"

// Diagnostics of the process heaps. This system has one heap, the C library's allocator, known by the
// handle that getProcessHeap() and getCRTHeap() return. It offers totals but no walk of its blocks, no
// validation and no low-fragmentation switch, so: its size comes from the allocator's statistics;
// validation reports every heap valid; no address is found in a heap entry; the switch reports false.
class TAGCORE_API HeapDebug {
public:
    // The handle of the process's default heap and of the C run-time heap (the same heap here).
    static void* getProcessHeap();
    static void* getCRTHeap();

    // Bytes in use (data plus overhead) and the number of blocks in use, as far as the allocator
    // tells them (a count it does not keep is 0). An unknown heap gives 0 and 0.
    static void calculateHeapSize(void* heap, uint64_t& size, unsigned long& blockCount);
    // False for a null heap; false when the system offers no low-fragmentation setting.
    static bool setLowFragmentationHeap(void* heap, bool enable);
    // True when every heap is valid; at the first invalid one false, or TCRuntimeException when
    // throwOnError is true.
    static bool validateAllHeaps(bool throwOnError);
    // False and a null heap when no heap entry contains the address.
    static bool getHeapEntryForAddress(void* address, void*& heap, PROCESS_HEAP_ENTRY& entry);
    // Writes a description of a heap entry, one field per line.
    static void printHeapEntry(std::ostream& stream, int heapIndex, int entryIndex, PROCESS_HEAP_ENTRY& entry);

private:
    static unsigned long getAddressOffsetInHeapEntry(PROCESS_HEAP_ENTRY& entry, void* address);
};
