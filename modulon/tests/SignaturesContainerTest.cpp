// 16- and 32-bit values, AT words, byte arrays, the AE title and the 16-bit value with its type code, in
// the containers that hold them: MAC parameters, digital signatures, encrypted attributes, the file meta
// information and the general equipment module.
#include <gtest/gtest.h>

#include "modulon/codes/DigitalSignaturesSequence.h"
#include "modulon/codes/EncryptedAttributesSequence.h"
#include "modulon/codes/MACParametersSequence.h"
#include "modulon/patient/FileMetaInformationModule.h"
#include "modulon/patient/GeneralEquipmentModule.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/foundation/VRTypingError.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;
using containers::Entry;
using containers::NewArray;
using containers::RecordingHandler;
using containers::Str;

namespace {

class SignaturesContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

std::vector<unsigned short> Words(const MACParametersSequenceItem& item) {
    std::vector<unsigned short> out;
    for (unsigned i = 0; i < item.getDataElementsSignedElementLength(); ++i)
        out.push_back(item.getDataElementsSignedElement(i));
    return out;
}

std::vector<unsigned char> Bytes(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    const std::string text = ValueText(dataSet, group, element);
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST_F(SignaturesContainerTest, SignedTagsAreWordsInEitherByteOrder) {
    for (TCEndian::EndianType endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(endian == TCEndian::LittleEndian ? "little-endian" : "big-endian");
        DICOMDataObject source(endian);
        RWTValOrderedVector<MAttributeTag> tags;
        tags.append(MAttributeTag(0x0008, 0x0018));
        tags.append(MAttributeTag(0x0020, 0x000D));
        source.ReplaceVR(MVRFactory<VR>(source).InternalGetVR(0x0400, 0x0020, tags, nullptr));
        std::unique_ptr<MACParametersSequenceItem> item(MACParametersSequenceItem::create(source));
        ASSERT_EQ(4u, item->getDataElementsSignedElementLength());
        EXPECT_EQ((std::vector<unsigned short>{8, 24, 32, 13}), Words(*item));

        // Written as AT in the target's byte order and recorded so: read back, the words are the same.
        DICOMDataObject target(endian);
        item->save(target);
        EXPECT_EQ("AT", TypeOf(target, 0x0400, 0x0020));
        EXPECT_EQ(endian, target.GetVR(0x0400, 0x0020)->GetEndian());
        const std::vector<unsigned char> big = {0, 8, 0, 0x18, 0, 0x20, 0, 0x0D};
        const std::vector<unsigned char> little = {8, 0, 0x18, 0, 0x20, 0, 0x0D, 0};
        EXPECT_EQ(endian == TCEndian::BigEndian ? big : little, Bytes(target, 0x0400, 0x0020));
        std::unique_ptr<MACParametersSequenceItem> back(MACParametersSequenceItem::create(target));
        EXPECT_EQ((std::vector<unsigned short>{8, 24, 32, 13}), Words(*back));
        EXPECT_EQ("itsDataElementsSignedElement = \n  {\n    8, 24, 32, 13\n  }",
                  Entry(Str(back->toString(1)), "itsDataElementsSignedElement", 1));
    }

    // A value of odd or zero length, or one that claims bytes it does not hold, is no list of words, and
    // nothing is allocated for what it claims.
    for (const std::string& bytes : {std::string("\x08\x00\x18", 3), std::string(), std::string("claim")}) {
        DICOMDataObject source;
        if (bytes == "claim")
            source.ReplaceVR(new VR(0x0400, 0x0020, 0x7FFFFFF0, 0, source.GetEndian()));
        else
            PutRaw(source, 0x0400, 0x0020, bytes, "AT");
        std::unique_ptr<MACParametersSequenceItem> item(MACParametersSequenceItem::create(source));
        EXPECT_EQ(0, item->isDataElementsSignedElementPresent());
        EXPECT_EQ(nullptr, item->getDataElementsSignedElement());
        EXPECT_EQ(0u, item->getDataElementsSignedElementLength());
    }
}

TEST_F(SignaturesContainerTest, ListsPrintInRowsOfTen) {
    MACParametersSequenceItem mac;
    std::vector<unsigned short> twelve;
    for (unsigned short i = 1; i <= 12; ++i)
        twelve.push_back(i);
    mac.setDataElementsSignedElement(NewArray(twelve), 12);
    EXPECT_EQ("itsDataElementsSignedElement = \n{\n  1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n\n  11, 12\n}",
              Entry(Str(mac.toString(0)), "itsDataElementsSignedElement"));

    EncryptedAttributesSequenceItem encrypted;
    std::vector<unsigned char> letters;
    for (char c = 'A'; c <= 'L'; ++c)
        letters.push_back(static_cast<unsigned char>(c));
    encrypted.setEncryptedContentElement(NewArray(letters), 12);
    EXPECT_EQ("itsEncryptedContentTransferSyntaxUIDElement = <not present>\n"
              "itsEncryptedContentElement = \n{\n  A, B, C, D, E, F, G, H, I, J,\n\n  K, L\n}",
              Str(encrypted.toString(0)));
    // Ten bytes: one row without a trailing comma; eleven: a second row.
    encrypted.setEncryptedContentElement(NewArray(std::vector<unsigned char>(letters.begin(), letters.begin() + 10)), 10);
    EXPECT_EQ("itsEncryptedContentElement = \n{\n  A, B, C, D, E, F, G, H, I, J\n}",
              Entry(Str(encrypted.toString(0)), "itsEncryptedContentElement"));
    encrypted.setEncryptedContentElement(NewArray(std::vector<unsigned char>(letters.begin(), letters.begin() + 11)), 11);
    EXPECT_EQ("itsEncryptedContentElement = \n{\n  A, B, C, D, E, F, G, H, I, J,\n\n  K\n}",
              Entry(Str(encrypted.toString(0)), "itsEncryptedContentElement"));

    // A zero byte adds nothing but keeps its separators; control bytes and bytes from 0x80 are escaped.
    DigitalSignaturesSequenceItem signature;
    signature.setCertificateOfSignerElement(NewArray<unsigned char>({65, 0, 66, 0x1B, 0xE9}), 5);
    EXPECT_EQ("itsCertificateOfSignerElement = \n{\n  A, , B, \\033, \\351\n}",
              Entry(Str(signature.toString(0)), "itsCertificateOfSignerElement"));
}

TEST_F(SignaturesContainerTest, ByteArraysReadAndWrite) {
    // A signature of 5 bytes is written as 6, ending in 0, and reads back with count 6.
    DigitalSignaturesSequenceItem item;
    item.setSignatureElement(NewArray<unsigned char>({1, 2, 3, 4, 5}), 5);
    DICOMDataObject target;
    item.save(target);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 0}), Bytes(target, 0x0400, 0x0120));
    EXPECT_EQ("OB", TypeOf(target, 0x0400, 0x0120));
    std::unique_ptr<DigitalSignaturesSequenceItem> back(DigitalSignaturesSequenceItem::create(target));
    EXPECT_EQ(6u, back->getSignatureElementLength());
    EXPECT_EQ(0, back->getSignatureElement(5u));

    // A present array without bytes: an empty element, and the label, "{" and "}".
    DigitalSignaturesSequenceItem empty;
    empty.setCertificateOfSignerElement(nullptr, 0);
    EXPECT_EQ(0, empty.isCertificateOfSignerElementPresent()) << "no array given for no array held: nothing";
    empty.setCertificateOfSignerElementPresent(1);
    DICOMDataObject written;
    empty.save(written);
    ASSERT_NE(nullptr, written.GetVR(0x0400, 0x0115));
    EXPECT_EQ(0u, written.GetVR(0x0400, 0x0115)->GetLength());
    EXPECT_EQ("itsCertificateOfSignerElement = \n{\n}", Entry(Str(empty.toString(0)), "itsCertificateOfSignerElement"));

    // An empty element, one of undefined length, and one that claims bytes it does not hold are absent,
    // and nothing is allocated for what they claim.
    DICOMDataObject source;
    PutRaw(source, 0x0400, 0x0520, "", "OB");
    auto* undefined = new VR(0x0400, 0x0115, source.GetEndian());
    undefined->SetLength(VR::UndefinedLength);
    source.ReplaceVR(undefined);
    source.ReplaceVR(new VR(0x0400, 0x0120, 0x40000000, 0, source.GetEndian()));
    PutRaw(source, 0x0400, 0x0310, "\x01\x02\x03", "OB");
    std::unique_ptr<EncryptedAttributesSequenceItem> encrypted(EncryptedAttributesSequenceItem::create(source));
    EXPECT_EQ(0, encrypted->isEncryptedContentElementPresent());
    EXPECT_EQ(1, encrypted->isEmpty());
    std::unique_ptr<DigitalSignaturesSequenceItem> signature(DigitalSignaturesSequenceItem::create(source));
    EXPECT_EQ(0, signature->isCertificateOfSignerElementPresent());
    EXPECT_EQ(0, signature->isSignatureElementPresent());
    EXPECT_EQ(nullptr, signature->getSignatureElement());
    EXPECT_EQ(1, signature->isCertifiedTimestampElementPresent()) << "an odd length is read as it is";
    EXPECT_EQ(3u, signature->getCertifiedTimestampElementLength());
    EXPECT_EQ(3, signature->getCertifiedTimestampElement(2u));
}

TEST_F(SignaturesContainerTest, SixteenBitValues) {
    // A MAC ID Number of four bytes (two values, or a UL) is absent and 0.
    DICOMDataObject source;
    PutRaw(source, 0x0400, 0x0005, std::string("\x01\x00\x02\x00", 4), "US");
    PutText(source, 0x0400, 0x0015, "SHA256");
    std::unique_ptr<MACParametersSequenceItem> item(MACParametersSequenceItem::create(source));
    EXPECT_EQ(0, item->isMACIDNumberElementPresent());
    EXPECT_EQ(0, item->getMACIDNumberElement());
    EXPECT_EQ(1, item->isMACAlgorithmElementPresent());

    // Set to 0, it is written as two bytes holding 0, in the target's byte order.
    item->setMACIDNumberElement(0);
    DICOMDataObject target;
    item->save(target);
    EXPECT_EQ((std::vector<unsigned char>{0, 0}), Bytes(target, 0x0400, 0x0005));
    EXPECT_EQ("US", TypeOf(target, 0x0400, 0x0005));
    item->setMACIDNumberElement(0x0102);
    DICOMDataObject big(TCEndian::BigEndian);
    item->save(big);
    EXPECT_EQ((std::vector<unsigned char>{1, 2}), Bytes(big, 0x0400, 0x0005));
    std::unique_ptr<MACParametersSequenceItem> back(MACParametersSequenceItem::create(big));
    EXPECT_EQ(0x0102, back->getMACIDNumberElement());
    EXPECT_EQ("itsMACIDNumberElement = 258", Entry(Str(back->toString(0)), "itsMACIDNumberElement"));

    // Numbers are read in the byte order their element records, which a data set loaded from a
    // big-endian file keeps for its elements whatever the order of the object itself.
    DICOMDataObject mixed(TCEndian::LittleEndian);
    auto* number = new VR(0x0400, 0x0005, TCEndian::BigEndian);
    const unsigned char one[] = {0, 1};
    number->SetData(one, 2, 0);
    number->SetTypeCode(VR::MakeTypeCode('U', 'S'));
    mixed.ReplaceVR(number);
    auto* words = new VR(0x0400, 0x0020, TCEndian::BigEndian);
    const unsigned char tag[] = {0, 8, 0, 0x18};
    words->SetData(tag, 4, 0);
    words->SetTypeCode(VR::MakeTypeCode('A', 'T'));
    mixed.ReplaceVR(words);
    std::unique_ptr<MACParametersSequenceItem> read(MACParametersSequenceItem::create(mixed));
    EXPECT_EQ(1, read->getMACIDNumberElement());
    EXPECT_EQ((std::vector<unsigned short>{8, 24}), Words(*read));
}

TEST_F(SignaturesContainerTest, ArraySettersAdoptReplaceAndIgnore) {
    DigitalSignaturesSequence sequence;
    RecordingHandler parent;
    sequence.setPSChangeHandler(parent);
    auto* item = new DigitalSignaturesSequenceItem;
    sequence.addItem(item);
    parent.heard.clear();
    const std::string path = "sequenceItemUpdated DigitalSignaturesSequence "
                             "DigitalSignaturesSequenceElement.DigitalSignaturesSequenceItem.SignatureElement";

    // No array: the one-byte setter does nothing.
    item->setSignatureElement(static_cast<unsigned char>(7), 0u);
    EXPECT_EQ(0, item->isSignatureElementPresent());
    EXPECT_TRUE(parent.heard.empty());

    unsigned char* held = NewArray<unsigned char>({1, 2, 3});
    item->setSignatureElement(held, 3);
    EXPECT_EQ(std::vector<std::string>{path}, parent.heard);
    item->setSignatureElementPresent(0);
    item->setSignatureElement(held, 1);
    EXPECT_EQ(3u, item->getSignatureElementLength()) << "the held array again changes nothing";
    EXPECT_EQ(0, item->isSignatureElementPresent());
    item->setSignatureElement(static_cast<unsigned char>(9), 3u);
    EXPECT_EQ(1u, parent.heard.size()) << "an index equal to the count changes nothing";
    item->setSignatureElement(static_cast<unsigned char>(9), 2u);
    EXPECT_EQ(9, item->getSignatureElement(2u));
    EXPECT_EQ(1, item->isSignatureElementPresent());
    EXPECT_EQ(0, item->getSignatureElement(3u)) << "beyond the count reads 0";
    EXPECT_EQ(2u, parent.heard.size());
    // A new array releases the old one (AddressSanitizer reports a leak or a double free otherwise).
    item->setSignatureElement(NewArray<unsigned char>({4}), 1);
    EXPECT_EQ(3u, parent.heard.size());

    // Clearing the flag keeps the array; save leaves it out, toString says absent.
    item->setSignatureElementPresent(0);
    EXPECT_EQ(1u, item->getSignatureElementLength());
    DICOMDataObject target;
    item->save(target);
    EXPECT_EQ(nullptr, target.GetVR(0x0400, 0x0120));
    EXPECT_EQ("itsSignatureElement = <not present>", Entry(Str(item->toString(0)), "itsSignatureElement"));
    EXPECT_EQ(1, item->isEmpty()) << "flags alone decide, whatever the arrays hold";

    // Words alike.
    MACParametersSequenceItem mac;
    unsigned short* words = NewArray<unsigned short>({8, 24});
    mac.setDataElementsSignedElement(words, 2);
    mac.setDataElementsSignedElement(words, 5);
    EXPECT_EQ(2u, mac.getDataElementsSignedElementLength());
    mac.setDataElementsSignedElement(static_cast<unsigned short>(1), 2u);
    EXPECT_EQ((std::vector<unsigned short>{8, 24}), Words(mac));
}

TEST_F(SignaturesContainerTest, ArraysAreCopiedAndReleasedOnceInEveryOrder) {
    auto make = [](std::vector<unsigned char> bytes) {
        auto* item = new DigitalSignaturesSequenceItem;
        if (!bytes.empty()) {
            item->setSignatureElement(NewArray(bytes), static_cast<unsigned>(bytes.size()));
            item->setCertificateOfSignerElement(NewArray(bytes), static_cast<unsigned>(bytes.size()));
            item->setCertifiedTimestampElement(NewArray(bytes), static_cast<unsigned>(bytes.size()));
        }
        item->getDigitalSignaturePurposeCodeSequenceElement().addItem(new DigitalSignaturePurposeCodeSequenceItem);
        return std::unique_ptr<DigitalSignaturesSequenceItem>(item);
    };
    containers::CopyAssignDestroyInEveryOrder<DigitalSignaturesSequenceItem>(
        [&](bool values) { return make(values ? std::vector<unsigned char>{1, 2, 3} : std::vector<unsigned char>{}); },
        [](DigitalSignaturesSequenceItem& copy, const DigitalSignaturesSequenceItem& source) {
            copy.setSignatureElement(static_cast<unsigned char>(9), 0u);
            EXPECT_EQ(1, source.getSignatureElement(0u)) << "a copy holds arrays of its own";
            EXPECT_NE(copy.getCertificateOfSignerElement(), source.getCertificateOfSignerElement());
        });

    // Copying a present array without bytes keeps the flag and holds no array.
    EncryptedAttributesSequenceItem empty;
    empty.setEncryptedContentElement(new unsigned char[4], 0);
    EncryptedAttributesSequenceItem copy(empty);
    EXPECT_EQ(nullptr, copy.getEncryptedContentElement());
    EXPECT_EQ(1, copy.isEncryptedContentElementPresent());

    // Sequences copy and assign their items' arrays too.
    MACParametersSequence macs;
    auto* mac = new MACParametersSequenceItem;
    mac->setDataElementsSignedElement(NewArray<unsigned short>({1, 2}), 2);
    macs.addItem(mac);
    MACParametersSequence copied(macs);
    macs = copied;
    EXPECT_EQ(2, macs.at(0)->getDataElementsSignedElement(1u));
}

TEST_F(SignaturesContainerTest, FileMetaInformation) {
    // A default module: ten absent entries, saves nothing.
    FileMetaInformationModule module;
    EXPECT_EQ(1, module.isEmpty());
    std::vector<std::string> lines;
    std::istringstream split(Str(module.toString(0)));
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    ASSERT_EQ(10u, lines.size());
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, line.find(" = <not present>")) << line;
    DICOMDataObject nothing;
    module.save(nothing);
    EXPECT_EQ(0u, nothing.Entries());

    // A group length is printed, never written.
    module.setFileMetaInformationGroupLengthElement(200);
    EXPECT_EQ("itsFileMetaInformationGroupLengthElement = 200",
              Entry(Str(module.toString(0)), "itsFileMetaInformationGroupLengthElement"));
    module.save(nothing);
    EXPECT_EQ(0u, nothing.Entries());

    // Version bytes 00 01: the zero byte adds nothing, the byte 1 is escaped.
    module.setFileMetaInformationVersionElement(NewArray<unsigned char>({0, 1}), 2);
    EXPECT_EQ("itsFileMetaInformationVersionElement = \n  {\n    , \\001\n  }",
              Entry(Str(module.toString(1)), "itsFileMetaInformationVersionElement", 1));

    // A title without its leading blanks, cut to 16 characters, printed and saved as 16.
    DICOMDataObject source;
    PutText(source, 0x0002, 0x0016, "  STATION");
    PutText(source, 0x0002, 0x0010, "1.2.840.10008.1.2.1");
    std::unique_ptr<FileMetaInformationModule> read(FileMetaInformationModule::create(source));
    EXPECT_EQ(1, read->isSourceApplicationEntityTitleElementPresent());
    EXPECT_STREQ("STATION         ", read->getSourceApplicationEntityTitleElement());
    EXPECT_EQ("itsSourceApplicationEntityTitleElement = (16 bytes) STATION         ",
              Entry(Str(read->toString(0)), "itsSourceApplicationEntityTitleElement"));
    DICOMDataObject target;
    read->save(target);
    EXPECT_EQ("STATION         ", ValueText(target, 0x0002, 0x0016));
    EXPECT_EQ("AE", TypeOf(target, 0x0002, 0x0016));
    read->setSourceApplicationEntityTitleElement(AETitle("A_VERY_LONG_TITLE_OF_MORE_THAN_16"));
    read->save(target);
    EXPECT_EQ("A_VERY_LONG_TITL", ValueText(target, 0x0002, 0x0016));

    // Reports name the module and the attribute.
    RecordingHandler owner;
    read->setPSChangeHandler(owner);
    read->setPrivateInformationElement(NewArray<unsigned char>({1}), 1);
    read->setSourceApplicationEntityTitleElement(AETitle("X"));
    EXPECT_EQ((std::vector<std::string>{"elementUpdated FileMetaInformationModule.PrivateInformationElement",
                                        "elementUpdated FileMetaInformationModule.SourceApplicationEntityTitleElement"}),
              owner.heard);
}

TEST_F(SignaturesContainerTest, GeneralEquipment) {
    // A default module saves only an empty Manufacturer; one set empty writes the same bytes.
    GeneralEquipmentModule module;
    EXPECT_EQ(1, module.isEmpty());
    DICOMDataObject absent;
    module.save(absent);
    ASSERT_EQ(1u, absent.Entries());
    ASSERT_NE(nullptr, absent.GetVR(0x0008, 0x0070));
    EXPECT_EQ(0u, absent.GetVR(0x0008, 0x0070)->GetLength());
    module.setManufacturerElement("");
    DICOMDataObject empty;
    module.save(empty);
    EXPECT_EQ("", Difference(absent, empty, false));

    module.setSpatialResolutionElement(0.1);
    module.save(empty);
    EXPECT_EQ("0.1 ", ValueText(empty, 0x0018, 0x1050));
    EXPECT_EQ("itsSpatialResolutionElement = 0.1", Entry(Str(module.toString(0)), "itsSpatialResolutionElement"));
}

TEST_F(SignaturesContainerTest, PixelPaddingValueKeepsItsSign) {
    // Read as SS: the bits and the code; written back as SS, in either byte order.
    DICOMDataObject source;
    PutRaw(source, 0x0028, 0x0120, std::string("\x30\xF8", 2), "SS");
    PutText(source, 0x0008, 0x0070, "GE MEDICAL SYSTEMS");
    std::unique_ptr<GeneralEquipmentModule> module(GeneralEquipmentModule::create(source));
    EXPECT_EQ(1, module->isPixelPaddingValueElementPresent());
    EXPECT_EQ(0xF830, module->getPixelPaddingValueElement());
    EXPECT_EQ("SS", Str(module->getPixelPaddingValueElementActualDataTypeCode()));
    EXPECT_EQ("itsPixelPaddingValueElement = 63536", Entry(Str(module->toString(0)), "itsPixelPaddingValueElement"));
    for (TCEndian::EndianType endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject target(endian);
        module->save(target);
        EXPECT_EQ("SS", TypeOf(target, 0x0028, 0x0120));
        short value = 0;
        EXPECT_EQ(1, target.GetINT16(0x0028, 0x0120, value));
        EXPECT_EQ(-2000, value);
    }

    // A code changes no flag and reports itself; copies keep it; "US" writes US.
    RecordingHandler owner;
    GeneralEquipmentModule copy(*module);
    EXPECT_EQ("SS", Str(copy.getPixelPaddingValueElementActualDataTypeCode()));
    copy.setPSChangeHandler(owner);
    copy.setPixelPaddingValueElementPresent(0);
    copy.setPixelPaddingValueElementActualDataTypeCode("US");
    EXPECT_EQ(0, copy.isPixelPaddingValueElementPresent());
    EXPECT_EQ(std::vector<std::string>{"elementUpdated GeneralEquipmentModule.PixelPaddingValueElementActualDataTypeCode"},
              owner.heard);
    copy.setPixelPaddingValueElementPresent(1);
    GeneralEquipmentModule assigned;
    assigned = copy;
    EXPECT_EQ("US", Str(assigned.getPixelPaddingValueElementActualDataTypeCode()));
    DICOMDataObject unsignedTarget;
    assigned.save(unsignedTarget);
    EXPECT_EQ("US", TypeOf(unsignedTarget, 0x0028, 0x0120));
    EXPECT_EQ(0xF830, unsignedTarget.GetUINT16(0x0028, 0x0120));

    // A dictionary that types the tag SS takes both codes; one that types it as text refuses the value,
    // and the elements written before it stay.
    DICOMDataObject signedDictionary;
    MDataDictionary ss;
    UseDictionary(signedDictionary, ss, "0028,0120,SS,\"Pixel Padding Value\",PixelPaddingValue,1,1\n");
    module->save(signedDictionary);
    EXPECT_EQ("SS", TypeOf(signedDictionary, 0x0028, 0x0120));
    assigned.save(signedDictionary);
    EXPECT_EQ("US", TypeOf(signedDictionary, 0x0028, 0x0120));

    DICOMDataObject textDictionary;
    MDataDictionary lo;
    UseDictionary(textDictionary, lo,
                  "0008,0070,LO,\"Manufacturer\",Manufacturer,1,1\n"
                  "0028,0120,LO,\"Pixel Padding Value\",PixelPaddingValue,1,1\n");
    EXPECT_THROW(module->save(textDictionary), VRTypingError);
    EXPECT_EQ("GE MEDICAL SYSTEMS", ValueText(textDictionary, 0x0008, 0x0070));
    EXPECT_EQ(nullptr, textDictionary.GetVR(0x0028, 0x0120));

    // Without a code the value is written as US, as the dictionary's first choice.
    GeneralEquipmentModule plain;
    plain.setPixelPaddingValueElement(7);
    DICOMDataObject plainTarget;
    plain.save(plainTarget);
    EXPECT_EQ("US", TypeOf(plainTarget, 0x0028, 0x0120));
}

}  // namespace
