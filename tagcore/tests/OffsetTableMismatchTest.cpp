#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/tests/EncapsulatedTestSupport.h"

// Encapsulated pixel data whose basic offset table does not fit its fragments, as a file or a peer may
// send it (found by fuzzing the file reader): writing it back never fails midway, and no fragment is lost.

using namespace enctest;

namespace {

MemoryBufferedPixelDataFragment* Fragment(const Bytes& data) {
    auto* f = new MemoryBufferedPixelDataFragment(static_cast<unsigned int>(data.size()),
                                                  PixelDataFragment::itsDefaultMemoryAllocater);
    if (!data.empty())
        std::memcpy(f->GetData(), data.data(), data.size());
    return f;
}

// Two frames announced, the second at offset 100, but the first fragment ends at 12.
EncapsulatedPixelVR* Mismatched() {
    Bytes table;
    Put32(table, 0);
    Put32(table, 100);
    auto* items = new RWTPtrOrderedVector<PixelDataFragment>;
    items->append(Fragment(table));
    items->append(Fragment(Filled(4, 1)));
    items->append(Fragment(Filled(6, 9)));
    return new EncapsulatedPixelVR(items, VR::itsDefaultMemoryAllocater);
}

TEST(OffsetTableMismatch, WrittenWithAnEmptyTableAndEveryFragment) {
    std::unique_ptr<EncapsulatedPixelVR> element(Mismatched());
    VectorOutputStream out;
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(TransferSyntaxType::TSJPEG70UID);
    ASSERT_NE(type, nullptr);
    std::unique_ptr<OutputTransferSyntax> writer(type->CreateOutputTransferSyntax(out));
    writer->SaveVR(*element);

    ItemBuilder expected;
    expected.bytes = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    expected.Item({}).Item(Filled(4, 1)).Item(Filled(6, 9)).Delimiter();
    EXPECT_EQ(out.bytes, expected.bytes);
}

} // namespace
