/*
 * Reads one explicit VR element per NextVR call from the endian-aware reader. A pushed-back
 * element is returned first; otherwise the header is read in stream order (tag, type letters,
 * length) and its tag, type and length decide who reads the content. Items and delimiters, native
 * pixel data and encapsulated pixel data each take their own path, and the remaining elements go
 * through ReadRest. Null means that the data set ended normally or that the stop limit was
 * reached.
 */
#include "tagcore/encoding/ExplicitInputTransferSyntax.h"

#include <memory>
#include <string>
#include <utility>

#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/ElementReaderSupport.h"
#include "tagcore/encoding/ExplicitTransferSyntaxType.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVRImpl.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"

using namespace elementreader;

namespace {

constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
const char kName[] = "ExplicitInputTransferSyntax::NextVR()";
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
        // The limit is tested as soon as the tag is known, so type letters, length and value of
        // the element it stops at are left unread. The caller gets null, just as at the end of the
        // data.
        if (ReachedStopLimit(element->GetGroup(), element->GetElement()))
            return nullptr;
        // Group FFFE (items and delimiters) carries no type letters and no filler even in explicit
        // syntaxes: the tag is followed directly by a 32-bit length. Reading letters here would
        // swallow half of that length.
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
        return ReadItemOrDelimiter(number, length, kName);
    }

    if (group == 0x7FE0 && number == 0x0010) {
        unsigned short code = element->GetTypeCode();
        element.reset();
        // A defined length means native pixels, an undefined one means a list of fragments. Both
        // objects get the reader itself, so the pixel bytes are still in the stream when the
        // element is returned.
        if (length != VR::UndefinedLength)
            return new PixelInputStreamVRImpl(reader, length, code, VR::itsDefaultMemoryAllocater);
        if (reader.GetEndian() != TCEndian::LittleEndian)
            Fail(std::string(kWho) + "Encapsulated pixel data element encoded with big-endian explicit syntax type",
                 TCInvalidEncoding);
        return new PixelDataFragmentInputStreamVR(reader, length, code, VR::itsDefaultMemoryAllocater);
    }

    const TransferSyntaxType* contentType = &GetTransferSyntaxType();
    // UN elements are looked up in the dictionary, which may give them their real type. The
    // content is read as implicit VR little endian if the type is now SQ, or if the length is
    // undefined and the type is still unknown, since only nested items can end without a length. A
    // UN element of 20 bytes that becomes US keeps the current syntax.
    if (element->GetTypeCode() == kUN) {
        GetDataDictionary().TypeVR(*element);
        // A sequence that came as UN holds implicit VR little endian.
        unsigned short code = element->GetTypeCode();
        if (code == kSQ || (length == VR::UndefinedLength && (code == 0 || code == kUN))) {
            if (const TransferSyntaxType* implicit = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(
                    TransferSyntaxType::TSLEImplicitUID))
                contentType = implicit;
        }
    }
    return ReadRest(std::move(element), *contentType, kName);
}
