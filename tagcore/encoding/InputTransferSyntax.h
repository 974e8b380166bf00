#pragma once

#include "tagcore/encoding/TransferSyntax.h"
#include "tagcore/encoding/VRInputStream.h"
#include "tagcore/foundation/TagcoreApi.h"

#include <memory>

class BoundedInputStream;
class EndianHandlingReader;
class VR;
class InputStream;

// The base of the element readers: the source stream, the stop limit, and the nesting level of the data
// set level it reads (0 for a top level; the readers of sequence contents count one level more).
class TAGCORE_API InputTransferSyntax : public TransferSyntax, public VRInputStream {
public:
    // Sequences nested deeper than this in the data refuse to be read.
    static constexpr int MaximumNestingDepth = 64;

    explicit InputTransferSyntax(InputStream& stream);
    ~InputTransferSyntax() override;

    InputStream& GetStream() { return itsStream; }
    void SetStopAtGroup(unsigned short group) { itsStopAtGroup = group; }
    unsigned short GetStopAtGroup() const { return itsStopAtGroup; }
    void SetStopAtElement(unsigned short element) { itsStopAtElement = element; }
    unsigned short GetStopAtElement() const { return itsStopAtElement; }
    // 1 once reading has stopped at the limit.
    int IsAtStopAtLimit() const { return itsAtStopAtLimit; }

    int GetNestingDepth() const { return itsNestingDepth; }
    void SetNestingDepth(int depth) { itsNestingDepth = depth; }

    // The end of the data where an element would begin: the normal end of a top-level data set and of
    // content of defined length read to its end; a failure (the data is truncated) inside content of
    // undefined length, which must end with its delimiter, and inside content of defined length that the
    // source ended early. who prefixes the message.
    void CheckEndOfData(const char* who);

protected:
    virtual EndianHandlingReader& GetEndianHandlingReader() = 0;
    // The one element a reader can take back: a second pushback before the first was read again throws
    // (who names the reader in the message); TakePushback hands it over, or null.
    void HoldPushback(VR* element, const char* who);
    VR* TakePushback();
    // A new empty element in the reader's byte order; a failing allocation is logged (who names the
    // caller) and thrown as BadAllocException.
    std::unique_ptr<VR> NewElement(const char* who);
    void SetAtStopAtLimit() { itsAtStopAtLimit = 1; }
    // Applies the stop limit to a tag just read: 1 (and the flag set) when reading must stop here. Group
    // and element are compared each on its own.
    int ReachedStopLimit(unsigned short group, unsigned short element);
    // A reader of the given type for content of the given length that starts at the stream's position:
    // over a bounded stream of that length (owned by the new reader) when it is defined, over this
    // reader's stream otherwise. A defined length beyond what the source can still deliver is refused, and
    // so is a sequence (deeper is 1) nested deeper than MaximumNestingDepth; who names the reader in
    // the message.
    InputTransferSyntax* CreateContentReader(const TransferSyntaxType& type, unsigned int length, int deeper,
                                             const char* who);

    // ---- steps the explicit and implicit readers share; name ("Class::NextVR()") prefixes the messages ----

    // An element of group FFFE, whose header has been read: an item start becomes an element over the item's
    // content; an item or sequence delimiter gives null inside a sequence or item and fails at the top level
    // of a data set; any other element number fails.
    TAGCORE_LOCAL VR* ReadItemOrDelimiter(unsigned short number, unsigned int length, const char* name);
    // The rest of an element whose header has been read and typed. An undefined length makes an untyped or
    // UN element a sequence and fails for any other type; a sequence becomes an element over its content,
    // read in contentType; any other element reads its value. A private creator still typed UN is typed by
    // its value. Null for the end-of-data tag (FFFC,FFFC).
    TAGCORE_LOCAL VR* ReadRest(std::unique_ptr<VR> element, const TransferSyntaxType& contentType, const char* name);

private:
    InputStream& itsStream;
    VR* itsPushedBack = nullptr;
    unsigned short itsStopAtGroup;
    unsigned short itsStopAtElement;
    int itsAtStopAtLimit;
    int itsNestingDepth;
    // Set on readers of sequence or item content: 1 for content of defined length, 2 for undefined length.
    int itsContentKind = 0;
    // The bound of content of defined length (owned with the stream this reader reads), or null.
    const BoundedInputStream* itsContentBound = nullptr;
};
