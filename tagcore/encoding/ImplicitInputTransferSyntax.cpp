/*
 * Reads the next element from data that carries no value representations. NextVR parses tag and
 * length, then branches: item tags go to ReadItemOrDelimiter, pixel data becomes an unread stream,
 * and everything else is typed from the dictionary and completed by ReadRest. The signedness flag
 * is state carried from one call to the next, so elements must be read in data order for the US or
 * SS choice to come out right.
 */
#include "tagcore/encoding/ImplicitInputTransferSyntax.h"

#include <memory>
#include <string>
#include <utility>

#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/ElementReaderSupport.h"
#include "tagcore/encoding/PixelInputStreamVRImpl.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"

using namespace elementreader;

namespace {

constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');
constexpr unsigned short kUS = VR::MakeTypeCode('U', 'S');
constexpr unsigned short kSS = VR::MakeTypeCode('S', 'S');
const char kName[] = "ImplicitInputTransferSyntax::NextVR()";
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
    // A pushed back element is returned as it is, without touching the stream or checking the stop
    // limit again.
    if (VR* pushedBack = TakePushback())
        return pushedBack;
    EndianHandlingReader& reader = GetEndianHandlingReader();
    std::unique_ptr<VR> element = NewElement(kWho);

    try {
        // Only here, before a group number, can the data end normally. Once a group has been read,
        // a missing element number or length is an error.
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
    // Copied out now because the branches below free the element or move it away.
    unsigned short group = element->GetGroup();
    unsigned short number = element->GetElement();
    unsigned int length = element->GetLength();
    if (ReachedStopLimit(group, number))
        return nullptr;

    // Item and delimiter tags carry no value representation, so they must branch off before the
    // dictionary is asked.
    if (group == 0xFFFE) {
        element.reset();
        return ReadItemOrDelimiter(number, length, kName);
    }

    // The value is not loaded: the returned element reads it from this reader later. An undefined
    // length would mean fragments, which implicit VR cannot carry.
    if (group == 0x7FE0 && number == 0x0010) {
        element.reset();
        if (length == VR::UndefinedLength)
            Fail(std::string(kWho) + "Encapsulated pixel data element invalid for this syntax type", TCInvalidEncoding);
        return new PixelInputStreamVRImpl(reader, length, kOW, VR::itsDefaultMemoryAllocater);
    }

    // The dictionary goes first, since the switch below replaces its answer. For example
    // (0028,0106) becomes SS once a nonzero Pixel Representation has been read, and US otherwise.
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

    VR* read = ReadRest(std::move(element), GetTransferSyntaxType(), kName);
    // A pixel representation other than 0 makes the data-typed attributes that follow SS.
    if (read && group == 0x0028 && number == 0x0103 && !read->IsStreamBuffered() && read->GetLength() >= 2) {
        // Testing both bytes makes the result independent of byte order: 01 00 and 00 01 both
        // count as signed. The length test above guarantees that two bytes were declared.
        const unsigned char* value = read->GetData();
        if (value && (value[0] != 0 || value[1] != 0))
            itsSignedPixelRepresentation = true;
    }
    return read;
}
