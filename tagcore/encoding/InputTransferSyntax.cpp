#include "tagcore/encoding/InputTransferSyntax.h"

#include <memory>
#include <new>
#include <string>

#include "tagcore/element/VR.h"
#include "tagcore/io/BoundedInputStream.h"
#include "tagcore/io/InputStream.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/ElementReaderSupport.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/StreamIOException.h"

InputTransferSyntax::InputTransferSyntax(InputStream& stream)
    : itsStream(stream), itsStopAtGroup(0), itsStopAtElement(0), itsAtStopAtLimit(0), itsNestingDepth(0) {}

InputTransferSyntax::~InputTransferSyntax() { delete itsPushedBack; }

void InputTransferSyntax::HoldPushback(VR* element, const char* who) {
    if (itsPushedBack)
        throw StreamIOException((std::string(who) + "::Pushback(VR*): unable to do pushback").c_str(),
                                TCInternalError, 0);
    itsPushedBack = element;
}

VR* InputTransferSyntax::TakePushback() {
    VR* element = itsPushedBack;
    itsPushedBack = nullptr;
    return element;
}

std::unique_ptr<VR> InputTransferSyntax::NewElement(const char* who) {
    try {
        return std::make_unique<VR>(GetEndianHandlingReader().GetEndian(), VR::itsDefaultMemoryAllocater);
    } catch (const std::bad_alloc&) {
        BadAllocException failure(32);
        elementreader::Log(std::string(who) + "new VR failed:" + failure.why());
        throw failure;
    }
}

void InputTransferSyntax::CheckEndOfData(const char* who) {
    if (itsContentKind == 2)
        throw StreamIOException((std::string(who) + "end of data before the sequence or item delimitation item").c_str(),
                                TCInvalidDelimiter, 0);
    if (itsContentKind == 1 && itsContentBound && itsContentBound->GetBoundRemaining() > 0)
        throw StreamIOException((std::string(who) + "end of data inside a sequence or item of defined length").c_str(),
                                TCEndOfFile, 0);
}

int InputTransferSyntax::ReachedStopLimit(unsigned short group, unsigned short element) {
    if (itsStopAtGroup != 0 && group >= itsStopAtGroup && element >= itsStopAtElement) {
        SetAtStopAtLimit();
        return 1;
    }
    return 0;
}

InputTransferSyntax* InputTransferSyntax::CreateContentReader(const TransferSyntaxType& type, unsigned int length,
                                                              int deeper, const char* who) {
    int depth = itsNestingDepth + (deeper ? 1 : 0);
    if (depth > MaximumNestingDepth) {
        std::string message = std::string(who) + ": sequences nested deeper than " +
                              std::to_string(MaximumNestingDepth) + " levels";
        throw StreamIOException(message.c_str(), TCParseFailed, 0);
    }
    InputTransferSyntax* reader = nullptr;
    if (length == VR::UndefinedLength) {
        reader = type.CreateInputTransferSyntax(itsStream);
    } else {
        long long available = itsStream.GetRemainingLength();
        if (available >= 0 && available < static_cast<long long>(length)) {
            std::string message = std::string(who) + ": length " + std::to_string(length) +
                                  " of a sequence or item goes beyond the end of the data (" +
                                  std::to_string(available) + " bytes left)";
            throw StreamIOException(message.c_str(), TCEndOfFile, 0);
        }
        std::unique_ptr<BoundedInputStream> bounded(new BoundedInputStream(itsStream, length));
        reader = type.CreateInputTransferSyntax(bounded.get());
        reader->itsContentBound = bounded.release();
    }
    reader->SetNestingDepth(depth);
    reader->itsContentKind = length == VR::UndefinedLength ? 2 : 1;
    return reader;
}
