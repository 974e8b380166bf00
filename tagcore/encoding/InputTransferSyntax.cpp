/*
 * Holds the steps that element readers share: a one-element pushback, creation of blank elements,
 * end and stop checks, and the reading of what follows a header. A concrete reader parses tag and
 * length, then hands item tags to ReadItemOrDelimiter and other elements to ReadRest. Sequences
 * and items are not loaded; each gets a nested reader from CreateContentReader. Nested readers
 * draw on the same underlying stream, so reading nested content also advances the outer reader's
 * position.
 */
#include "tagcore/encoding/InputTransferSyntax.h"

#include <memory>
#include <new>
#include <string>

#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/ElementReaderSupport.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/BoundedInputStream.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/InputStream.h"

using namespace elementreader;

namespace {
constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
} // namespace

InputTransferSyntax::InputTransferSyntax(InputStream& stream)
    : itsStream(stream), itsStopAtGroup(0), itsStopAtElement(0), itsAtStopAtLimit(0), itsNestingDepth(0) {}

// An element pushed back but never taken again is still owned here.
InputTransferSyntax::~InputTransferSyntax() { delete itsPushedBack; }

// There is a single slot. When it is occupied the call throws before storing anything, so the new
// element stays with the caller.
void InputTransferSyntax::HoldPushback(VR* element, const char* who) {
    if (itsPushedBack)
        throw StreamIOException((std::string(who) + "::Pushback(VR*): unable to do pushback").c_str(),
                                TCInternalError, 0);
    itsPushedBack = element;
}

// Emptying the slot passes ownership to the caller and makes room for another pushback. Null means
// nothing was held.
VR* InputTransferSyntax::TakePushback() {
    VR* element = itsPushedBack;
    itsPushedBack = nullptr;
    return element;
}

std::unique_ptr<VR> InputTransferSyntax::NewElement(const char* who) {
    try {
        std::unique_ptr<VR> element =
            std::make_unique<VR>(GetEndianHandlingReader().GetEndian(), VR::itsDefaultMemoryAllocater);
        element->SetReadFromSource(true);
        return element;
    } catch (const std::bad_alloc&) {
        BadAllocException failure(32);
        elementreader::Log(std::string(who) + "new VR failed:" + failure.why());
        throw failure;
    }
}

// Decides whether running out of bytes is legitimate. Kind 0, the top of a data set, may simply
// end. Kind 1 has a defined length and must have used it up: if 100 bytes were declared and the
// source ends after 60, 40 remain and this throws. Kind 2 has an undefined length and must end
// with a delimiter, so running dry is an error.
void InputTransferSyntax::CheckEndOfData(const char* who) {
    if (itsContentKind == 2)
        throw StreamIOException((std::string(who) + "end of data before the sequence or item delimitation item").c_str(),
                                TCInvalidDelimiter, 0);
    if (itsContentKind == 1 && itsContentBound && itsContentBound->GetBoundRemaining() > 0)
        throw StreamIOException((std::string(who) + "end of data inside a sequence or item of defined length").c_str(),
                                TCEndOfFile, 0);
}

int InputTransferSyntax::ReachedStopLimit(unsigned short group, unsigned short element) {
    // A stop group of 0 means that no limit is set.
    if (itsStopAtGroup != 0 && group >= itsStopAtGroup && element >= itsStopAtElement) {
        SetAtStopAtLimit();
        return 1;
    }
    return 0;
}

InputTransferSyntax* InputTransferSyntax::CreateContentReader(const TransferSyntaxType& type, unsigned int length,
                                                              int deeper, const char* who) {
    // Only sequences add a level; an item shares the level of its sequence. From a top reader at
    // 0, a sequence gets 1, its items also 1, and a sequence inside such an item 2.
    int depth = itsNestingDepth + (deeper ? 1 : 0);
    if (depth > MaximumNestingDepth) {
        std::string message = std::string(who) + ": sequences nested deeper than " +
                              std::to_string(MaximumNestingDepth) + " levels";
        throw StreamIOException(message.c_str(), TCParseFailed, 0);
    }
    InputTransferSyntax* reader = nullptr;
    if (length == VR::UndefinedLength) {
        // With no length to enforce, the nested reader works directly on this stream and relies on
        // the delimiter to stop.
        reader = type.CreateInputTransferSyntax(itsStream);
    } else {
        long long available = itsStream.GetRemainingLength();
        // A negative value means the stream cannot tell how much is left, so the check is passed
        // over. Otherwise a length of 500 with 200 bytes left fails at once, before any content is
        // handed out; exactly 500 left is accepted.
        if (available >= 0 && available < static_cast<long long>(length)) {
            std::string message = std::string(who) + ": length " + std::to_string(length) +
                                  " of a sequence or item goes beyond the end of the data (" +
                                  std::to_string(available) + " bytes left)";
            throw StreamIOException(message.c_str(), TCEndOfFile, 0);
        }
        std::unique_ptr<BoundedInputStream> bounded(new BoundedInputStream(itsStream, length));
        reader = type.CreateInputTransferSyntax(bounded.get());
        // Keeping the bound lets CheckEndOfData see how many declared bytes are unread. It is
        // released only after the reader exists, so a failed creation still deletes it.
        reader->itsContentBound = bounded.release();
    }
    reader->SetNestingDepth(depth);
    reader->itsContentKind = length == VR::UndefinedLength ? 2 : 1;
    return reader;
}

// Handles the tags of group FFFE. Null means the enclosing content has ended; otherwise the caller
// receives a new item whose elements are still to be read from the stream.
VR* InputTransferSyntax::ReadItemOrDelimiter(unsigned short number, unsigned int length, const char* name) {
    if (number == 0xE0DD || number == 0xE00D) {
        // A delimiter ends the content of a sequence or an item; at the top of a data set it ends nothing,
        // and the elements after it must not be dropped as if the data set were complete.
        if (itsContentKind == 0)
            Fail(std::string(name) + (number == 0xE0DD ? ": sequence delimitation item (fffe,e0dd)"
                                                       : ": item delimitation item (fffe,e00d)") +
                     " outside a sequence",
                 TCInvalidDelimiter);
        return nullptr;
    }
    if (number != 0xE000)
        Fail(std::string(name) + ": Expected seq. item start tag but got (" + Hex(0xFFFE) + ", " + Hex(number) +
                 ") with length " + Hex(length),
             TCInvalidDelimiter);
    // Items keep this reader's own transfer syntax and nesting level.
    std::unique_ptr<InputTransferSyntax> content(CreateContentReader(GetTransferSyntaxType(), length, 0, name));
    VRInputStreamVR* item =
        new VRInputStreamVR(content.get(), length, TCEndian::itsNativeEndian, VR::itsDefaultMemoryAllocater);
    // Given up only after the item has been constructed; if that throws, the nested reader is
    // deleted here.
    content.release();
    return item;
}

// Completes an element whose tag, length and type are already set, and returns it to the caller,
// who owns it. The content type is a parameter because a sequence's content need not be in this
// reader's own syntax.
VR* InputTransferSyntax::ReadRest(std::unique_ptr<VR> element, const TransferSyntaxType& contentType,
                                  const char* name) {
    const std::string who = std::string(name) + ": ";
    unsigned short group = element->GetGroup();
    unsigned short number = element->GetElement();
    unsigned int length = element->GetLength();

    if (length == VR::UndefinedLength) {
        unsigned short code = element->GetTypeCode();
        // Only a sequence can be delimited without a length here, so an untyped or UN element of
        // undefined length is taken as one. Any other type with that length is an error.
        if (code == 0 || code == kUN) {
            element->SetTypeCode(kSQ);
        } else if (code != kSQ) {
            // Composed before the element is freed, because it quotes the element's type.
            std::string message = who + "Undefined length (0xffffffff) invalid for VR type " +
                                  element->GetTypeCodeAsString().data() + " (type from data dictionary)";
            Log(message);
            element.reset();
            Fail(message, TCInvalidElementHeader);
        }
    }

    if (element->GetTypeCode() == kSQ) {
        std::unique_ptr<InputTransferSyntax> content(CreateContentReader(contentType, length, 1, name));
        // The sequence is a new object that takes over tag, length and allocator; the header
        // element is dropped on return. No item has been read yet.
        VR* sequence = new DICOMDataObjectInputStreamVR(content.get(), group, number, length,
                                                        element->GetMemoryAllocater());
        content.release();
        sequence->SetReadFromSource(true);
        return sequence;
    }

    // An empty value needs no read and is valid as it stands.
    if (length != 0) {
        try {
            if (!element->ReadData(GetEndianHandlingReader())) {
                Log(who + "EOF before all " + std::to_string(length) + " bytes of data read");
                Fail(who + "EOF before all of data read", TCEndOfFile);
            }
        } catch (const BadAllocException& failure) {
            element.reset();
            Log(who + "VR Data buffer allocation failed: " + failure.why());
            throw;
        } catch (const StreamIOException& failure) {
            element.reset();
            Log(who + "I/O Exception while reading VR data: " + failure.Why());
            throw;
        }
    }

    // A private creator is typed LO by its value, which is known only now.
    if (element->GetTypeCode() == kUN && InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element))
        GetDataDictionary().TypeVR(*element);

    // Data Set Trailing Padding ends the data set. Its value has already been read by now, so the
    // stream stands behind it when null is returned.
    if (group == 0xFFFC && number == 0xFFFC)
        return nullptr;
    return element.release();
}
