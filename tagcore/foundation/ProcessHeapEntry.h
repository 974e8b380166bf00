#pragma once

#include <cstdint>

// One entry of a heap walk: a block, a region or an uncommitted range, with its flags.
#define PROCESS_HEAP_REGION 0x0001
#define PROCESS_HEAP_UNCOMMITTED_RANGE 0x0002
#define PROCESS_HEAP_ENTRY_BUSY 0x0004
#define PROCESS_HEAP_ENTRY_MOVEABLE 0x0010
#define PROCESS_HEAP_ENTRY_DDESHARE 0x0020

struct PROCESS_HEAP_ENTRY {
    void* lpData = nullptr;
    uint32_t cbData = 0;
    uint8_t cbOverhead = 0;
    uint8_t iRegionIndex = 0;
    uint16_t wFlags = 0;
    struct {
        void* hMem = nullptr;
    } Block;
    struct {
        uint32_t dwCommittedSize = 0;
        uint32_t dwUnCommittedSize = 0;
        void* lpFirstBlock = nullptr;
        void* lpLastBlock = nullptr;
    } Region;
};
