// Elements that stand for data still in the input stream: sequences, items and native pixel data.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVRImpl.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/tests/EncodingTestSupport.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

// The dictionaries are loaded before each test, so no test depends on another having run first.
class LazyElements : public ::testing::Test {
protected:
    void SetUp() override { LoadShippedDictionaries(); }
};

// A sequence (0008,1115) with the given items, each one (0008,1150) element.
std::vector<unsigned char> Sequence(int items, bool definedLengths = false) {
    // Built from the inside out, because a defined length is written in front of the content it
    // measures. The element's length of 4 covers the three characters of "1.2" and the zero byte
    // that makes the value even.
    Wire bytes;
    Wire content;
    for (int i = 0; i < items; ++i) {
        Wire item;
        item.Short(0x0008, 0x1150, "UI", 4).Text("1.2").Raw({0});
        // An item either states its length or has 0xFFFFFFFF and is closed by the delimiter
        // (FFFE,E00D). Writing both would leave a stray delimiter in the sequence.
        if (definedLengths) {
            content.Header(0xFFFE, 0xE000, static_cast<unsigned>(item.data.size()));
            content.data.insert(content.data.end(), item.data.begin(), item.data.end());
        } else {
            content.Header(0xFFFE, 0xE000, 0xFFFFFFFF);
            content.data.insert(content.data.end(), item.data.begin(), item.data.end());
            content.Header(0xFFFE, 0xE00D, 0);
        }
    }
    // The same choice for the sequence, closed by (FFFE,E0DD) when its length is undefined. With
    // no items that delimiter directly follows the header, which is the empty case tested below.
    if (definedLengths) {
        bytes.Long(0x0008, 0x1115, "SQ", static_cast<unsigned>(content.data.size()));
        bytes.data.insert(bytes.data.end(), content.data.begin(), content.data.end());
    } else {
        bytes.Long(0x0008, 0x1115, "SQ", 0xFFFFFFFF);
        bytes.data.insert(bytes.data.end(), content.data.begin(), content.data.end());
        bytes.Header(0xFFFE, 0xE0DD, 0);
    }
    bytes.Short(0x0010, 0x0010, "PN", 2).Text("AB"); // the element after the sequence
    return bytes.data;
}

TEST_F(LazyElements, WholeSequenceOnceAndOnlyWhileUntouched) {
    for (bool defined : {false, true}) {
        SCOPED_TRACE(defined ? "defined lengths" : "undefined lengths");
        std::vector<unsigned char> bytes = Sequence(2, defined);
        ReaderOver over(bytes, kLEE);
        std::unique_ptr<VR> element(over.reader->NextVR());
        DICOMDataObjectInputStreamVR* sequence = element->GetAsDICOMDataObjectInputStreamVR();
        ASSERT_NE(sequence, nullptr);
        EXPECT_EQ(sequence->IsUndefinedLength(), defined ? 0 : 1);
        EXPECT_EQ(sequence->IsStreamBuffered(), 1);
        // The caller owns the result. Building it uses up the items in the stream, so this works
        // once, and the element then counts as empty.
        std::unique_ptr<SequenceVR> whole(sequence->GetVR());
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->Entries(), 2u);
        EXPECT_EQ(sequence->GetVR(), nullptr);
        EXPECT_EQ(sequence->HasMoreData(), 0);
        EXPECT_EQ(sequence->IsEmpty(), 1);
        // Taking the whole sequence must leave the shared reader right after it, past a closing
        // delimiter if there is one. Otherwise the next tag would not be (0010,0010).
        std::unique_ptr<VR> next(over.reader->NextVR());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetTag(), 0x00100010u);
    }
    // After one item is taken, GetVR gives nothing although items remain.
    std::vector<unsigned char> bytes = Sequence(2);
    ReaderOver over(bytes, kLEE);
    std::unique_ptr<VR> element(over.reader->NextVR());
    DICOMDataObjectInputStreamVR* sequence = element->GetAsDICOMDataObjectInputStreamVR();
    std::unique_ptr<VRInputStreamVR> item(sequence->NextDICOMDataObject());
    ASSERT_NE(item, nullptr);
    // A sequence built now would lack the item already taken, so none is given. The refusal costs
    // nothing: the second item can still be fetched.
    EXPECT_EQ(sequence->GetVR(), nullptr);
    EXPECT_EQ(sequence->HasMoreData(), 1);
}

TEST_F(LazyElements, EmptySequenceGivesAnEmptySequenceVR) {
    std::vector<unsigned char> bytes = Sequence(0);
    ReaderOver over(bytes, kLEE);
    std::unique_ptr<VR> element(over.reader->NextVR());
    DICOMDataObjectInputStreamVR* sequence = element->GetAsDICOMDataObjectInputStreamVR();
    EXPECT_EQ(sequence->IsUndefinedLength(), 1);
    std::unique_ptr<SequenceVR> whole(sequence->GetVR());
    // Empty and used up are different answers: a sequence without items gives an object with no
    // entries, while a null pointer means that the content cannot be had as a whole any more.
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->Entries(), 0u);
}

TEST_F(LazyElements, ElementWhereAnItemBelongsIsRefused) {
    // The undefined length makes the reader look for an item or the closing delimiter next, but
    // the tag that follows is (0008,0016).
    std::vector<unsigned char> bytes =
        Wire().Long(0x0008, 0x1115, "SQ", 0xFFFFFFFF).Short(0x0008, 0x0016, "UI", 2).Text("1").Raw({0}).data;
    ReaderOver over(bytes, kLEE);
    std::unique_ptr<VR> element(over.reader->NextVR());
    std::string message;
    EXPECT_EQ(StreamFailure([&] { element->GetAsDICOMDataObjectInputStreamVR()->NextDICOMDataObject(); }, &message),
              TCInvalidDelimiter);
    EXPECT_EQ(message, "DICOMDataObjectInputStreamVR::NextDICOMDataObject(): Expected VRInputStreamVR but got (0008, "
                       "0016) instead");
}

TEST_F(LazyElements, ExhaustedItemAndCopies) {
    std::vector<unsigned char> bytes = Sequence(1);
    ReaderOver over(bytes, kLEE);
    std::unique_ptr<VR> element(over.reader->NextVR());
    DICOMDataObjectInputStreamVR* sequence = element->GetAsDICOMDataObjectInputStreamVR();
    {
        // A copy reads from the same reader and leaves it alive when it goes.
        DICOMDataObjectInputStreamVR copy(*sequence);
        // Asking the copy must not use up anything: the only item is still fetched through the
        // original further down.
        EXPECT_EQ(copy.HasMoreData(), 1);
    }
    std::unique_ptr<VRInputStreamVR> item(sequence->NextDICOMDataObject());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTag(), 0xFFFEE000u);
    std::unique_ptr<VR> uid(item->NextVR());
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(item->NextVR(), nullptr);
    // Asked twice on purpose: the end of an item is a lasting state, and a further call must not
    // run on into what follows the item.
    EXPECT_EQ(item->NextVR(), nullptr);
    EXPECT_EQ(item->HasMoreData(), 0);
    VR stray(0x0010, 0x0010);
    std::string message;
    // Once the item has reported its end it accepts nothing back.
    EXPECT_EQ(StreamFailure([&] { item->Pushback(&stray); }, &message), TCInternalError);
    EXPECT_EQ(message, "VRInputStreamVR::Pushback(VR*): unable to do pushback");
    // The sequence ends in the same way, with a null pointer and no exception, and the shared
    // reader can then go on to the next element.
    EXPECT_EQ(sequence->NextDICOMDataObject(), nullptr);
    std::unique_ptr<VR> next(over.reader->NextVR());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTag(), 0x00100010u);
}

// Native pixel data over a reader of the given value bytes.
struct Pixels {
    // The length is passed apart from the bytes so that a test can announce more than there is,
    // such as 4000 over 4 bytes. The two characters of code form the type, "OB" or "OW".
    Pixels(std::vector<unsigned char> value, unsigned length, const char* code)
        : bytes(std::move(value)), stream(bytes.data(), static_cast<unsigned int>(bytes.size())),
          reader(stream, TCEndian::LittleEndian),
          element(reader, length, VR::MakeTypeCode(code[0], code[1]), VR::itsDefaultMemoryAllocater) {}
    // Keep this order. Members are initialised as declared, not as listed in the constructor: the
    // stream points into bytes, the reader uses the stream and the element uses the reader.
    // Destruction runs the other way, so nothing outlives what it reads from.
    std::vector<unsigned char> bytes;
    MemoryInputStream stream;
    EndianHandlingReader reader;
    PixelInputStreamVRImpl element;
};

// An odd value, OB or OW (a writer that left out the pad byte), comes with the zero pad byte at its end.
TEST_F(LazyElements, OddValueEndsWithAZeroPadByte) {
    // The pad byte makes 6 bytes out of 5. A request for 3 gives 2, so the value arrives as 2, 2,
    // 2 and the pad comes with the last data byte. A request for 1 still gives 1, as rounding down
    // would give 0 and look like the end.
    struct Case {
        const char* name;
        std::vector<unsigned> chunks; // read sizes
        std::vector<unsigned> results;
    } cases[] = {
        {"one large read", {100, 100}, {6, 0}},
        {"reads of 3", {3, 3, 3, 3}, {2, 2, 2, 0}},
        {"reads of 1 deliver every byte", {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 0}},
    };
    for (const char* code : {"OB", "OW"}) {
        SCOPED_TRACE(code);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Pixels pixels({1, 2, 3, 4, 5}, 5, code);
            // The length already includes the pad byte before anything is read, so it agrees with
            // the number of bytes that the reads deliver.
            EXPECT_EQ(pixels.element.GetLength(), 6u);
            std::vector<unsigned char> got;
            for (size_t i = 0; i < c.chunks.size(); ++i) {
                unsigned char buffer[100];
                unsigned n = pixels.element.Read(buffer, c.chunks[i]);
                EXPECT_EQ(n, c.results[i]) << "read " << i;
                got.insert(got.end(), buffer, buffer + n);
            }
            EXPECT_EQ(got, (std::vector<unsigned char>{1, 2, 3, 4, 5, 0}));
            EXPECT_EQ(pixels.element.IsEmpty(), 1);
        }
        // GetVR of an untouched odd value: an even value ending in 0.
        Pixels whole({1, 2, 3, 4, 5}, 5, code);
        // Needs a fresh object: the one above has been read, and GetVR refuses a value that has
        // been started.
        std::unique_ptr<VR> value(whole.element.GetVR());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(ValueOf(value.get()), (std::vector<unsigned char>{1, 2, 3, 4, 5, 0}));
        EXPECT_EQ(std::string(value->GetTypeCodeAsString().data()), code);
    }
}

TEST_F(LazyElements, PixelStreamRules) {
    std::string message;
    Pixels partly({1, 2, 3, 4}, 4, "OW");
    unsigned char byte;
    // A single byte is enough to rule out GetVR. Unlike a sequence, which gives a null pointer in
    // that case, pixel data throws.
    EXPECT_EQ(partly.element.Read(&byte, 1), 1u);
    EXPECT_EQ(StreamFailure([&] { partly.element.GetVR(); }, &message), TCInternalError);
    EXPECT_EQ(message, "PixelInputStreamVRImpl::GetVR(): Data partially read from stream already");

    // Pushed-back bytes come first, in the order they were pushed back.
    Pixels pushed({1, 2, 3, 4}, 4, "OW");
    unsigned char two[2];
    EXPECT_EQ(pushed.element.Read(two, 2), 2u);
    unsigned char a[] = {9}, b[] = {8};
    // Two bytes were read and two go back, with other values so that they can be told from the
    // originals. The later one queues behind the earlier one: 9, 8, then 3 and 4 from the stream.
    pushed.element.Pushback(a, 1);
    pushed.element.Pushback(b, 1);
    unsigned char rest[10];
    ASSERT_EQ(pushed.element.Read(rest, 10), 4u);
    EXPECT_EQ(std::vector<unsigned char>(rest, rest + 4), (std::vector<unsigned char>{9, 8, 3, 4}));

    // Seeking: forward within the value only.
    Pixels seek({1, 2, 3, 4, 5, 6}, 6, "OB");
    // Seeking to the current position, 0 here, is allowed and moves nothing. The next seek skips
    // two of the six bytes, which leaves 4.
    seek.element.Seek(seek.stream.GetStreamPosition());
    seek.element.Seek(2);
    EXPECT_EQ(seek.element.GetBytesAvailable(), 4u);
    // Going back is an unsupported operation, while going past the end is an internal error, so
    // the two cases can be told apart by code.
    EXPECT_EQ(StreamFailure([&] { seek.element.Seek(1); }), TCUnsupportedOperation);
    EXPECT_EQ(StreamFailure([&] { seek.element.Seek(20); }), TCInternalError);

    // Assignment throws even when both sides are the same element.
    EXPECT_THROW(partly.element = partly.element, TCRuntimeException);

    // A value that the source cannot hold is refused before anything is allocated for it.
    Pixels truncated({1, 2, 3, 4}, 4000, "OW");
    EXPECT_EQ(StreamFailure([&] { truncated.element.GetVR(); }), TCEndOfFile);
}

TEST_F(LazyElements, PushResolvesEveryStreamBufferedElement) {
    std::vector<unsigned char> bytes = Sequence(2);
    Wire pixels;
    // Added behind (0010,0010), so the tags still ascend. Each 16-bit value is stored low byte
    // first, so 0x0102 becomes 2, 1, which is the order expected at the end.
    pixels.Long(0x7FE0, 0x0010, "OW", 4).U16(0x0102).U16(0x0304);
    bytes.insert(bytes.end(), pixels.data.begin(), pixels.data.end());
    std::unique_ptr<DICOMDataObject> object = ReadAll(bytes, kLEE);
    // Reads the whole stream before anything is examined. The elements must hold their own content
    // by then, because bytes left in the stream could no longer be fetched in order. The three
    // entries are the sequence, the name and the pixel data.
    EXPECT_EQ(object->Entries(), 3u);
    ASSERT_NE(object->GetVR(0x0008, 0x1115)->GetAsSequenceVR(), nullptr);
    EXPECT_EQ(object->GetVR(0x0008, 0x1115)->GetAsSequenceVR()->Entries(), 2u);
    EXPECT_EQ(ValueOf(object->GetVR(0x7FE0, 0x0010)), (std::vector<unsigned char>{2, 1, 4, 3}));
}

} // namespace
