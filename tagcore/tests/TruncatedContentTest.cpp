// Data that ends inside a sequence or item is a failure, also when the source cannot tell its length.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Memory whose length the reader is not told, as with a network or Java stream.
class UnknownLengthStream : public MemoryInputStream {
public:
    using MemoryInputStream::MemoryInputStream;
    long long GetRemainingLength() const override { return -1; }
    int CanSeek() const override { return 0; }
};

void Put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Header(Bytes& out, unsigned group, unsigned element, const char* vr, unsigned length) {
    Put16(out, group);
    Put16(out, element);
    if (!vr) {
        Put32(out, length);
        return;
    }
    out.push_back(static_cast<unsigned char>(vr[0]));
    out.push_back(static_cast<unsigned char>(vr[1]));
    if (vr[0] == 'S' && vr[1] == 'Q') {
        Put16(out, 0);
        Put32(out, length);
    } else {
        Put16(out, length);
    }
}

// (0008,0060) CS "MR", then (0040,0275) with one item holding (0040,0007) LO "STEP".
Bytes DataSet(bool undefinedItem) {
    Bytes item;
    Header(item, 0x0040, 0x0007, "LO", 4);
    item.insert(item.end(), {'S', 'T', 'E', 'P'});
    Bytes out;
    Header(out, 0x0008, 0x0060, "CS", 2);
    out.insert(out.end(), {'M', 'R'});
    Header(out, 0x0040, 0x0275, "SQ", 0xFFFFFFFFu);
    Header(out, 0xFFFE, 0xE000, nullptr, undefinedItem ? 0xFFFFFFFFu : static_cast<unsigned>(item.size()));
    out.insert(out.end(), item.begin(), item.end());
    if (undefinedItem)
        Header(out, 0xFFFE, 0xE00D, nullptr, 0);
    Header(out, 0xFFFE, 0xE0DD, nullptr, 0);
    return out;
}

// Reads every element, sequences into memory; the result code of the failure, or 0.
int ReadAll(InputStream& stream) {
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(
        TransferSyntaxType::TSLEExplicitUID);
    std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(stream));
    try {
        while (VR* next = reader->NextVR()) {
            std::unique_ptr<VR> element(next);
            if (DICOMDataObjectInputStreamVR* sequence = element->GetAsDICOMDataObjectInputStreamVR())
                std::unique_ptr<SequenceVR>(sequence->GetVR());
        }
    } catch (const StreamIOException& e) {
        return e.GetResultCode();
    }
    return 0;
}

TEST(TruncatedContentTest, DataEndingInsideASequenceFails) {
    for (bool undefinedItem : {true, false}) {
        Bytes whole = DataSet(undefinedItem);
        {
            UnknownLengthStream stream(whole.data(), static_cast<unsigned>(whole.size()));
            EXPECT_EQ(0, ReadAll(stream));
        }
        // Cut after the item's element: the delimiters are missing.
        unsigned cut = static_cast<unsigned>(whole.size()) - (undefinedItem ? 16 : 8);
        UnknownLengthStream unknown(whole.data(), cut);
        EXPECT_EQ(TCInvalidDelimiter, ReadAll(unknown)) << undefinedItem;
        MemoryInputStream known(whole.data(), cut);
        EXPECT_EQ(TCInvalidDelimiter, ReadAll(known)) << undefinedItem;
    }
    // Cut inside the defined-length item, at the end of an element: the item's length is not reached.
    Bytes whole = DataSet(false);
    Bytes shortItem(whole.begin(), whole.begin() + 10 + 12 + 8);
    Header(shortItem, 0x0040, 0x0008, "LO", 0);
    // The item claims 12 bytes; 8 are there.
    UnknownLengthStream unknown(shortItem.data(), static_cast<unsigned>(shortItem.size()));
    EXPECT_EQ(TCEndOfFile, ReadAll(unknown));
}

} // namespace
