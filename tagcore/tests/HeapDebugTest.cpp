/*
 * Pins down three foundation helpers with fixed expectations: the translation of Windows error
 * numbers to errno, the heap diagnostics and the escaping of unprintable bytes. The helpers answer
 * in different ways, through errno, through reference parameters and streams, and through a
 * returned string. Where a result arrives in a variable, the tests first give it a value that the
 * call has to replace.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tagcore/foundation/HeapDebug.h"
#include "tagcore/foundation/MapToErrno.h"
#include "tagcore/foundation/PrintableText.h"

namespace {

TEST(MapToErrno, MapsEveryCodeOfTheTableAndTheRangesAroundIt) {
    // The second block probes the borders of two ranges. 19, 20, 32 and 36 give 13, while 37 is
    // outside and gives 22; 188, 190 and 202 give 8, with 187 and 203 on either side giving 22.
    // Other unlisted numbers, such as 0 and 1000, also end at 22.
    const std::pair<unsigned long, int> table[] = {
        {1, 22},   {2, 2},    {3, 2},    {4, 24},   {5, 13},   {6, 9},    {7, 12},   {8, 12},   {9, 12},
        {10, 7},   {11, 8},   {12, 22},  {13, 22},  {15, 2},   {16, 13},  {17, 18},  {18, 2},   {33, 13},
        {53, 2},   {65, 13},  {67, 2},   {80, 17},  {82, 13},  {83, 13},  {87, 22},  {89, 11},  {108, 13},
        {109, 32}, {112, 28}, {114, 9},  {128, 10}, {129, 10}, {130, 9},  {131, 22}, {132, 13}, {145, 41},
        {158, 13}, {161, 2},  {164, 11}, {167, 13}, {183, 17}, {206, 2},  {215, 11}, {1816, 12},
        // not in the table
        {0, 22},   {14, 22},  {19, 13},  {20, 13},  {32, 13},  {36, 13},  {37, 22},  {187, 22}, {188, 8},
        {190, 8},  {202, 8},  {203, 22}, {1000, 22}, {0xFFFFFFFFUL, 22},
    };
    for (const auto& [windowsError, expected] : table) {
        // No entry expects -1, so a call that leaves errno alone fails instead of passing on the
        // previous round's value.
        errno = -1;
        MapToErrno(windowsError);
        EXPECT_EQ(errno, expected) << windowsError;
    }
}

TEST(HeapDebug, AnswersForTheAllocatorHeapAndRefusesOthers) {
    uint64_t size = 1;
    unsigned long blocks = 1;
    int unknown;
    // The address of a local variable is not a heap handle. Both results started at 1, so the
    // zeros must come from the call.
    HeapDebug::calculateHeapSize(&unknown, size, blocks);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(blocks, 0u);

    void* big = std::malloc(1 << 20);
    // Runs the calculation while a block of 1 MiB is allocated; no figure is compared, only that
    // the call returns.
    HeapDebug::calculateHeapSize(HeapDebug::getProcessHeap(), size, blocks);
    std::free(big);
    EXPECT_EQ(HeapDebug::getCRTHeap(), HeapDebug::getProcessHeap());

    EXPECT_FALSE(HeapDebug::setLowFragmentationHeap(nullptr, true));
    EXPECT_FALSE(HeapDebug::setLowFragmentationHeap(HeapDebug::getCRTHeap(), true));
    EXPECT_TRUE(HeapDebug::validateAllHeaps(false));
    EXPECT_TRUE(HeapDebug::validateAllHeaps(true));

    int onTheStack = 0;
    // The handle and the size start out non-zero, so the checks below prove that a failed lookup
    // clears both.
    void* heap = &onTheStack;
    PROCESS_HEAP_ENTRY entry;
    entry.cbData = 5;
    EXPECT_FALSE(HeapDebug::getHeapEntryForAddress(&onTheStack, heap, entry));
    EXPECT_EQ(heap, nullptr);
    EXPECT_EQ(entry.cbData, 0u);
}

TEST(HeapDebug, PrintsAnEntryFieldByField) {
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = reinterpret_cast<void*>(0x1000);
    entry.cbData = 100;
    entry.cbOverhead = 16;
    entry.iRegionIndex = 2;
    // The two named flags are printed by name. The bits left over, 0x0108, appear as hexadecimal
    // 108, unlike the decimal sizes.
    entry.wFlags = PROCESS_HEAP_ENTRY_BUSY | PROCESS_HEAP_ENTRY_MOVEABLE | 0x0108;
    entry.Block.hMem = reinterpret_cast<void*>(0x2000);
    std::ostringstream out;
    out << std::hex; // the description writes its numbers in decimal whatever the stream was set to
    HeapDebug::printHeapEntry(out, 3, 12, entry);
    // The total is derived, 100 + 16 = 116. The flags decide which details follow: Block.hMem
    // here, the Region fields for the second entry.
    EXPECT_EQ(out.str(), "\tHeap 3 Entry 12:\n"
                         "\t\tlpData=\t\t0x1000\n"
                         "\t\tcbData=\t\t100 bytes\n"
                         "\t\tcbOverhead=\t16 bytes\n"
                         "\t\ttotal size=\t116 bytes\n"
                         "\t\tiRegionIndex=\t2\n"
                         "\t\tFlags\t\t: PROCESS_HEAP_ENTRY_BUSY PROCESS_HEAP_ENTRY_MOVEABLE  Unknown remaining flags: 108\n"
                         "\n"
                         "\t\tBlock.hMem=\t\t0x2000\n");

    PROCESS_HEAP_ENTRY region;
    region.wFlags = PROCESS_HEAP_REGION;
    region.Region.dwCommittedSize = 4096;
    region.Region.dwUnCommittedSize = 8192;
    region.Region.lpFirstBlock = reinterpret_cast<void*>(0x10);
    region.Region.lpLastBlock = reinterpret_cast<void*>(0x20);
    std::ostringstream regionOut;
    HeapDebug::printHeapEntry(regionOut, 0, 0, region);
    std::string text = regionOut.str();
    // Looks for this part only, because the fields printed before it were not set by the test.
    EXPECT_NE(text.find("\t\tFlags\t\t: PROCESS_HEAP_REGION \n"
                        "\t\tRegion.dwCommittedSize=\t\t4096 bytes\n"
                        "\t\tRegion.dwUnCommittedSize=\t8192 bytes\n"
                        "\t\tRegion.lpFirstBlock=\t\t0x10\n"
                        "\t\tRegion.lpLastBlock=\t\t0x20\n"),
              std::string::npos)
        << text;
}

TEST(PrintableText, EscapesControlAndHighBytesOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text \"quoted\" \\ ok", "plain text \"quoted\" \\ ok"},
        {"tab\there\r\n", "tab\\there\\r\\n"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"\x1b[31m", "\\033[31m"},
        {"caf\xc3\xa9", "caf\\303\\251"},
        {"\x7f\a\b\v\f", "\\177\\a\\b\\v\\f"},
        {"", ""},
    };
    // Bytes without a short escape become three octal digits: 0xC3 is 3 * 64 + 0 * 8 + 3, hence
    // \303. The fixed width keeps a following digit apart. Backslashes pass unchanged, so a tab
    // and a written-out \t look alike in the result.
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText::Escape(c.in.data(), c.in.size()).std(), c.out) << c.out;
    // A null pointer gives a null string despite the length of 3.
    EXPECT_TRUE(PrintableText::Escape(nullptr, 3).isNull());
}

} // namespace
