/*
 * Checks how compressed transfer syntaxes are registered and how encapsulated pixel data is
 * written and read under them. Each test gets a registered type from the default manager, lets it
 * create a reader or writer over a stream, and compares bytes, result codes or the class of the
 * returned element. In the fragment writer the first saved fragment opens a Pixel Data element,
 * later ones append items, and FinishEncapsulation writes the delimiter; SaveVR is refused in
 * between. Streams are declared before the readers and writers built on them, so they are
 * destroyed last.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/EncapsulationFragmentWriter.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/JPEGInputTransferSyntax.h"
#include "tagcore/encoding/JPEGOutputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/encoding/RLEInputTransferSyntax.h"
#include "tagcore/encoding/RLEOutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/tests/EncapsulatedTestSupport.h"

using namespace enctest;

namespace {

// Turns a missing registration into an exception, which fails the test at once instead of letting
// it dereference null. The returned reference is to the manager's own instance, so callers may
// compare its address.
const TransferSyntaxType& Type(const RWCString& uid) {
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(uid);
    if (!type)
        throw std::runtime_error("not registered");
    return *type;
}

// Returns a heap fragment the caller must place: passing the pointer to SavePixelDataFragment
// hands over ownership, while passing a reference leaves it with the caller.
MemoryBufferedPixelDataFragment* Fragment(const Bytes& data) {
    auto* f = new MemoryBufferedPixelDataFragment(static_cast<unsigned int>(data.size()),
                                                  PixelDataFragment::itsDefaultMemoryAllocater);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty())
        std::memcpy(f->GetData(), data.data(), data.size());
    return f;
}

// Explicit little endian header of (7FE0,0010): the tag, the VR "OB", two reserved bytes, then
// 0xFFFFFFFF, the undefined length that makes a delimiter necessary at the end.
const Bytes kPixelHeader = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

// A stream that fails every write.
class FailingOutputStream : public OutputStream {
public:
    void Write(const unsigned char*, unsigned int) override {
        throw StreamIOException("write failed", TCSystemCallFailed, 28);
    }
    void Flush() override {}
};

// A fragment that counts its destruction.
class CountedFragment : public MemoryBufferedPixelDataFragment {
public:
    // The counter belongs to the test and is held by reference, so it can still be read once the
    // fragment is gone.
    CountedFragment(unsigned int length, int& deleted)
        : MemoryBufferedPixelDataFragment(length, PixelDataFragment::itsDefaultMemoryAllocater), itsDeleted(deleted) {}
    ~CountedFragment() override { ++itsDeleted; }

private:
    int& itsDeleted;
};

} // namespace

// Walks a table of compressed types and checks their properties, then the reader and writer
// classes they create.
TEST(EncapsulatedTransferSyntax, RegisteredTypes) {
    struct Case {
        RWCString uid;
        int lossless;
        const char* method;
    };
    // The lossless rows expect an empty compression method, the lossy ones the name of the ISO
    // standard.
    const Case cases[] = {
        {TransferSyntaxType::TSJPEG2KLosslessUID, 1, ""}, {TransferSyntaxType::TSJPEG2KUID, 0, "ISO_15444_1"},
        {TransferSyntaxType::TSJPEG50UID, 0, "ISO_10918_1"}, {TransferSyntaxType::TSJPEG51UID, 0, "ISO_10918_1"},
        {TransferSyntaxType::TSJPEG57UID, 1, ""},           {TransferSyntaxType::TSJPEG70UID, 1, ""},
        {TransferSyntaxType::TSJPEGLSUID, 1, ""},           {TransferSyntaxType::TSJPEGNLSUID, 0, "ISO_14495_1"},
        {TransferSyntaxType::TSRLEUID, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid.data());
        const TransferSyntaxType& type = Type(c.uid);
        EXPECT_EQ(type.GetUID(), c.uid);
        EXPECT_EQ(type.IsExplicit(), 1);
        EXPECT_EQ(type.GetEndian(), TCEndian::LittleEndian);
        // Compression affects the pixel data alone; the other elements are coded as explicit VR
        // little endian, which is why that is the basic type throughout the table.
        EXPECT_EQ(type.GetBasicTransferSyntaxType(), TransferSyntaxType::TSLEE);
        EXPECT_EQ(type.IsEncapsulated(), 1);
        EXPECT_EQ(type.IsCompressed(), 1);
        EXPECT_EQ(type.IsLosslessCompressed(), c.lossless);
        EXPECT_EQ(type.GetLossyImageCompressionMethod(), RWCString(c.method));
        std::unique_ptr<TransferSyntaxType> copy(type.Copy());
        EXPECT_TRUE(*copy == type);

        Bytes none;
        // Zero bytes of input are enough, because the reader is only asked for its type and class,
        // not for an element.
        MemoryInputStream in(none.data(), 0);
        std::unique_ptr<InputTransferSyntax> reader(type.CreateInputTransferSyntax(in));
        // Compares addresses, not values: the reader must refer to the registered instance rather
        // than to a copy of it.
        EXPECT_EQ(&reader->GetTransferSyntaxType(), &type);
        // RLE has its own reader class; the other rows, JPEG 2000 and JPEG-LS included, share the
        // JPEG reader.
        bool rle = c.uid == TransferSyntaxType::TSRLEUID;
        EXPECT_EQ(dynamic_cast<RLEInputTransferSyntax*>(reader.get()) != nullptr, rle);
        EXPECT_EQ(dynamic_cast<JPEGInputTransferSyntax*>(reader.get()) != nullptr, !rle);

        VectorOutputStream out;
        std::unique_ptr<OutputTransferSyntax> writer(type.CreateOutputTransferSyntax(out));
        EXPECT_EQ(&writer->GetTransferSyntaxType(), &type);
        EXPECT_NE(writer->GetEncapsulationFragmentWriter(), nullptr);
    }
}

// Saves fragments of 4, 5 and 6 bytes, so that only the middle one has an odd length and can show
// the effect of the pad flag.
TEST(EncapsulatedTransferSyntax, FragmentWriterPadsOddFragments) {
    struct Case {
        RWCString uid;
        int pad;
        unsigned char padByte;
        unsigned int middleLength;
    };
    // With the flag set, the 5-byte fragment becomes an item of 6 bytes ending in the syntax's pad
    // byte. The two JPEG 2000 rows expect different bytes, 0xFF and 0x00, so the value goes with
    // the transfer syntax and not with the codec family. The last row clears the flag: the item
    // stays at 5 bytes and its padByte is not used.
    const Case cases[] = {
        {TransferSyntaxType::TSJPEG50UID, 1, 0xFF, 6},        {TransferSyntaxType::TSJPEG2KLosslessUID, 1, 0xFF, 6},
        {TransferSyntaxType::TSJPEGLSUID, 1, 0xFF, 6},        {TransferSyntaxType::TSJPEG2KUID, 1, 0x00, 6},
        {TransferSyntaxType::TSRLEUID, 1, 0x00, 6},           {TransferSyntaxType::TSJPEG50UID, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uid.data()) + (c.pad ? " padded" : " unpadded"));
        VectorOutputStream out;
        std::unique_ptr<OutputTransferSyntax> writer(Type(c.uid).CreateOutputTransferSyntax(out));
        EncapsulationFragmentWriter& fragments = *writer->GetEncapsulationFragmentWriter();
        EXPECT_FALSE(fragments.GetEncapsulationInProgress());
        fragments.SavePixelDataFragment(Fragment(Filled(4, 1)), c.pad);
        EXPECT_TRUE(fragments.GetEncapsulationInProgress());
        // Saved by reference this time, so the unique_ptr keeps ownership; the pointer overload
        // used for the other two would lead to a double delete here.
        std::unique_ptr<PixelDataFragment> five(Fragment(Filled(5, 0x11)));
        fragments.SavePixelDataFragment(*five, c.pad);
        fragments.SavePixelDataFragment(Fragment(Filled(6, 0x21)), c.pad);
        fragments.FinishEncapsulation();
        EXPECT_FALSE(fragments.GetEncapsulationInProgress());

        ItemBuilder expected;
        expected.bytes = kPixelHeader;
        Bytes middle = Filled(5, 0x11);
        if (c.middleLength == 6)
            middle.push_back(c.padByte);
        // The fragment writer adds no offset table of its own: the first fragment saved is the
        // first item after the header. A caller that wants a table, even an empty one, has to save
        // it first.
        expected.Item(Filled(4, 1)).Item(middle).Item(Filled(6, 0x21)).Delimiter();
        EXPECT_EQ(out.bytes, expected.bytes);
    }
}

// Follows one writer through idle, encapsulating and idle again, checking at each stage what
// reaches the stream.
TEST(EncapsulatedTransferSyntax, EncapsulationStateGuardsSaveVR) {
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(Type(TransferSyntaxType::TSJPEG50UID).CreateOutputTransferSyntax(out));
    EncapsulationFragmentWriter& fragments = *writer->GetEncapsulationFragmentWriter();

    fragments.FinishEncapsulation();
    EXPECT_TRUE(out.bytes.empty()) << "finishing without a fragment writes nothing";

    // Zero is an even length, so nothing is padded although the flag is set. The stream now holds
    // 12 header bytes and an 8-byte item header, 20 in all.
    fragments.SavePixelDataFragment(Fragment({}), 1);
    ItemBuilder expected;
    expected.bytes = kPixelHeader;
    expected.Item({});
    EXPECT_EQ(out.bytes, expected.bytes) << "an empty fragment is an item of length 0";

    VR element(0x0008, 0x0016, "1.2", 0);
    element.SetTypeCode(VR::MakeTypeCode('U', 'I'));
    // Remembered to show that the refused SaveVR fails before it writes a byte, leaving the open
    // encapsulation intact.
    size_t before = out.bytes.size();
    Failure f = Catch([&] { writer->SaveVR(element); });
    EXPECT_EQ(f.code, TCInvalidEncoding);
    EXPECT_EQ(f.message, "LittleEndianExplicitOutputTransferSyntax::SaveVR(VR&): an encapsulation is in progress. The "
                         "encapsulation must be completed before SaveVR can be called.");
    EXPECT_EQ(out.bytes.size(), before);

    fragments.FinishEncapsulation();
    writer->SaveVR(element);
    // The sum is the 8-byte sequence delimiter, the 8-byte short-form header and the value "1.2"
    // padded to 4 bytes, which takes the stream from 20 to 40 bytes.
    EXPECT_EQ(out.bytes.size(), before + 8 + 8 + 4);

    // A second encapsulation starts a new Pixel Data element.
    fragments.SavePixelDataFragment(Fragment({1, 2}), 0);
    fragments.FinishEncapsulation();
    // Counted from the end: 12 bytes of header, 8 of item header, 2 of data and 8 of delimiter
    // make 30, so the new header lies between 30 and 18 bytes before the end.
    EXPECT_EQ(Bytes(out.bytes.end() - 30, out.bytes.end() - 18), kPixelHeader);
}

// The pointer overload owns the fragment from the moment of the call, even when it leaves by an
// exception.
TEST(EncapsulatedTransferSyntax, OwnedFragmentIsDeletedWhenWritingFails) {
    FailingOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(Type(TransferSyntaxType::TSRLEUID).CreateOutputTransferSyntax(out));
    int deleted = 0;
    Failure f = Catch([&] { writer->GetEncapsulationFragmentWriter()->SavePixelDataFragment(new CountedFragment(3, deleted), 1); });
    EXPECT_EQ(f.code, TCSystemCallFailed);
    // Exactly one deletion: 0 would be a leak, 2 a double delete.
    EXPECT_EQ(deleted, 1);
}

TEST(EncapsulatedTransferSyntax, ReadersReturnPixelElementsStillInTheStream) {
    // (0028,0010) US 2, then encapsulated pixel data: a JPEG reader hands out the lazily read element.
    ItemBuilder encapsulated;
    encapsulated.bytes = {0x28, 0x00, 0x10, 0x00, 'U', 'S', 2, 0, 0x40, 0x00};
    encapsulated.bytes.insert(encapsulated.bytes.end(), kPixelHeader.begin(), kPixelHeader.end());
    // The empty first item is the offset table, so the count checked below is 1 and not 2.
    encapsulated.Item({}).Item(Filled(4, 1)).Delimiter();
    MemoryInputStream in(encapsulated.bytes.data(), static_cast<unsigned int>(encapsulated.bytes.size()));
    std::unique_ptr<InputTransferSyntax> reader(Type(TransferSyntaxType::TSJPEG50UID).CreateInputTransferSyntax(in));
    std::unique_ptr<VR> rows(reader->NextVR());
    ASSERT_TRUE(rows);
    std::unique_ptr<VR> pixels(reader->NextVR());
    ASSERT_TRUE(pixels);
    // Points into the object held by pixels, so it must not be used after that is released.
    PixelDataFragmentInputStreamVR* lazy = pixels->GetAsPixelDataFragmentInputStreamVR();
    ASSERT_NE(lazy, nullptr);
    // Reads the remaining items from the stream into memory. This also consumes the delimiter,
    // which is why the next NextVR finds the end of the data and returns null.
    std::unique_ptr<EncapsulatedPixelVR> vr(lazy->GetVR());
    EXPECT_EQ(vr->GetFragmentCount(), 1u);
    EXPECT_EQ(std::unique_ptr<VR>(reader->NextVR()), nullptr);

    // Native pixel data of defined length under the RLE syntax is accepted as it is.
    Bytes native = {0xE0, 0x7F, 0x10, 0x00, 'O', 'W', 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    MemoryInputStream nativeIn(native.data(), static_cast<unsigned int>(native.size()));
    std::unique_ptr<InputTransferSyntax> rle(Type(TransferSyntaxType::TSRLEUID).CreateInputTransferSyntax(nativeIn));
    std::unique_ptr<VR> value(rle->NextVR());
    ASSERT_TRUE(value);
    // The defined length of 4 selects the native stream element even though the syntax is a
    // compressed one.
    EXPECT_NE(value->GetAsPixelInputStreamVR(), nullptr);
}

TEST(EncapsulatedTransferSyntax, WrittenBackThroughTheWriter) {
    // In-memory encapsulated pixel data written by a compressed syntax's writer: the header, the offset table
    // recomputed from the fragments, the fragments as they are, the delimiter. An uncompressed writer refuses it.
    auto* items = new RWTPtrOrderedVector<PixelDataFragment>;
    // The first entry takes the place of the offset table; image data starts with the second.
    items->append(Fragment({}));
    items->append(Fragment(Filled(3, 1)));
    EncapsulatedPixelVR element(items, VR::itsDefaultMemoryAllocater);
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(Type(TransferSyntaxType::TSJPEG70UID).CreateOutputTransferSyntax(out));
    writer->SaveVR(element);
    ItemBuilder expected;
    expected.bytes = kPixelHeader;
    // The empty table is replaced by one with a single entry, 0, as the only fragment starts at
    // the beginning of the data. The 3-byte fragment keeps its odd length, since SaveVR does not
    // pad here.
    expected.Table({0}).Item(Filled(3, 1)).Delimiter();
    EXPECT_EQ(out.bytes, expected.bytes);

    VectorOutputStream plain;
    LittleEndianExplicitOutputTransferSyntax uncompressed(plain);
    Failure f = Catch([&] { uncompressed.SaveVR(element); });
    EXPECT_EQ(f.code, TCEncapsulatedOverNative);
    // The refusal comes before the element header, so the output holds no half-written element.
    EXPECT_TRUE(plain.bytes.empty());
}
