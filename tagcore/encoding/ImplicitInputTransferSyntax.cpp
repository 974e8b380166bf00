#include "tagcore/encoding/ImplicitInputTransferSyntax.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/ElementReaderSupport.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/encoding/PixelInputStreamVRImpl.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"

using namespace elementreader;

namespace {

constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');
constexpr unsigned short kUS = VR::MakeTypeCode('U', 'S');
constexpr unsigned short kSS = VR::MakeTypeCode('S', 'S');
const char kWho[] = "ImplicitInputTransferSyntax::NextVR(): ";


// The attributes typed by the data, not the dictionary: 1 for US or SS by the pixel representation, 2 for OW.
int DataTyped(unsigned short group, unsigned short element) {
    switch (group) {
    case 0x0028:
        switch (element) {
        case 0x0106: case 0x0107: case 0x0108: case 0x0109: case 0x0110: case 0x0111: case 0x0120:
        case 0x1101: case 0x1102: case 0x1103: case 0x1111: case 0x1112: case 0x1113: case 0x3002:
            return 1;
        case 0x3006:
            return 2;
        default:
            return 0;
        }
    case 0x0040:
    case 0x0060:
        return element == 0x9211 || element == 0x9216 ? 1 : 0;
    case 0x5400:
        return element == 0x0110 || element == 0x0112 || element == 0x100A || element == 0x1010 ? 2 : 0;
    default:
        return 0;
    }
}

} // namespace

ImplicitInputTransferSyntax::ImplicitInputTransferSyntax(InputStream& stream)
    : InputTransferSyntax(stream), itsSignedPixelRepresentation(false) {}

ImplicitInputTransferSyntax::~ImplicitInputTransferSyntax() = default;

void ImplicitInputTransferSyntax::Pushback(VR* element) { HoldPushback(element, "ImplicitInputTransferSyntax"); }

VR* ImplicitInputTransferSyntax::NextVR() {
    if (VR* pushedBack = TakePushback())
        return pushedBack;
    EndianHandlingReader& reader = GetEndianHandlingReader();
    std::unique_ptr<VR> element = NewElement(kWho);

    try {
        if (!element->ReadGroup(reader)) {
            CheckEndOfData(kWho);
            return nullptr; // the normal end of a data set
        }
        if (!element->ReadElement(reader) || !element->ReadLength32(reader))
            Fail(std::string(kWho) + "EOF while reading element code or length", TCEndOfFile);
    } catch (const StreamIOException&) {
        element.reset();
        Log(std::string(kWho) + "Exception while reading group code, element code or length " +
            "while reading VR # " + "1");
        throw;
    }
    unsigned short group = element->GetGroup();
    unsigned short number = element->GetElement();
    unsigned int length = element->GetLength();
    if (ReachedStopLimit(group, number))
        return nullptr;

    if (group == 0xFFFE) {
        element.reset();
        if (number == 0xE0DD || number == 0xE00D)
            return nullptr;
        if (number == 0xE000) {
            std::unique_ptr<InputTransferSyntax> content(
                CreateContentReader(GetTransferSyntaxType(), length, 0, "ImplicitInputTransferSyntax::NextVR()"));
            VRInputStreamVR* item =
                new VRInputStreamVR(content.get(), length, TCEndian::itsNativeEndian, VR::itsDefaultMemoryAllocater);
            content.release();
            return item;
        }
        Fail(std::string(kWho) + "Expected seq. item start tag but got " + "(" + Hex(group) + ", " + Hex(number) +
                 ") with length " + Hex(length),
             TCInvalidDelimiter);
    }

    if (group == 0x7FE0 && number == 0x0010) {
        element.reset();
        if (length == VR::UndefinedLength)
            Fail(std::string(kWho) + "Encapsulated pixel data element invalid for this syntax type", TCInvalidEncoding);
        return new PixelInputStreamVRImpl(reader, length, kOW, VR::itsDefaultMemoryAllocater);
    }

    GetDataDictionary().TypeVR(*element);
    switch (DataTyped(group, number)) {
    case 1:
        element->SetTypeCode(itsSignedPixelRepresentation ? kSS : kUS);
        break;
    case 2:
        element->SetTypeCode(kOW);
        break;
    default:
        break;
    }

    if (length == VR::UndefinedLength) {
        unsigned short code = element->GetTypeCode();
        if (code == 0 || code == kUN) {
            element->SetTypeCode(kSQ);
        } else if (code != kSQ) {
            std::string message = std::string(kWho) + "Undefined length (0xffffffff) invalid for VR type " +
                                  element->GetTypeCodeAsString().data() + " (type from data dictionary)";
            Log(message);
            element.reset();
            Fail(message, TCInvalidElementHeader);
        }
    }

    if (element->GetTypeCode() == kSQ) {
        std::unique_ptr<InputTransferSyntax> content(
            CreateContentReader(GetTransferSyntaxType(), length, 1, "ImplicitInputTransferSyntax::NextVR()"));
        VR* sequence = new DICOMDataObjectInputStreamVR(content.get(), group, number, length,
                                                        element->GetMemoryAllocater());
        content.release();
        return sequence;
    }

    if (length != 0) {
        try {
            if (!element->ReadData(reader)) {
                Log(std::string(kWho) + "EOF before all " + std::to_string(length) + " bytes of data read");
                Fail(std::string(kWho) + "EOF before all of data read", TCEndOfFile);
            }
        } catch (const BadAllocException& failure) {
            element.reset();
            Log(std::string(kWho) + "VR Data buffer allocation failed: " + failure.why());
            throw;
        } catch (const StreamIOException& failure) {
            element.reset();
            Log(std::string(kWho) + "I/O Exception while reading VR data: " + failure.Why());
            throw;
        }
        if (group == 0x0028 && number == 0x0103 && element->GetLength() >= 2) {
            const unsigned char* value = element->GetData();
            if (value && (value[0] != 0 || value[1] != 0))
                itsSignedPixelRepresentation = true;
        }
    }

    // A private creator is typed LO by its value, which is known only now.
    if (element->GetTypeCode() == kUN && InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element))
        GetDataDictionary().TypeVR(*element);

    if (group == 0xFFFC && number == 0xFFFC)
        return nullptr;
    return element.release();
}
