/*
 * Delivers the bytes of a DICOM source while keeping one logical position over two supplies: a
 * small pushback buffer, served first, and the subclass's ReadImpl. Open must run before the data
 * set is read: it fetches up to 144 bytes, looks for "DICM" at offset 128, and either parses group
 * 0002 into a header or guesses the transfer syntax. Both paths push back what they looked at, so
 * the next Read starts at the data set. The element readers used for the meta information read
 * through this same stream, so position and pushback stay in step with them.
 */
#include "tagcore/files/Part10InputStream.h"

#include <cstring>
#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianImplicitInputTransferSyntax.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {
// Also serves as a mark: Open compares a caught message with it to tell failures raised here from
// those of an element reader.
const char OpenHead[] = "Part10InputStream::Open(): ";

[[noreturn]] void OpenFailure(const std::string& message, TCResultCode code) {
    throw StreamIOException((OpenHead + message).c_str(), code, 0);
}

// The value representations that mark explicit VR data when the transfer syntax must be guessed.
bool IsGuessVR(unsigned char a, unsigned char b) {
    // In explicit VR, bytes 4 and 5 of an element hold two capital letters; in implicit VR they
    // are the low half of a length, such as 0A 00, which matches no entry.
    static const char* const names[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OF",
                                        "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "US", "UT"};
    for (const char* name : names)
        if (name[0] == a && name[1] == b)
            return true;
    return false;
}

// A group length value: exactly 4 bytes.
bool IsGroupLength(const VR& element) {
    // The length test guards the caller, which reads bytes 0 to 3 of the value without a further
    // check.
    return element.GetGroup() == 0x0002 && element.GetElement() == 0x0000 && element.GetLength() == 4 &&
           element.GetData() != nullptr;
}
} // namespace

Part10InputStream::Part10InputStream()
    : itsHeaderBuffer{}, itsPushbackBuffer{}, itsPushbackCount(0), itsHeaderSize(0), itsRawCount(0),
      itsHeader(nullptr), itsPosition(0) {}

Part10InputStream::~Part10InputStream() { delete itsHeader; }

void Part10InputStream::ResetState() { itsPushbackCount = 0; }

// Serves pushed back bytes first, then calls ReadImpl until the count is met, since one call may
// deliver less than asked. A result below count therefore means that the source gave 0 bytes.
unsigned int Part10InputStream::Read(unsigned char* buffer, unsigned int count) {
    if (count == 0)
        return 0;
    unsigned int done = 0;
    if (itsPushbackCount > 0) {
        done = count < itsPushbackCount ? count : itsPushbackCount;
        std::memcpy(buffer, itsPushbackBuffer, done);
        itsPushbackCount -= done;
        // The rest moves to the front because the next byte to deliver is kept at index 0; source
        // and target can overlap, hence memmove.
        if (itsPushbackCount > 0)
            std::memmove(itsPushbackBuffer, itsPushbackBuffer + done, itsPushbackCount);
    }
    while (done < count) {
        unsigned int got = ReadImpl(buffer + done, count - done);
        if (got == 0)
            break;
        done += got;
        // Counts bytes taken from the source only, not those served again from the pushback
        // buffer; Open derives the header size from this difference.
        itsRawCount += static_cast<int>(got);
    }
    itsPosition += done;
    return done;
}

// Puts the bytes in front of those already held: with "CD" waiting, pushing back "AB" makes the
// next reads give "ABCD". Both limits are checked before anything changes, so a refused call
// leaves the stream as it was.
void Part10InputStream::Pushback(const unsigned char* data, unsigned int count) {
    if (itsPushbackCount + count > PushbackCapacity)
        throw StreamIOException("Part10InputStream::Pushback: Pushback limit exceeded", TCInternalError, 0);
    if (count > itsPosition)
        throw StreamIOException("Part10InputStream::Pushback: Pushback length > current stream position",
                                TCInternalError, 0);
    if (count == 0)
        return;
    std::memmove(itsPushbackBuffer + count, itsPushbackBuffer, itsPushbackCount);
    std::memcpy(itsPushbackBuffer, data, count);
    itsPushbackCount += count;
    itsPosition -= count;
}

void Part10InputStream::Seek(unsigned int position) {
    if (position == itsPosition)
        return;
    // A short forward move is served by dropping held bytes, which also works on a source that
    // cannot seek. At position 100 with 20 bytes held, Seek(105) drops 5 and keeps 15. The sum is
    // taken in 64 bits so that it cannot wrap near the top of the range.
    if (itsPushbackCount > 0 && position > itsPosition &&
        static_cast<unsigned long long>(position) <= static_cast<unsigned long long>(itsPosition) + itsPushbackCount) {
        unsigned int drop = position - itsPosition;
        itsPushbackCount -= drop;
        std::memmove(itsPushbackBuffer, itsPushbackBuffer + drop, itsPushbackCount);
        itsPosition = position;
        return;
    }
    // Position and pushback change only after SeekImpl returns, so a seek that throws leaves both
    // intact. The held bytes belong to the old position and must then go.
    SeekImpl(position);
    itsPosition = position;
    itsPushbackCount = 0;
}

unsigned int Part10InputStream::Skip(unsigned int count) {
    if (CanSeek()) {
        unsigned long long target = static_cast<unsigned long long>(itsPosition) + count;
        // Positions are 32 bits wide, so a target beyond that is held at the maximum instead of
        // wrapping to a low offset.
        if (target > 0xFFFFFFFFull)
            target = 0xFFFFFFFFull;
        Seek(static_cast<unsigned int>(target));
        return count;
    }
    // Without seeking, the bytes are read and thrown away in blocks of up to 2048; the result is
    // below count when the source ends first.
    unsigned char scratch[2048];
    unsigned int skipped = 0;
    while (skipped < count) {
        unsigned int want = count - skipped < sizeof scratch ? count - skipped : static_cast<unsigned int>(sizeof scratch);
        unsigned int got = Read(scratch, want);
        if (got == 0)
            break;
        skipped += got;
    }
    return skipped;
}

int Part10InputStream::Length() const { return -1; }

unsigned int Part10InputStream::GetStreamPosition() const { return itsPosition; }

// The room left, not the capacity: with 12 bytes held it is 244.
unsigned int Part10InputStream::GetPushbackLimit() const { return PushbackCapacity - itsPushbackCount; }

long long Part10InputStream::GetRemainingLength() const {
    // A size of 0 stands for unknown and gives -1, while a position at or past a known size gives
    // 0.
    unsigned int size = GetFileSize();
    if (size == 0)
        return -1;
    return size > itsPosition ? static_cast<long long>(size - itsPosition) : 0;
}

void Part10InputStream::Open(int versionOptional, int lenient) {
    itsPosition = 0;
    itsHeaderSize = 0;
    itsRawCount = 0;
    itsPushbackCount = 0;
    // Reopening frees the previous header, so pointers obtained earlier from GetPart10Header
    // become invalid. The member is nulled at once because the reads below can throw and the
    // destructor deletes it again.
    delete itsHeader;
    itsHeader = nullptr;
    itsTransferSyntaxUID = RWCString();

    unsigned int size = GetFileSize();
    // 144 bytes cover the 132-byte prefix and a 12-byte group length element. A source known to be
    // shorter is read whole; when the size is unknown, all 144 bytes must arrive.
    unsigned int n = (size >= 1 && size <= 143) ? size : HeaderBufferSize;
    if (Read(itsHeaderBuffer, n) < n)
        throw StreamIOException("Part10InputStream::Open(): read header: EOF before entire header read", TCEndOfFile, 0);

    // A preamble followed by "DICM" makes a Part 10 file whatever its length: a file cut short inside its
    // meta information fails there instead of being read as a bare data set.
    if (n >= PrefixSize && std::memcmp(itsHeaderBuffer + 128, "DICM", 4) == 0) {
        try {
            ReadMetaInformation(versionOptional, lenient);
        } catch (const StreamIOException& failure) {
            // A failure of the element reader inside the meta information (a cut element, say) is told as a
            // failure to read the header, with the reader's result code and words.
            if (std::strncmp(failure.GetMessageA().data(), OpenHead, sizeof OpenHead - 1) == 0)
                throw;
            throw StreamIOException((std::string(OpenHead) + "read header: " + failure.GetMessageA().data()).c_str(),
                                    failure.GetResultCode(), failure.GetSystemErrorCode());
        }
    } else
        GuessTransferSyntax();
    // Source bytes taken minus those still held give the offset of the next byte. For a bare data
    // set, 144 read and 144 pushed back give 0.
    itsHeaderSize = itsRawCount - static_cast<int>(itsPushbackCount);
}

void Part10InputStream::FinishDataSet(DICOMObject& object, const InputTransferSyntax& reader,
                                      bool elementFound) const {
    // A lack of elements is refused only if the reader did not stop at its limit and no meta
    // information was read.
    if (!elementFound && !reader.IsAtStopAtLimit() && !itsHeader)
        throw StreamIOException("Part10InputStream: no DICOM data set: the data holds no element but group lengths",
                                TCParseFailed, 0);
    object.SetEndian(reader.GetTransferSyntaxType().GetEndian());
}

void Part10InputStream::ReadMetaInformation(int versionOptional, int lenient) {
    // The group length element, in explicit VR if it reads as one, else in implicit VR. Of a source cut
    // short, only the bytes that arrived are given back.
    const unsigned int first = PrefixSize;
    // Open has read n bytes, so 144 give the full 12 here, while a source of 134 bytes gives 2.
    const unsigned int firstLength = itsPosition - first < 12 ? itsPosition - first : 12;
    std::unique_ptr<InputTransferSyntax> reader;
    std::unique_ptr<VR> groupLength;
    bool explicitVR = true;
    for (int attempt = 0; attempt < 2 && !groupLength; ++attempt) {
        explicitVR = attempt == 0;
        // Give back what the previous attempt consumed, so that the element is read from its first byte.
        unsigned int consumed = itsPosition - first;
        // The first attempt starts with the stream just past the buffered bytes, so it returns the
        // ones after the prefix. The second returns only what the first reader consumed, as the
        // remainder is still held. If that reader went beyond the buffered element, only a seek
        // can bring the bytes back.
        if (attempt == 0)
            Pushback(itsHeaderBuffer + first, firstLength);
        else if (consumed <= firstLength)
            Pushback(itsHeaderBuffer + first, consumed);
        else if (CanSeek())
            Seek(first);
        else
            OpenFailure("read header: Error accessing group 2 group length code", TCParseFailed);
        if (explicitVR)
            reader.reset(new LittleEndianExplicitInputTransferSyntax(static_cast<InputStream&>(*this)));
        else
            reader.reset(new LittleEndianImplicitInputTransferSyntax(static_cast<InputStream&>(*this)));
        std::unique_ptr<VR> element;
        try {
            element.reset(reader->NextVR());
        } catch (const StreamIOException&) {
            if (!explicitVR)
                throw;
            continue; // not explicit VR: try again as implicit VR
        }
        if (!element)
            OpenFailure("read header: EOF while reading group 2 group length code", TCEndOfFile);
        // Fails without an implicit VR attempt, because the tag takes the same four bytes in both
        // encodings.
        if (element->GetGroup() != 0x0002 || element->GetElement() != 0x0000)
            OpenFailure("read header: Group 2 group length code missing", TCParseFailed);
        // Implicit VR data misread as explicit may still yield an element, but without a 4-byte
        // value; it is then dropped and the loop goes on to implicit VR.
        if (IsGroupLength(*element))
            groupLength = std::move(element);
    }
    if (!groupLength)
        OpenFailure("read header: Error accessing group 2 group length code", TCParseFailed);
    if (!explicitVR)
        versionOptional = 1;
    // Where the group says it ends, counted from the stream's first byte.
    const unsigned char* stated = groupLength->GetData();
    // The position is now just past the group length element, usually 144; value bytes C0 00 00 00
    // add 192 and give 336. The 64-bit sum cannot wrap for a large stated length. It must be
    // computed before the element that owns these bytes is freed below.
    const unsigned long long metaEnd =
        itsPosition + (static_cast<unsigned long long>(stated[0]) | (static_cast<unsigned long long>(stated[1]) << 8) |
                       (static_cast<unsigned long long>(stated[2]) << 16) |
                       (static_cast<unsigned long long>(stated[3]) << 24));
    groupLength.reset();

    // The other elements of group 0002, as long as the next tag's group is 0002.
    std::unique_ptr<DICOMDataObject> meta(new DICOMDataObject(TCEndian::LittleEndian));
    for (;;) {
        // Peeks at the group number and returns the bytes, so that either the reader or the data
        // set's consumer sees the whole tag. The group ends where the tag changes, not at metaEnd,
        // which serves only to detect a cut source.
        unsigned char next[2];
        unsigned int got = Read(next, 2);
        if (got > 0)
            Pushback(next, got);
        // A source that ends before the group's stated end was cut inside it. (A group that states more than
        // it holds, followed by the data set, is read as it stands.)
        if (got < 2 && itsPosition < metaEnd)
            OpenFailure("read header: EOF inside the file meta information: " + std::to_string(itsPosition) +
                            " bytes read of the " + std::to_string(metaEnd) + " its group length states",
                        TCEndOfFile);
        if (got != 2 || (next[0] | (next[1] << 8)) != 0x0002)
            break;
        VR* element = reader->NextVR();
        if (!element)
            break;
        if (element->GetGroup() != 0x0002) {
            delete element;
            OpenFailure("read header: Non-group-2 data element in file meta information", TCParseFailed);
        }
        meta->PushReading(element);
    }
    reader.reset();

    try {
        // The first 128 bytes of the buffer are still the preamble, since pushing back only copies
        // out of it. If the constructor throws, itsHeader stays null.
        itsHeader = new Part10Header(itsHeaderBuffer, *meta, versionOptional, lenient);
    } catch (const ConstructorError& error) {
        OpenFailure(std::string("Invalid Part10 header: ") + error.GetMessageA().data(), TCParseFailed);
    }
    itsTransferSyntaxUID = itsHeader->GetTransferSyntaxUID();
}

void Part10InputStream::GuessTransferSyntax() {
    unsigned int n = itsPosition;
    // Returns every byte read, so the data set is delivered from its first byte; at most 144 bytes
    // fit the 256-byte capacity.
    Pushback(itsHeaderBuffer, n);
    if (n < 8)
        OpenFailure("File less than 8 bytes long", TCParseFailed);
    const unsigned char* b = itsHeaderBuffer;
    bool explicitVR = IsGuessVR(b[4], b[5]);
    bool bigEndian = false;
    // Assumes a small first group number: 0008 is stored as 08 00 in little endian and 00 08 in
    // big endian, so a smaller first byte means big endian. Group 0000 says nothing, so the
    // element number is compared in the same way.
    if (b[0] != 0 || b[1] != 0) {
        bigEndian = b[0] < b[1];
    } else if (b[2] != 0 || b[3] != 0) {
        // With the tag all zero, the length after "UL" decides: 00 04 is big endian, 04 00 little
        // endian.
        bigEndian = b[2] < b[3];
    } else if (b[4] == 'U' && b[5] == 'L') {
        explicitVR = true;
        bigEndian = b[6] < b[7];
    } else {
        explicitVR = false;
    }
    // Byte order counts only for explicit VR; data without a known VR is taken as implicit little
    // endian whatever the comparison gave.
    if (!explicitVR)
        itsTransferSyntaxUID = TransferSyntaxType::TSLEImplicitUID;
    else if (bigEndian)
        itsTransferSyntaxUID = TransferSyntaxType::TSBEExplicitUID;
    else
        itsTransferSyntaxUID = TransferSyntaxType::TSLEExplicitUID;
}
