#include "tagcore/encoding/ExplicitInputTransferSyntax.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/ElementReaderSupport.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/encoding/ExplicitTransferSyntaxType.h"
#include "tagcore/encoding/PixelInputStreamVRImpl.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"

#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#define TAGCORE_HAS_FRAGMENT_STREAMS 1

using namespace elementreader;

namespace {

constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
const char kWho[] = "ExplicitInputTransferSyntax::NextVR(): ";


} // namespace

ExplicitInputTransferSyntax::ExplicitInputTransferSyntax(InputStream& stream)
    : InputTransferSyntax(stream) {}

ExplicitInputTransferSyntax::~ExplicitInputTransferSyntax() = default;

void ExplicitInputTransferSyntax::Pushback(VR* element) { HoldPushback(element, "ExplicitInputTransferSyntax"); }

VR* ExplicitInputTransferSyntax::NextVR() {
    if (VR* pushedBack = TakePushback())
        return pushedBack;
    EndianHandlingReader& reader = GetEndianHandlingReader();
    std::unique_ptr<VR> element = NewElement(kWho);

    // The header: tag, letters, length.
    try {
        if (!element->ReadGroup(reader)) {
            CheckEndOfData(kWho);
            return nullptr; // the normal end of a data set
        }
        if (!element->ReadElement(reader))
            Fail(std::string(kWho) + "EOF while reading element code", TCEndOfFile);
        if (ReachedStopLimit(element->GetGroup(), element->GetElement()))
            return nullptr;
        bool delimiter = element->GetGroup() == 0xFFFE;
        if (!delimiter && !element->ReadTypeCode(reader))
            Fail(std::string(kWho) + "EOF while reading type code", TCEndOfFile);
        if (delimiter || ExplicitTransferSyntaxType::HasLongLengthForm(element->GetTypeCode())) {
            if (!delimiter && !element->ReadFiller16(reader))
                Fail(std::string(kWho) + "EOF while reading 2 reserved filler bytes", TCEndOfFile);
            if (!element->ReadLength32(reader))
                Fail(std::string(kWho) + "EOF while reading element length", TCEndOfFile);
        } else if (!element->ReadLength16(reader)) {
            Fail(std::string(kWho) + "EOF while reading element length", TCEndOfFile);
        }
    } catch (const StreamIOException& failure) {
        element.reset();
        Log(std::string(kWho) + "Exception while reading group code, element code or length: " + "(Errno = " +
            std::to_string(failure.GetSystemErrorCode()) + ") " + failure.Why());
        throw;
    }

    unsigned short group = element->GetGroup();
    unsigned short number = element->GetElement();
    unsigned int length = element->GetLength();

    if (group == 0xFFFE) {
        element.reset();
        if (number == 0xE0DD || number == 0xE00D)
            return nullptr;
        if (number == 0xE000) {
            std::unique_ptr<InputTransferSyntax> content(
                CreateContentReader(GetTransferSyntaxType(), length, 0, "ExplicitInputTransferSyntax::NextVR()"));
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
        unsigned short code = element->GetTypeCode();
        element.reset();
        if (length != VR::UndefinedLength)
            return new PixelInputStreamVRImpl(reader, length, code, VR::itsDefaultMemoryAllocater);
        if (reader.GetEndian() != TCEndian::LittleEndian)
            Fail(std::string(kWho) + "Encapsulated pixel data element encoded with big-endian explicit syntax type",
                 TCInvalidEncoding);
#ifdef TAGCORE_HAS_FRAGMENT_STREAMS
        return new PixelDataFragmentInputStreamVR(reader, length, code, VR::itsDefaultMemoryAllocater);
#else
        Fail(std::string(kWho) + "Encapsulated pixel data element is not supported", TCInvalidEncoding);
#endif
    }

    bool cameAsUN = false;
    if (element->GetTypeCode() == kUN) {
        GetDataDictionary().TypeVR(*element);
        cameAsUN = true;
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
        const TransferSyntaxType* type = &GetTransferSyntaxType();
        if (cameAsUN) {
            // Contents of UN are implicit VR little endian.
            const TransferSyntaxType* implicit =
                TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(TransferSyntaxType::TSLEImplicitUID);
            if (implicit)
                type = implicit;
        }
        std::unique_ptr<InputTransferSyntax> content(
            CreateContentReader(*type, length, 1, "ExplicitInputTransferSyntax::NextVR()"));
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
    }

    // A private creator is typed LO by its value, which is known only now.
    if (element->GetTypeCode() == kUN && InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element))
        GetDataDictionary().TypeVR(*element);

    if (group == 0xFFFC && number == 0xFFFC)
        return nullptr;
    return element.release();
}
