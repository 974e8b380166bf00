// The explicit and implicit element readers and writers: byte layouts, padding, lengths, typing, delimiters,
// the stop limit, pushback, the private-element rule and what bad input does.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/ImplicitInputTransferSyntax.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/tests/EncodingTestSupport.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

// Tags get their types from the dictionaries in implicit syntaxes and for elements marked UN, so
// they have to be loaded before a test reads anything.
class ElementEncoding : public ::testing::Test {
protected:
    void SetUp() override { LoadShippedDictionaries(); }
};

// The reader and its stream end with this function. The returned element can be asked for its
// header and for a value already in memory, but a sequence or pixel data that still waits in the
// stream cannot be read through it.
std::unique_ptr<VR> NextOf(const std::vector<unsigned char>& bytes, const char* uid) {
    ReaderOver over(bytes, uid);
    return std::unique_ptr<VR>(over.reader->NextVR());
}

// ---- reading ---------------------------------------------------------------------------------------

TEST_F(ElementEncoding, ExplicitReaderHeaderForms) {
    // The uid selects the reader; group, element, code and length are what the element must
    // report, which can differ from the bytes. The row "UN of a known tag" carries the letters UN,
    // yet (0010,0010) must come back as PN with its length of 4 unchanged.
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* uid;
        unsigned group, element;
        const char* code;
        unsigned length;
    } cases[] = {
        {"short form", Wire().Short(0x0010, 0x0010, "PN", 8).Text("DOE^JOHN").data, kLEE, 0x0010, 0x0010, "PN", 8},
        {"short form, big endian", Wire(true).Short(0x0010, 0x0010, "PN", 8).Text("DOE^JOHN").data, kBEE, 0x0010,
         0x0010, "PN", 8},
        {"16-bit length 0xFFFF is a length", Wire().Short(0x0010, 0x4000, "LT", 0xFFFF).Fill(0xFFFF, 'x').data, kLEE,
         0x0010, 0x4000, "LT", 0xFFFF},
        {"long form UT", Wire().Long(0x0010, 0x4000, "UT", 4).Text("abcd").data, kLEE, 0x0010, 0x4000, "UT", 4},
        {"long form UC", Wire().Long(0x0008, 0x0119, "UC", 2).Text("ab").data, kLEE, 0x0008, 0x0119, "UC", 2},
        {"long form UR", Wire().Long(0x0008, 0x0120, "UR", 2).Text("ab").data, kLEE, 0x0008, 0x0120, "UR", 2},
        {"long form OL, big endian", Wire(true).Long(0x0066, 0x0040, "OL", 4).U32(7).data, kBEE, 0x0066, 0x0040, "OL",
         4},
        {"long form OD", Wire().Long(0x0070, 0x150D, "OD", 8).Fill(8, 0).data, kLEE, 0x0070, 0x150D, "OD", 8},
        {"UN of a known tag is typed", Wire().Long(0x0010, 0x0010, "UN", 4).Text("AB^C").data, kLEE, 0x0010, 0x0010,
         "PN", 4},
        {"implicit, typed from the dictionary", Wire().Header(0x0010, 0x0010, 8).Text("DOE^JOHN").data, kLEI, 0x0010,
         0x0010, "PN", 8},
        {"implicit, unknown tag", Wire().Header(0x0011, 0x1001, 2).Text("ab").data, kLEI, 0x0011, 0x1001, "UN", 2},
        {"implicit (0028,3006) is OW", Wire().Header(0x0028, 0x3006, 2).U16(5).data, kLEI, 0x0028, 0x3006, "OW", 2},
        {"implicit (5400,1010) is OW", Wire().Header(0x5400, 0x1010, 2).U16(5).data, kLEI, 0x5400, 0x1010, "OW", 2},
    };
    // A short header takes 8 bytes with a 16-bit length, a long one 12 bytes with two unused bytes
    // and a 32-bit length. Only the 32-bit field can say "undefined", so 0xFFFF in a short header
    // means 65535 real bytes. An implicit header has no letters, so its type comes from the
    // dictionary, or is UN when the tag is unknown there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VR> element = NextOf(c.bytes, c.uid);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetGroup(), c.group);
        EXPECT_EQ(element->GetElement(), c.element);
        EXPECT_EQ(std::string(element->GetTypeCodeAsString().data()), c.code);
        EXPECT_EQ(element->GetLength(), c.length);
        // An ordinary element arrives with its value in memory, unlike pixel data and sequences,
        // which are left in the stream.
        EXPECT_FALSE(element->IsStreamBuffered());
        // Values are kept in the byte order of the source, not turned to the host's; the element
        // carries the order so that later users can convert.
        EXPECT_EQ(element->GetEndian(), SyntaxType(c.uid).GetEndian());
    }
}

// Every row must end in a stream exception with the right result code. A stream that stops inside
// an element is TCEndOfFile, which keeps it apart from a stream that ends on an element boundary,
// where NextVR returns null.
TEST_F(ElementEncoding, ReaderFailures) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* uid;
        int code;
        const char* message; // a part of the message
    } cases[] = {
        {"stream ends after the group", Wire().U16(0x0010).data, kLEE, TCEndOfFile,
         "ExplicitInputTransferSyntax::NextVR(): EOF while reading element code"},
        {"stream ends after the group, implicit", Wire().U16(0x0010).data, kLEI, TCEndOfFile,
         "ImplicitInputTransferSyntax::NextVR(): EOF while reading element code or length"},
        {"stream ends in the letters", Wire().Tag(0x0010, 0x0010).Text("P").data, kLEE, TCEndOfFile, "Short read"},
        {"stream ends in the length", Wire().Tag(0x0010, 0x0010).Text("PN").Raw({8}).data, kLEE, TCEndOfFile,
         "Short read"},
        {"value shorter than its length", Wire().Short(0x0010, 0x0010, "PN", 8).Text("DOE").data, kLEE, TCEndOfFile,
         "Short read 3 bytes read != 8 bytes requested"},
        {"length far beyond the end", Wire().Long(0x0010, 0x4000, "UT", 0xFFFFFFF0).Text("ab").data, kLEE,
         TCEndOfFile, ""},
        {"implicit length far beyond the end", Wire().Header(0x0010, 0x4000, 0x7FFFFFF0).Text("ab").data, kLEI,
         TCEndOfFile, ""},
        {"LO of undefined length (letters UN)", Wire().Long(0x0010, 0x0020, "UN", 0xFFFFFFFF).data, kLEE,
         TCInvalidElementHeader, "Undefined length (0xffffffff) invalid for VR type LO (type from data dictionary)"},
        {"UT of undefined length", Wire().Long(0x0010, 0x4000, "UT", 0xFFFFFFFF).data, kLEE, TCInvalidElementHeader,
         "invalid for VR type UT"},
        {"implicit LO of undefined length", Wire().Header(0x0010, 0x0020, 0xFFFFFFFF).data, kLEI,
         TCInvalidElementHeader, "invalid for VR type LO"},
        {"stray delimiter-group tag", Wire().Header(0xFFFE, 0xE0EE, 16).data, kLEE, TCInvalidDelimiter,
         "Expected seq. item start tag but got (fffe, e0ee) with length 10"},
        {"big-endian encapsulated pixel data", Wire(true).Long(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).data, kBEE,
         TCInvalidEncoding, "Encapsulated pixel data element encoded with big-endian explicit syntax type"},
        {"implicit encapsulated pixel data", Wire().Header(0x7FE0, 0x0010, 0xFFFFFFFF).data, kLEI, TCInvalidEncoding,
         "Encapsulated pixel data element invalid for this syntax type"},
        {"item of defined length beyond the end", Wire().Header(0xFFFE, 0xE000, 100).Fill(10, 0).data, kLEE,
         TCEndOfFile, "goes beyond the end"},
    };
    // Some rows pin numbers in the message: a value of 3 bytes under a length of 8 is reported as
    // 3 read of 8 requested, and the stray tag's length 16 appears as 10 because it is printed in
    // hexadecimal. An undefined length is refused for (0010,0020) even under the letters UN, since
    // the dictionary makes it LO, and LO cannot be a sequence.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        // The element is dropped at once; only the exception counts. StreamFailure hands back its
        // result code and puts its text into message.
        EXPECT_EQ(StreamFailure([&] { NextOf(c.bytes, c.uid); }, &message), c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(ElementEncoding, EndsOfADataSet) {
    // A stream that ends on an element boundary and the trailing padding end the level.
    std::vector<unsigned char> bytes = Wire().Short(0x0010, 0x0010, "PN", 2).Text("AB").data;
    // The one element fills the stream exactly, so the second NextVR meets the end where a new tag
    // would start and answers null instead of throwing.
    ReaderOver over(bytes, kLEE);
    std::unique_ptr<VR> first(over.reader->NextVR());
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(over.reader->NextVR(), nullptr);

    std::vector<unsigned char> padded = Wire().Long(0xFFFC, 0xFFFC, "OB", 4).Fill(4, 0).Short(0x0010, 0x0010, "PN", 2).Text("AB").data;
    ReaderOver reader(padded, kLEE);
    EXPECT_EQ(reader.reader->NextVR(), nullptr);
    // The padding element takes 12 header bytes and 4 value bytes. It is consumed whole, and the
    // PN element behind it is neither returned nor touched.
    EXPECT_EQ(reader.stream.GetStreamPosition(), 16u);
}

// A delimiter or an item where an element of the data set belongs fails with TCInvalidDelimiter and the same
// words whether the data set is read into an object or copied element by element to a writer (as a header
// copy, a save behind pending pixel data or a C-STORE does), and nothing after it is taken as complete.
TEST_F(ElementEncoding, StrayItemsAndDelimitersAtTheTopFailOnEveryRoad) {
    // The add function is told whether the syntax is implicit because the pixel data header
    // differs. Items and delimiters have the same form, a tag and a 32-bit length, in every
    // syntax, so those rows ignore the flag.
    struct Stray {
        const char* name;
        std::function<void(Wire&, bool implicit)> add;
        const char* message;
    } strays[] = {
        {"sequence delimiter", [](Wire& w, bool) { w.Header(0xFFFE, 0xE0DD, 0); }, "sequence delimitation item (fffe,e0dd) outside a sequence"},
        {"item delimiter", [](Wire& w, bool) { w.Header(0xFFFE, 0xE00D, 0); }, "item delimitation item (fffe,e00d) outside a sequence"},
        {"item", [](Wire& w, bool) { w.Header(0xFFFE, 0xE000, 0xFFFFFFFF).Header(0xFFFE, 0xE00D, 0); },
         "sequence item outside a sequence"},
        {"item after the pixel data",
         [](Wire& w, bool implicit) {
             // The pixel data has a defined length of 4, so it is complete after the four bytes
             // written below. The item that follows therefore belongs to no sequence of fragments
             // and is a stray one.
             if (implicit)
                 w.Header(0x7FE0, 0x0010, 4);
             else
                 w.Long(0x7FE0, 0x0010, "OW", 4);
             w.U32(0x01020304).Header(0xFFFE, 0xE000, 0);
         },
         "sequence item outside a sequence"},
    };
    // Each stray is tried in all three syntaxes, so neither the byte order nor the header form may
    // change the outcome.
    for (const char* uid : {kLEI, kLEE, kBEE}) {
        const bool big = std::string(uid) == kBEE, implicit = std::string(uid) == kLEI;
        // Appends one text element in the header form of the current syntax. The type letters are
        // dropped in the implicit case, where the header has no room for them.
        auto text = [&](Wire& w, unsigned group, unsigned element, const char* vr, const char* value) {
            if (implicit)
                w.Header(group, element, static_cast<unsigned>(std::strlen(value)));
            else
                w.Short(group, element, vr, static_cast<unsigned>(std::strlen(value)));
            w.Text(value);
        };
        for (const Stray& stray : strays) {
            SCOPED_TRACE(std::string(uid) + " " + stray.name);
            Wire w(big);
            text(w, 0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
            text(w, 0x0010, 0x0010, "PN", "DOE^J ");
            stray.add(w, implicit);
            // Good elements follow the stray one on purpose. A reader that took the delimiter for
            // the end of the data set would return without an error and lose these two silently.
            text(w, 0x0010, 0x0020, "LO", "ID");
            text(w, 0x0020, 0x0010, "SH", "STUDY ");
            std::string loaded, copied;
            EXPECT_EQ(StreamFailure([&] { ReadAll(w.data, uid); }, &loaded), TCInvalidDelimiter);
            EXPECT_NE(loaded.find(stray.message), std::string::npos) << loaded;
            // The second road: no object collects the elements, each goes straight from the reader
            // to a writer of the same syntax. SaveVR takes over the pointer, so the loop deletes
            // nothing.
            EXPECT_EQ(StreamFailure(
                          [&] {
                              ReaderOver over(w.data, uid);
                              VectorOutputStream out;
                              std::unique_ptr<OutputTransferSyntax> writer(SyntaxType(uid).CreateOutputTransferSyntax(out));
                              while (VR* element = over.reader->NextVR())
                                  writer->SaveVR(element);
                          },
                          &copied),
                      TCInvalidDelimiter);
            // Comparing the whole texts, not just the expected part, keeps the two roads from
            // drifting apart in their wording.
            EXPECT_EQ(copied, loaded);
        }
    }
}

TEST_F(ElementEncoding, ImplicitTypingFollowsPixelRepresentationPerLevel) {
    // Builds one implicit little-endian element with a two-byte value, 10 bytes in all.
    auto us = [](unsigned group, unsigned element, unsigned value) {
        return Wire().Header(group, element, 2).U16(value).data;
    };
    // Puts separately built elements one behind the other; the caller must pass them in ascending
    // tag order.
    auto join = [](std::initializer_list<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* expected;
    } cases[] = {
        {"signed", join({us(0x0028, 0x0103, 1), us(0x0028, 0x0106, 5), us(0x0028, 0x1101, 5)}), "SS"},
        {"unsigned", join({us(0x0028, 0x0103, 0), us(0x0028, 0x0106, 5)}), "US"},
        {"absent", us(0x0028, 0x0106, 5), "US"},
    };
    // Some tags may be US or SS, and an implicit header does not say which. The value of
    // (0028,0103), which stands before them in tag order, decides: 1 gives SS, 0 gives US, and
    // without it US is taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DICOMDataObject> object = ReadAll(c.bytes, kLEI);
        EXPECT_EQ(std::string(object->GetVR(0x0028, 0x0106)->GetTypeCodeAsString().data()), c.expected);
        // Only the signed case contains (0028,1101); for the others GetVR gives null and there is
        // nothing to check.
        if (VR* lut = object->GetVR(0x0028, 0x1101)) {
            EXPECT_EQ(std::string(lut->GetTypeCodeAsString().data()), c.expected);
        }
    }
    // The flag of the top level does not reach into an item.
    std::vector<unsigned char> item = us(0x0028, 0x0106, 5);
    // The outer level says signed, but the item has no (0028,0103) of its own. Its (0028,0106)
    // must therefore come out as US; SS would mean that the outer flag had leaked into the item.
    std::vector<unsigned char> nested = join({us(0x0028, 0x0103, 1),
                                              Wire().Header(0x0028, 0x3000, 0xFFFFFFFF).Header(0xFFFE, 0xE000, 0xFFFFFFFF).data,
                                              item,
                                              Wire().Header(0xFFFE, 0xE00D, 0).Header(0xFFFE, 0xE0DD, 0).data});
    std::unique_ptr<DICOMDataObject> object = ReadAll(nested, kLEI);
    SequenceVR* sequence = object->GetVR(0x0028, 0x3000)->GetAsSequenceVR();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->Entries(), 1u);
    EXPECT_EQ(std::string((*sequence->GetSequenceArray())[0]->GetVR(0x0028, 0x0106)->GetTypeCodeAsString().data()), "US");
}

TEST_F(ElementEncoding, UnknownOrUNElementsOfUndefinedLengthAreSequencesOfImplicitItems) {
    // Explicit UN of undefined length: items in implicit VR little endian whatever the outer syntax.
    std::vector<unsigned char> item = Wire().Header(0x0010, 0x0010, 4).Text("AB^C").data;
    for (const char* uid : {kLEE, kBEE}) {
        bool big = std::string(uid) == kBEE;
        Wire bytes(big);
        bytes.Long(0x0011, 0x0010, "LO", 0); // keeps the sequence out of any private rule
        bytes.data.clear();
        // Written by hand: the tag, the letters UN, two zero bytes and the undefined 32-bit
        // length. Tag and length follow the byte order of the outer syntax, unlike the items
        // inside.
        bytes.Tag(0x0009, 0x1010).Text("UN").U16(0).U32(0xFFFFFFFF);
        // items of a UN sequence are little endian implicit
        Wire inner;
        // The inner Wire is made without the big-endian flag, so with the big-endian syntax the
        // stream changes its byte order at the first item tag.
        inner.Header(0xFFFE, 0xE000, 0xFFFFFFFF).Raw({}).data.insert(inner.data.end(), item.begin(), item.end());
        inner.Header(0xFFFE, 0xE00D, 0).Header(0xFFFE, 0xE0DD, 0);
        bytes.data.insert(bytes.data.end(), inner.data.begin(), inner.data.end());
        SCOPED_TRACE(uid);
        ReaderOver over(bytes.data, uid);
        std::unique_ptr<VR> element(over.reader->NextVR());
        ASSERT_NE(element, nullptr);
        DICOMDataObjectInputStreamVR* sequence = element->GetAsDICOMDataObjectInputStreamVR();
        ASSERT_NE(sequence, nullptr);
        // The letters in the stream said UN, but the undefined length makes the element a
        // sequence, and it reports itself as SQ.
        EXPECT_EQ(element->GetTypeCode(), VR::MakeTypeCode('S', 'Q'));
        // Only now are the items read, out of the stream held by over, so the reader has to be
        // alive still. The caller owns the result.
        std::unique_ptr<SequenceVR> whole(sequence->GetVR());
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(whole->Entries(), 1u);
        VR* name = (*whole->GetSequenceArray())[0]->GetVR(0x0010, 0x0010);
        ASSERT_NE(name, nullptr);
        // The item's header has no letters; PN comes from the dictionary, which shows that the
        // item was read as implicit.
        EXPECT_EQ(std::string(name->GetTypeCodeAsString().data()), "PN");
        // Null here shows that reading the sequence consumed its closing delimiter too and left
        // the stream exactly at its end.
        EXPECT_EQ(over.reader->NextVR(), nullptr);
    }
    // Implicit: an unknown tag of undefined length is a sequence; of defined length UN with its value.
    std::vector<unsigned char> implicit = Wire().Header(0x0011, 0x1001, 0xFFFFFFFF).Header(0xFFFE, 0xE0DD, 0).data;
    // Here only the kind of the element is asked. Its content must not be read, since the reader
    // behind it is already gone.
    std::unique_ptr<VR> element = NextOf(implicit, kLEI);
    ASSERT_NE(element, nullptr);
    EXPECT_NE(element->GetAsDICOMDataObjectInputStreamVR(), nullptr);
}

// Pixel data can be large, so NextVR hands out an element that knows its header and leaves the
// value in the stream until GetVR is called.
TEST_F(ElementEncoding, PixelDataStaysInTheStream) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* uid;
        const char* code;
    } cases[] = {
        {"explicit OW", Wire().Long(0x7FE0, 0x0010, "OW", 4).U16(1).U16(2).data, kLEE, "OW"},
        {"explicit OB big endian", Wire(true).Long(0x7FE0, 0x0010, "OB", 4).Raw({1, 2, 3, 4}).data, kBEE, "OB"},
        {"implicit is always OW", Wire().Header(0x7FE0, 0x0010, 4).Raw({1, 2, 3, 4}).data, kLEI, "OW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOver over(c.bytes, c.uid);
        std::unique_ptr<VR> element(over.reader->NextVR());
        ASSERT_NE(element, nullptr);
        PixelInputStreamVR* pixels = element->GetAsPixelInputStreamVR();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(std::string(element->GetTypeCodeAsString().data()), c.code);
        // Just the header has been passed: 8 bytes in implicit syntax, 12 in the long explicit
        // form that OB and OW use.
        EXPECT_EQ(over.stream.GetStreamPosition(), c.uid == kLEI ? 8u : 12u); // the value is not read yet
        // Reads the value from the current stream position into a new element in memory, which the
        // caller owns.
        std::unique_ptr<VR> value(pixels->GetVR());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetLength(), 4u);
        EXPECT_FALSE(value->IsStreamBuffered());
    }
}

TEST_F(ElementEncoding, StopLimitComparesGroupAndElementApart) {
    std::vector<unsigned char> explicitBytes = Wire()
                                                   .Short(0x0008, 0x0020, "DA", 8).Text("20240101")
                                                   .Short(0x0009, 0x0020, "LO", 2).Text("ab")
                                                   .Short(0x0009, 0x0030, "LO", 2).Text("cd")
                                                   .data;
    // The limit is not an ordinary tag comparison: reading stops when the group has reached the
    // stop group and the element number has reached the stop element. With 0008 and 0030,
    // (0009,0020) is past the limit group but 0020 is below 0030, so it is still delivered;
    // (0009,0030) meets both and stops.
    ReaderOver over(explicitBytes, kLEE);
    over.reader->SetStopAtGroup(0x0008);
    over.reader->SetStopAtElement(0x0030);
    std::unique_ptr<VR> a(over.reader->NextVR()), b(over.reader->NextVR());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetGroup(), 0x0009);
    EXPECT_EQ(over.reader->IsAtStopAtLimit(), 0);
    EXPECT_EQ(over.reader->NextVR(), nullptr);
    // NextVR also gives null at the end of the data, so this flag is what tells a stop at the
    // limit from a real end.
    EXPECT_EQ(over.reader->IsAtStopAtLimit(), 1);
    // 16 bytes for the DA element, 10 for the first LO and 4 for the tag of the second. A caller
    // that goes on with this stream has to know that the tag is already consumed.
    EXPECT_EQ(over.stream.GetStreamPosition(), 16u + 10u + 4u); // 4 bytes into the stopping element

    std::vector<unsigned char> implicitBytes = Wire().Header(0x0010, 0x0010, 2).Text("AB").Header(0x7FE0, 0x0010, 2).U16(0).data;
    ReaderOver implicit(implicitBytes, kLEI);
    implicit.reader->SetStopAtGroup(0x7FE0);
    implicit.reader->SetStopAtElement(0x0010);
    std::unique_ptr<VR> name(implicit.reader->NextVR());
    EXPECT_EQ(implicit.reader->NextVR(), nullptr);
    // The implicit reader takes tag and length together before it compares, so it stops 8 bytes
    // into the element, not 4 as the explicit one does.
    EXPECT_EQ(implicit.stream.GetStreamPosition(), 10u + 8u);

    ReaderOver disabled(explicitBytes, kLEE);
    // A stop group of 0 switches the limit off. Were it compared like any other group, every
    // element here would meet the limit of element 0001 and the count would be 0.
    disabled.reader->SetStopAtGroup(0);
    disabled.reader->SetStopAtElement(0x0001);
    int count = 0;
    // The temporary pointer deletes each element right after the test for null.
    while (std::unique_ptr<VR>(disabled.reader->NextVR()))
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(ElementEncoding, PushbackHoldsOneElement) {
    for (const char* uid : {kLEE, kLEI}) {
        std::vector<unsigned char> none;
        // The stream is empty, so whatever NextVR returns can only be the element that was pushed
        // back.
        ReaderOver over(none, uid);
        VR* first = new VR(0x0010, 0x0010);
        VR second(0x0010, 0x0020);
        over.reader->Pushback(first);
        std::string message;
        // There is room for one element. The refused one stays with the caller, which is why it
        // can live on the stack here, and the one already held must survive the refusal.
        EXPECT_EQ(StreamFailure([&] { over.reader->Pushback(&second); }, &message), TCInternalError);
        // The searched text starts after the class name, so that it fits both the explicit and the
        // implicit reader.
        EXPECT_NE(message.find("::Pushback(VR*): unable to do pushback"), std::string::npos);
        std::unique_ptr<VR> back(over.reader->NextVR());
        // The same pointer comes back, not a copy, and ownership returns with it.
        EXPECT_EQ(back.get(), first);
    }
}

// ---- writing ---------------------------------------------------------------------------------------

std::unique_ptr<VR> Value(unsigned group, unsigned element, const char* code, unsigned length, unsigned char fill = 'x',
                          TCEndian::EndianType endian = TCEndian::LittleEndian) {
    // Values in memory are kept even; an odd length is set afterwards, as a caller building one by hand would.
    std::vector<unsigned char> bytes(length + (length & 1u), fill);
    // For length 5 six fill bytes go in and the length is then set back to 5. With the default
    // fill the spare byte is 'x', so a zero or a blank at the end of the output must come from the
    // writer.
    std::unique_ptr<VR> made(Bytes(group, element, bytes, code, endian));
    made->SetLength(length);
    return made;
}

// The header must announce the padded, even length while the element still holds the odd one. A
// value that is already even goes out unchanged.
TEST_F(ElementEncoding, ExplicitWriterLengthsAndPadding) {
    struct Case {
        const char* name;
        unsigned group, element;
        const char* code;
        unsigned length;
        std::vector<unsigned char> header; // expected header bytes
        int pad;                           // expected pad byte after the value, -1 for none
    } cases[] = {
        {"OB odd", 0x0042, 0x0011, "OB", 5, Wire().Long(0x0042, 0x0011, "OB", 6).data, 0x00},
        {"LO odd", 0x0010, 0x0020, "LO", 5, Wire().Short(0x0010, 0x0020, "LO", 6).data, 0x20},
        {"UI odd", 0x0008, 0x0018, "UI", 5, Wire().Short(0x0008, 0x0018, "UI", 6).data, 0x00},
        {"UN odd", 0x0010, 0x0021, "UN", 3, Wire().Long(0x0010, 0x0021, "UN", 4).data, 0x00},
        {"LT 10241, padded with 0", 0x0010, 0x4000, "LT", 10241, Wire().Short(0x0010, 0x4000, "LT", 10242).data, 0x00},
        {"LT 10239, padded with a blank", 0x0010, 0x4000, "LT", 10239, Wire().Short(0x0010, 0x4000, "LT", 10240).data,
         0x20},
        {"LO 32767", 0x0010, 0x0020, "LO", 32767, Wire().Short(0x0010, 0x0020, "LO", 32768).data, 0x00},
        {"LT 40000 fits the short form", 0x0010, 0x4000, "LT", 40000, Wire().Short(0x0010, 0x4000, "LT", 40000).data, -1},
        {"LT 65533 is the largest odd", 0x0010, 0x4000, "LT", 65533, Wire().Short(0x0010, 0x4000, "LT", 65534).data, 0},
        {"UT 70000 long form", 0x0010, 0x4000, "UT", 70000, Wire().Long(0x0010, 0x4000, "UT", 70000).data, -1},
        {"UC long form", 0x0008, 0x0119, "UC", 3, Wire().Long(0x0008, 0x0119, "UC", 4).data, 0x20},
        {"OL long form", 0x0066, 0x0040, "OL", 4, Wire().Long(0x0066, 0x0040, "OL", 4).data, -1},
        {"empty value", 0x0010, 0x0010, "PN", 0, Wire().Short(0x0010, 0x0010, "PN", 0).data, -1},
    };
    // The pad byte depends on type and size. OB, UI and UN get a zero; text gets a blank while the
    // padded length is at most 10240, as with LT 10239, and a zero above it, as with LT 10241. The
    // largest odd length for a short header is 65533, which becomes 65534.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VR> element = Value(c.group, c.element, c.code, c.length);
        const std::vector<unsigned char>& header = c.header;
        std::vector<unsigned char> out = WriteElement(*element, kLEE);
        // For OB of length 5 this is 12 + 5 + 1 = 18 bytes, for LO of length 5 it is 8 + 5 + 1 =
        // 14.
        ASSERT_EQ(out.size(), header.size() + c.length + (c.pad >= 0 && (c.length & 1) ? 1 : 0));
        EXPECT_TRUE(std::equal(header.begin(), header.end(), out.begin()));
        if (c.length & 1) {
            EXPECT_EQ(out.back(), c.pad);
        }
    }
}

// Refusals by the writer, checked together with how much had already reached the stream. That
// matters to a caller who wants to keep using the stream after a failure.
TEST_F(ElementEncoding, WriterRefusals) {
    struct Case {
        const char* name;
        const char* uid;
        // A function rather than an element, so that each row builds its own when its turn comes
        // and the table holds no pointers.
        std::function<std::unique_ptr<VR>()> make;
        int code;
        const char* message;
        size_t writtenBefore; // bytes on the stream when it throws
    } cases[] = {
        {"OW of odd length", kLEE, [] { return Value(0x0028, 0x1201, "OW", 5); }, TCInvalidElementHeader,
         "Odd length for VR of type OF or OW", 12 + 5},
        {"OW of odd length, implicit", kLEI, [] { return Value(0x0028, 0x1201, "OW", 5); }, TCInvalidElementHeader,
         "Odd length for VR of type OF or OW", 8 + 5},
        {"numbers beyond 65534, big endian", kBEE, [] { return Value(0x0070, 0x0022, "FL", 65536); },
         TCInvalidElementHeader, "Length (65536) > 65534 for VR with 16 bit length; Tag = (0070, 0022)", 0},
        {"short form beyond 65534", kLEE, [] { return Value(0x0010, 0x4000, "LT", 65535); }, TCInvalidElementHeader,
         "Length (65536) > 65534 for VR with 16 bit length; Tag = (0010, 4000)", 0},
        {"pixel data held as a sequence, big endian", kBEE,
         [] { return std::unique_ptr<VR>(new SequenceVR(0x7FE0, 0x0010)); }, TCEncapsulatedOverNative, "", 0},
        {"pixel data held as a sequence, implicit", kLEI,
         [] { return std::unique_ptr<VR>(new SequenceVR(0x7FE0, 0x0010)); }, TCEncapsulatedOverNative, "", 0},
        {"pixel data held as a sequence, uncompressed little endian", kLEE,
         [] { return std::unique_ptr<VR>(new SequenceVR(0x7FE0, 0x0010)); }, TCEncapsulatedOverNative, "", 0},
        {"native pixel data, JPEG baseline", "1.2.840.10008.1.2.4.50",
         [] { return Value(0x7FE0, 0x0010, "OW", 4); }, TCNativeOverEncapsulated,
         "native pixel data cannot be written with transfer syntax 1.2.840.10008.1.2.4.50", 0},
    };
    // The odd OW is noticed only after header and value are out, so 17 or 13 bytes remain on the
    // stream; the other rows fail before the first byte. The LT of 65535 is reported as 65536
    // because the pad byte is counted before the limit is checked. Pixel data held as a sequence
    // stands for encapsulated frames, which these uncompressed syntaxes cannot carry, and the JPEG
    // syntax refuses the opposite case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VR> element = c.make();
        VectorOutputStream out;
        std::unique_ptr<OutputTransferSyntax> writer(SyntaxType(c.uid).CreateOutputTransferSyntax(out));
        std::string message;
        // Passing a reference leaves the element with the caller, unlike the pointer form of
        // SaveVR, which deletes it.
        EXPECT_EQ(StreamFailure([&] { writer->SaveVR(*element); }, &message), c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(out.bytes.size(), c.writtenBefore);
    }
}

// Numbers too long for a 16-bit length go out in explicit VR little endian as UN with a 32-bit length and the
// same bytes, and come back as the element's own type.
TEST_F(ElementEncoding, LongNumberValuesAreWrittenAsUN) {
    // 65544 bytes, that is 16386 four-byte numbers, the first size class above the 65534 that a
    // short header can hold. The big-endian writer refuses such a value instead.
    std::unique_ptr<VR> graphic = Value(0x0070, 0x0022, "FL", 4 * 16384 + 8);
    for (unsigned i = 0; i < graphic->GetLength(); ++i)
        graphic->GetData()[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> bytes = WriteElement(*graphic, kLEE);
    // The long header has 12 bytes, and an even value needs no pad.
    ASSERT_EQ(bytes.size(), 12u + graphic->GetLength());
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12),
              Wire().Long(0x0070, 0x0022, "UN", graphic->GetLength()).data);
    std::unique_ptr<DICOMDataObject> back = ReadAll(bytes, kLEE);
    VR* read = back->GetVR(0x0070, 0x0022);
    ASSERT_NE(read, nullptr);
    // The letters in the stream are UN; the reader restores FL by looking the tag up in the
    // dictionary, so this works for tags the dictionary knows.
    EXPECT_EQ(std::string(read->GetTypeCodeAsString().data()), "FL");
    EXPECT_EQ(std::vector<unsigned char>(read->GetData(), read->GetData() + read->GetLength()),
              std::vector<unsigned char>(graphic->GetData(), graphic->GetData() + graphic->GetLength()));
}

TEST_F(ElementEncoding, BigEndianWriterReversesHeadersAndNumbers) {
    std::unique_ptr<VR> name(Text(0x0010, 0x0010, "DOE^JOHN", "PN"));
    std::vector<unsigned char> out = WriteElement(*name, kBEE);
    // Tag and length are reversed, but the two letters are characters and keep their order. In
    // little endian the same header would begin 10 00 10 00 and end with 08 00.
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 8), (std::vector<unsigned char>{0x00, 0x10, 0x00, 0x10, 'P', 'N', 0x00, 0x08}));

    // Numbers of every size go to the other byte order and come back unchanged.
    DICOMDataObject object(TCEndian::LittleEndian);
    // The bytes are given in little-endian order, so 34 12 is the number 0x1234. The three small
    // elements cover units of two and eight bytes and the AT type.
    object.Push(Bytes(0x0028, 0x0010, {0x34, 0x12}, "US"));
    object.Push(Bytes(0x0018, 0x9219, {1, 2, 3, 4, 5, 6, 7, 8}, "FD"));
    object.Push(Bytes(0x0020, 0x9165, {0x10, 0x00, 0x20, 0x00}, "AT"));
    // A large value, so that the byte swap is also checked over many thousand numbers and not just
    // on a handful of bytes.
    std::vector<unsigned char> pixels(70000);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    object.Push(Bytes(0x7FE0, 0x0010, pixels, "OW"));
    std::vector<unsigned char> big = WriteObject(object, kBEE);
    std::unique_ptr<DICOMDataObject> back = ReadAll(big, kBEE);
    // The object read back keeps the bytes in file order, so these lines see what the big-endian
    // writer produced.
    EXPECT_EQ(ValueOf(back->GetVR(0x0028, 0x0010)), (std::vector<unsigned char>{0x12, 0x34}));
    EXPECT_EQ(ValueOf(back->GetVR(0x0018, 0x9219)), (std::vector<unsigned char>{8, 7, 6, 5, 4, 3, 2, 1}));
    // AT is a pair of 16-bit numbers, so each half is swapped on its own. Reversing all four bytes
    // would give 00 20 00 10 and exchange group and element.
    EXPECT_EQ(ValueOf(back->GetVR(0x0020, 0x9165)), (std::vector<unsigned char>{0x00, 0x10, 0x00, 0x20}));
    // Writing the big-endian copy as little endian must undo the first swap for every element, the
    // pixel data included.
    EXPECT_EQ(WriteObject(*back, kLEE), WriteObject(object, kLEE));
    EXPECT_EQ(WriteObject(*back, kLEI), WriteObject(object, kLEI));
}

// Sequences built in memory carry no stored lengths, so the writer closes every item and every
// sequence with a delimiter instead of computing sizes.
TEST_F(ElementEncoding, SequencesAreWrittenWithUndefinedLengths) {
    for (const char* uid : {kLEE, kLEI}) {
        SCOPED_TRACE(uid);
        bool implicit = std::string(uid) == kLEI;
        // Returns the Wire so that calls can be chained. In explicit syntax SQ must use the long
        // form, because an undefined length needs the 32-bit field.
        auto header = [&](Wire& b, unsigned g, unsigned e, const char* vr, unsigned length) -> Wire& {
            if (implicit)
                return b.Header(g, e, length);
            return std::string(vr) == "SQ" ? b.Long(g, e, vr, length) : b.Short(g, e, vr, length);
        };
        DICOMDataObject object;
        RWTPtrSlist<VR> first, second;
        first.append(Text(0x0008, 0x1150, "1.22", "UI"));
        second.append(Text(0x0008, 0x1150, "1.33", "UI"));
        // Two calls with the same tag add two items to one sequence; they do not create a second
        // element.
        object.AddSequenceItem(0x0008, 0x1115, first);
        object.AddSequenceItem(0x0008, 0x1115, second);
        // A sequence without items is written too: its header, followed at once by the sequence
        // delimiter.
        object.Push(new SequenceVR(0x0008, 0x1140));
        Wire expected;
        header(expected, 0x0008, 0x1115, "SQ", 0xFFFFFFFF);
        for (const char* uidValue : {"1.22", "1.33"}) {
            expected.Header(0xFFFE, 0xE000, 0xFFFFFFFF);
            header(expected, 0x0008, 0x1150, "UI", 4).Text(uidValue);
            expected.Header(0xFFFE, 0xE00D, 0);
        }
        expected.Header(0xFFFE, 0xE0DD, 0);
        header(expected, 0x0008, 0x1140, "SQ", 0xFFFFFFFF).Header(0xFFFE, 0xE0DD, 0);
        EXPECT_EQ(WriteObject(object, uid), expected.data);
        // Lazily read, then copied by a writer of the same syntax: the same bytes.
        ReaderOver over(expected.data, uid);
        VectorOutputStream copy;
        std::unique_ptr<OutputTransferSyntax> writer(SyntaxType(uid).CreateOutputTransferSyntax(copy));
        // Each sequence is still waiting in the stream when SaveVR gets it, so the writer has to
        // copy the whole of it before the next NextVR can find the following element.
        while (VR* element = over.reader->NextVR())
            writer->SaveVR(element);
        EXPECT_EQ(copy.bytes, expected.data);
    }
}

TEST_F(ElementEncoding, PrivateElementsNeedTheirCreatorWrittenFirst) {
    // Functions that build a new element per call are needed because SaveVR deletes what it is
    // given, and some rows use the same element twice.
    auto creator = [] { return Text(0x0009, 0x0010, "ACME 1", "LO"); };
    auto data = [] { return Text(0x0009, 0x1001, "AB", "LO"); };
    struct Case {
        const char* name;
        std::vector<std::function<VR*()>> elements;
        std::vector<unsigned> written; // tags written, in order
    } cases[] = {
        {"data before creator", {data, creator}, {0x00090010}},
        {"creator then data", {creator, data}, {0x00090010, 0x00091001}},
        {"creator twice", {creator, creator, data}, {0x00090010, 0x00091001}},
        {"group 0007 creator", {[] { return Text(0x0007, 0x0010, "ACME 1", "LO"); }}, {}},
        {"group FFFF", {[] { return Text(0xFFFF, 0x0010, "ACME 1", "LO"); }}, {}},
        {"odd group 0001", {[] { return Text(0x0001, 0x0001, "AB", "LO"); }}, {}},
    };
    // The creator at (0009,0010) reserves the elements 1000 to 10FF of its group, so (0009,1001)
    // depends on it. Written first, the data element finds no creator and is dropped, and a
    // creator that comes later does not bring it back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorOutputStream out;
        std::unique_ptr<OutputTransferSyntax> writer(SyntaxType(kLEE).CreateOutputTransferSyntax(out));
        for (const auto& make : c.elements)
            writer->SaveVR(make()); // taken and deleted
        std::unique_ptr<DICOMDataObject> back = ReadAll(out.bytes, kLEE);
        std::vector<unsigned> tags;
        // Probes a fixed list of tags in the object read back. The upper half of each number is
        // the group and the lower half the element: 0x00091001 is asked for as (0009,1001).
        for (unsigned tag : {0x00090010u, 0x00091001u, 0x00070010u, 0xFFFF0010u, 0x00010001u})
            if (back->GetVR(static_cast<unsigned short>(tag >> 16), static_cast<unsigned short>(tag)))
                tags.push_back(tag);
        EXPECT_EQ(tags, c.written);
    }
    // A writer over the process-wide null stream writes private elements without asking.
    OutputTransferSyntax* sink = SyntaxType(kLEE).CreateOutputTransferSyntax(OutputTransferSyntax::itsNullOutputStream);
    std::unique_ptr<OutputTransferSyntax> owned(sink);
    // This stream is shared by the whole process and its position may already have moved, so only
    // the difference can be checked.
    unsigned int before = OutputTransferSyntax::itsNullOutputStream.GetStreamPosition();
    sink->SaveVR(data());
    // 8 bytes of short header and 2 of value; a dropped element would have left the position where
    // it was.
    EXPECT_EQ(OutputTransferSyntax::itsNullOutputStream.GetStreamPosition() - before, 10u);

    // Two items each with the same creator: each item's clone writes it.
    DICOMDataObject object;
    // Each item is a data set of its own, so the creator in the first does not serve the second,
    // and the second must not be left out as already written.
    for (int i = 0; i < 2; ++i) {
        RWTPtrSlist<VR> item;
        item.append(creator());
        item.append(data());
        object.AddSequenceItem(0x0008, 0x1115, item);
    }
    std::unique_ptr<DICOMDataObject> back = ReadAll(WriteObject(object, kLEE), kLEE);
    SequenceVR* sequence = back->GetVR(0x0008, 0x1115)->GetAsSequenceVR();
    ASSERT_EQ(sequence->Entries(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NE((*sequence->GetSequenceArray())[i]->GetVR(0x0009, 0x1001), nullptr);
}

// What was read from a source is written back as it came, whatever its creator: a private data element
// without a creator element (an orphan), elements of a private group numbered below 0010 or holding an
// empty creator value, a second creator element of one creator, a private sequence without a creator.
// Groups 0001 to 0007 stay unwritten. A creator the system gives a block later never takes an orphan's.
TEST_F(ElementEncoding, PrivateElementsReadFromASourceAreWrittenBackAsTheyCame) {
    Wire source;
    source.Short(0x0009, 0x1001, "LO", 2).Text("AB")       // orphan
        .Short(0x0019, 0x0010, "LO", 6).Text("ACME 1")     // creator
        .Short(0x0019, 0x0011, "LO", 6).Text("ACME 1")     // the same creator again
        .Short(0x0019, 0x1001, "LO", 2).Text("CD")
        .Short(0x0019, 0x1101, "LO", 2).Text("EF")
        .Short(0x0023, 0x1001, "LO", 2).Text("GH")         // orphan in the block QUORIN0 would take first
        .Short(0x3109, 0x000D, "LO", 0)                    // below the creator range
        .Short(0x3109, 0x0020, "LO", 0)                    // a creator element without a value
        .Long(0x4453, 0x100C, "SQ", 0xFFFFFFFF)            // a private sequence without a creator
        .Header(0xFFFE, 0xE000, 0xFFFFFFFF)
        .Short(0x0010, 0x0010, "PN", 4).Text("AB^C")
        .Header(0xFFFE, 0xE00D, 0)
        .Header(0xFFFE, 0xE0DD, 0);
    // The source is always read as little endian and then written in each syntax, so this also
    // covers private elements that change byte order or lose their type letters.
    for (const char* uid : {kLEE, kBEE, kLEI}) {
        SCOPED_TRACE(uid);
        std::unique_ptr<DICOMDataObject> read = ReadAll(source.data, kLEE);
        std::unique_ptr<DICOMDataObject> back = ReadAll(WriteObject(*read, uid), uid);
        // The count guards against elements left out by the writer, the comparison below against
        // changed values.
        EXPECT_EQ(back->Entries(), read->Entries());
        EXPECT_EQ(back->ValueEquals(*read), 1);
    }
    std::unique_ptr<DICOMDataObject> read = ReadAll(source.data, kLEE);
    // The source sequence already has undefined lengths, so writing in the same syntax can be
    // compared byte for byte.
    EXPECT_EQ(WriteObject(*read, kLEE), source.data);

    // The object puts QUORIN0 into the next free block; both blocks are written.
    ASSERT_EQ(read->Push(RWCString("QUORIN0"), Bytes(0x0023, 0x0001, {1, 0}, "US")), 1);
    // The orphan (0023,1001) occupies block 10, so the creator goes to 0011 and element 0001 of
    // its block becomes 1101. Using block 10 would have made the orphan appear as data of QUORIN0.
    EXPECT_NE(read->GetVR(0x0023, 0x0011), nullptr);
    EXPECT_NE(read->GetVR(0x0023, 0x1101), nullptr);
    unsigned short version = 0;
    // Found by creator and name, not by tag, so a reader of the value need not know which block
    // was given out. The bytes 1, 0 are the little-endian number 1.
    EXPECT_EQ(read->GetUINT16(RWCString("QUORIN0"), RWCString("QUORINDemoFileVersion"), version), 1);
    EXPECT_EQ(version, 1);
    std::unique_ptr<DICOMDataObject> back = ReadAll(WriteObject(*read, kLEE), kLEE);
    EXPECT_EQ(back->ValueEquals(*read), 1);
    // A block the dictionary gives away skips it too.
    MAttributeTag tag(0x0009, 0x0010);
    // The tag is both input and output: the group and a first candidate go in, and the block
    // element found comes out. Here (0009,1001) already uses block 10.
    ASSERT_EQ(read->GetDataDictionary().GetPrivateAllocation(RWCString("NEW CREATOR"), tag), 1);
    EXPECT_EQ(tag.GetElement(), 0x0011);

    // Groups 0001 to 0007 are not written, read from a source or not.
    Wire forbidden;
    forbidden.Short(0x0003, 0x0010, "LO", 6).Text("ACME 1").Short(0x0003, 0x1001, "LO", 2).Text("AB");
    std::unique_ptr<DICOMDataObject> dropped = ReadAll(forbidden.data, kLEE);
    // Reading does keep these elements, and the object holds both; they are left out only when it
    // is written.
    EXPECT_EQ(dropped->Entries(), 2u);
    EXPECT_TRUE(WriteObject(*dropped, kLEE).empty());
}

// A sequence still in the input stream keeps the lengths it was read with when its content is written in
// the encoding it was read in; content encoded anew (a sequence that came as UN, of defined length, whose
// items are implicit VR) is written with undefined lengths, so that its lengths never lie.
TEST_F(ElementEncoding, CopiedSequencesKeepTheirLengthsOnlyInTheirOwnEncoding) {
    // 8 header bytes and 4 value bytes, so the item content is 12 bytes long.
    std::vector<unsigned char> implicitItem = Wire().Header(0x0040, 0x0007, 4).Text("STEP").data;
    Wire un;
    // The item adds its own 8-byte header to the 12 bytes, so the element's length is 20. The item
    // content is appended as raw bytes.
    un.Long(0x0040, 0x0275, "UN", static_cast<unsigned>(implicitItem.size() + 8))
        .Header(0xFFFE, 0xE000, static_cast<unsigned>(implicitItem.size()))
        .Raw({})
        .data.insert(un.data.end(), implicitItem.begin(), implicitItem.end());
    Wire sq;
    // The same lengths of 20 and 12 in explicit form, since a short LO header also has 8 bytes.
    sq.Long(0x0040, 0x0275, "SQ", 20).Header(0xFFFE, 0xE000, 12).Short(0x0040, 0x0007, "LO", 4).Text("STEP");
    Wire expected;
    // What the UN row must become: SQ with explicit items and delimiters. The old lengths would
    // happen to fit here, but an element that needs the long form grows from an 8-byte to a
    // 12-byte header, so they cannot be carried over in general.
    expected.Long(0x0040, 0x0275, "SQ", 0xFFFFFFFF)
        .Header(0xFFFE, 0xE000, 0xFFFFFFFF)
        .Short(0x0040, 0x0007, "LO", 4)
        .Text("STEP")
        .Header(0xFFFE, 0xE00D, 0)
        .Header(0xFFFE, 0xE0DD, 0);
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        std::vector<unsigned char> written;
    } cases[] = {
        {"UN of defined length", un.data, expected.data},
        {"SQ of defined length", sq.data, sq.data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOver over(c.bytes, kLEE);
        std::unique_ptr<VR> element(over.reader->NextVR());
        ASSERT_NE(element, nullptr);
        ASSERT_NE(element->GetAsDICOMDataObjectInputStreamVR(), nullptr);
        // The content is read from the stream of over while it is being written, so the reader
        // must live until this call returns.
        EXPECT_EQ(WriteElement(*element, kLEE), c.written);
    }
}

// ---- bad input -------------------------------------------------------------------------------------

TEST_F(ElementEncoding, DeepNestingFailsCleanly) {
    // Both readers are tried, since a guard against endless recursion in one would not protect the
    // other.
    for (const char* uid : {kLEE, kLEI}) {
        SCOPED_TRACE(uid);
        bool implicit = std::string(uid) == kLEI;
        Wire bytes;
        const int depth = 1000;
        for (int i = 0; i < depth; ++i) {
            if (implicit)
                bytes.Header(0x0040, 0xA730, 0xFFFFFFFF);
            else
                bytes.Long(0x0040, 0xA730, "SQ", 0xFFFFFFFF);
            bytes.Header(0xFFFE, 0xE000, 0xFFFFFFFF);
        }
        // Every level is closed properly, so nothing but the depth can make this input fail.
        for (int i = 0; i < depth; ++i)
            bytes.Header(0xFFFE, 0xE00D, 0).Header(0xFFFE, 0xE0DD, 0);
        ReaderOver over(bytes.data, uid);
        DICOMDataObject object;
        std::string message;
        EXPECT_EQ(StreamFailure(
                      [&] {
                          // The failure may come from either call, from NextVR or from PushReading
                          // while it works down through the levels, so both are inside the guarded
                          // block.
                          while (VR* element = over.reader->NextVR())
                              object.PushReading(element);
                      },
                      &message),
                  TCParseFailed);
        EXPECT_NE(message.find("nested deeper than 64"), std::string::npos) << message;
        // The sequence that failed halfway must not stay behind in the object as if it had been
        // read.
        EXPECT_EQ(object.Entries(), 0u);
    }
    // 64 levels still read.
    Wire ok;
    // The greatest depth allowed. Each level takes 20 bytes to open and 16 to close, 2304 bytes in
    // all, and the data set must come back identical, which shows that no level was cut off.
    for (int i = 0; i < 64; ++i)
        ok.Long(0x0040, 0xA730, "SQ", 0xFFFFFFFF).Header(0xFFFE, 0xE000, 0xFFFFFFFF);
    for (int i = 0; i < 64; ++i)
        ok.Header(0xFFFE, 0xE00D, 0).Header(0xFFFE, 0xE0DD, 0);
    std::unique_ptr<DICOMDataObject> object = ReadAll(ok.data, kLEE);
    EXPECT_EQ(WriteObject(*object, kLEE), ok.data);
}

// These elements leave their content in the stream at first, so an early end may show up long
// after the header was accepted. It must then be reported as end of file and not pass as a shorter
// sequence or image.
TEST_F(ElementEncoding, TruncatedSequencesAndPixelDataFailWithTheStreamFailure) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"sequence cut inside an item", Wire().Long(0x0008, 0x1115, "SQ", 0xFFFFFFFF).Header(0xFFFE, 0xE000, 0xFFFFFFFF)
                                            .Short(0x0008, 0x1150, "UI", 8).Text("1.2").data},
        {"sequence of defined length beyond the end", Wire().Long(0x0008, 0x1115, "SQ", 500).Header(0xFFFE, 0xE000, 8).data},
        {"pixel data cut short", Wire().Long(0x7FE0, 0x0010, "OW", 4000).Fill(100, 1).data},
    };
    // The lengths claim more than there is: 8 bytes of UI text with 3 present, a sequence of 500
    // bytes with just an item header behind it, and 4000 bytes of pixel data with 100 present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOver over(c.bytes, kLEE);
        DICOMDataObject object;
        // No text is asked for here, only the code, because the message depends on how deep in the
        // element the stream ended.
        EXPECT_EQ(StreamFailure([&] {
                      while (VR* element = over.reader->NextVR())
                          object.PushReading(element);
                  }),
                  TCEndOfFile);
    }
}

} // namespace
