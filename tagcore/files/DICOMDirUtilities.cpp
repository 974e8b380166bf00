/*
 * Loads directory objects and works out the byte position of each directory record, which is what
 * the links between records hold. Positions come from two sides: loading notes where each item
 * starts in the input, while RecordOffsets writes the object to counting streams and derives where
 * each item will start. RelinkDirectoryRecords joins the two views: it gathers the links, infers
 * the old place of each record, and replaces each old place by the new offset of the same record.
 * Offsets and records are matched by index throughout.
 */
#include "tagcore/files/DICOMDirUtilities.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/files/Part10InputStream.h"
#include "tagcore/files/Part10OutputStreamOutputStream.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/NullOutputStream.h"

namespace {

const unsigned short DirectoryGroup = 0x0004;
const unsigned short DirectoryRecordSequence = 0x1220;

void LogEntry(const std::string& text) {
    startentry(gTCErrorLog);
    gTCErrorLog << text.c_str();
    endentry(gTCErrorLog);
}

std::string Describe(TCResultCode code, int systemError) {
    std::string text = TCResult::Describe(code).data();
    // The system error number is added only for a failed system call; with other codes it says
    // nothing.
    if (code == TCSystemCallFailed)
        text += " errno = " + std::to_string(systemError);
    return text;
}

// The links between records: of the root in the data set, and of each record.
constexpr unsigned short RootLinks[] = {0x1200, 0x1202};
constexpr unsigned short RecordLinks[] = {0x1400, 0x1420};

// An unsigned 32-bit value held in the element's own byte order, or null when it holds none.
bool ReadLink(VR& element, unsigned int& value) {
    // The callers rely on this test: an element that passes has the four bytes that WriteLink
    // overwrites.
    if (element.GetLength() != 4 || !element.GetData())
        return false;
    const unsigned char* b = element.GetData();
    // The top byte is made unsigned before the shift, since a byte of 0x80 or more shifted by 24
    // would not fit an int.
    value = element.GetEndian() == TCEndian::BigEndian
                ? (static_cast<unsigned int>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                : (static_cast<unsigned int>(b[3]) << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
    return true;
}

// The sequences and items nested in an object at every depth: each is closed by a delimiter of 8 bytes when
// written with undefined lengths, and by none with defined lengths.
unsigned long long Nested(DICOMObject& object) {
    // A sequence with two items and nothing nested in them counts 3, which is 24 bytes of
    // delimiters.
    unsigned long long count = 0;
    DICOMObjectIterator walk(object, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        SequenceVR* sequence = element->GetAsSequenceVR();
        const RWTPtrOrderedVector<DICOMDataObject>* items = sequence ? sequence->GetSequenceArray() : nullptr;
        if (!sequence)
            continue;
        ++count;
        // An item slot without an object still counts 1, since it has a delimiter too.
        for (size_t i = 0; items && i < items->entries(); ++i)
            count += 1 + ((*items)[i] ? Nested(*(*items)[i]) : 0);
    }
    return count;
}

// Where each record stands, counted from the first record's item tag, when the records are written in the
// syntax with undefined lengths (each item and sequence closed by its delimiter) or with defined lengths.
std::vector<unsigned long long> RelativePlaces(const RWTPtrOrderedVector<DICOMDataObject>& items,
                                               const TransferSyntaxType& type,
                                               InstanceSpecificDataDictionary& dictionary, bool defined) {
    std::vector<unsigned long long> places;
    unsigned long long position = 0;
    for (size_t i = 0; i < items.entries(); ++i) {
        // Noted before the record's own size is added, so the first place is 0 and the places rise
        // strictly.
        places.push_back(position);
        NullOutputStream counter;
        unsigned long long nested = 0;
        if (DICOMDataObject* record = items[i]) {
            std::unique_ptr<OutputTransferSyntax> writer(type.CreateOutputTransferSyntax(counter));
            // The dictionary places private blocks on output, so the sizes must be counted with
            // the object's own one.
            writer->SetDataDictionary(dictionary);
            writer->SaveDICOMObject(*record);
            nested = Nested(*record);
        }
        // An item costs 8 bytes for tag and length, plus 8 for its delimiter with undefined
        // lengths. The counter has measured the contents with undefined lengths, so the defined
        // form takes the nested delimiters off again. For 100 counted bytes holding one sequence
        // of one item, the next record stands 116 bytes further on, or 8 + 100 - 16 = 92 with
        // defined lengths.
        position += defined ? 8 + counter.GetStreamPosition() - 8 * nested : 16 + counter.GetStreamPosition();
    }
    return places;
}

// Where the records stood in the file the links were written for: found by matching every link to a record
// place of an encoding (explicit or implicit VR, undefined or defined lengths), which also places records no
// link names; else, when every record is named by one distinct link, the links in order. False when neither
// holds.
bool SourcePlaces(DICOMObject& object, const RWTPtrOrderedVector<DICOMDataObject>& items,
                  const std::vector<unsigned int>& named, std::vector<unsigned long long>& places) {
    // Expects the links sorted ascending, without duplicates and not empty, since the smallest one
    // anchors the search. The first encoding and shift that fit every link win, in the order
    // explicit before implicit and undefined before defined lengths.
    const TransferSyntaxManager& syntaxes = TransferSyntaxManager::GetDefaultInstance();
    for (const RWCString* uid : {&TransferSyntaxType::TSLEExplicitUID, &TransferSyntaxType::TSLEImplicitUID}) {
        const TransferSyntaxType* type = syntaxes.GetTransferSyntaxType(*uid);
        for (bool defined : {false, true}) {
            if (!type)
                continue;
            const std::vector<unsigned long long> relative =
                RelativePlaces(items, *type, object.GetDataDictionary(), defined);
            const std::unordered_set<unsigned long long> known(relative.begin(), relative.end());
            // Tries each record as the one the smallest link names. With relative places 0, 116,
            // 200 and links 516, 600, the first try gives shift 516 and fails, as 600 - 516 = 84
            // is no place. The second gives shift 400, which fits both links, and the places
            // become 400, 516, 600.
            for (unsigned long long first : relative) {
                // The places rise, so no later one can fit either, and the unsigned subtraction
                // below would wrap.
                if (first > named.front())
                    break;
                const unsigned long long shift = named.front() - first;
                if (std::all_of(named.begin(), named.end(), [&](unsigned int v) { return known.count(v - shift); })) {
                    places.clear();
                    for (unsigned long long r : relative)
                        places.push_back(r + shift);
                    return true;
                }
            }
        }
    }
    // With as many distinct links as records, the sorted links are taken as the records' places in
    // file order. Any other count leaves it open which record a link means.
    if (named.size() != items.entries())
        return false;
    places.assign(named.begin(), named.end());
    return true;
}

void WriteLink(VR& element, unsigned int value) {
    unsigned char* b = element.GetData();
    const bool big = element.GetEndian() == TCEndian::BigEndian;
    // Byte i holds bits 8*i and up, stored from the front for little-endian and from the back for
    // big-endian. 516 (0x204) becomes 04 02 00 00 or 00 00 02 04.
    for (int i = 0; i < 4; ++i)
        b[big ? 3 - i : i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

// Returns 1 on success and leaves result and systemError untouched then; they are set only when a
// StreamIOException is caught. The caller owns the RWInteger objects added to offsets, including
// those added before a failure.
int DICOMDirUtilities::CalculateDirectoryRecordOffsets(DICOMDataObject& object, const RWCString& sopInstanceUID,
                                                       TCResultCode& result, int& systemError,
                                                       RWTPtrOrderedVector<RWInteger>& offsets) {
    static const char Head[] = "DICOMDirUtilities::CalculateDirectoryRecordOffsets";
    int calculated = 0;
    try {
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(TransferSyntaxType::TSLEExplicitUID);
        if (!type)
            throw StreamIOException("Unable to create output transfer syntax type!", TCTransferSyntaxNotSupported, 0);
        const Part10Header header("1.2.840.10008.1.3.10", sopInstanceUID, TransferSyntaxType::TSLEExplicitUID,
                                  "1.2.840.987654.7.7.2000", "2.5WIN32-22SEP00", "OFFSETCALC");
        RecordOffsets(object, header, *type, offsets);
        calculated = 1;
    } catch (const StreamIOException& failure) {
        result = failure.GetResultCode();
        systemError = failure.GetSystemErrorCode();
        LogEntry(std::string(Head) + "(: Error: " + failure.ToString().data() + " Result: " +
                 Describe(result, systemError));
    }
    return calculated;
}

// Appends one offset per record, in record order, and changes nothing in the object. Without a
// directory record sequence it appends none. Failures leave as StreamIOException.
void DICOMDirUtilities::RecordOffsets(DICOMObject& object, const Part10Header& header, const TransferSyntaxType& type,
                                      RWTPtrOrderedVector<RWInteger>& offsets) {
    // Declared ahead of the stream and the writer that use it, so it is destroyed after them.
    NullOutputStream counter;
    Part10OutputStreamOutputStream stream(header);
    stream.Open(counter);
    std::unique_ptr<OutputTransferSyntax> writer(type.CreateOutputTransferSyntax(stream));
    if (!writer)
        throw StreamIOException("Unable to create output transfer!", TCInternalError, 0);
    writer->SetDataDictionary(object.GetDataDictionary());
    DICOMObjectIterator walk(object, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        // Group length elements add nothing to the count.
        if (element->GetElement() == 0x0000)
            continue;
        SequenceVR* records = element->GetAsSequenceVR();
        // Elements ahead of the records are written only to move the stream position on by their
        // size.
        if (!records || element->GetGroup() != DirectoryGroup || element->GetElement() != DirectoryRecordSequence) {
            writer->SaveVR(*element);
            continue;
        }
        // A sequence goes out with undefined length, each item with undefined length and its delimiter, each
        // item's elements through a fresh writer of the same syntax.
        unsigned int position = stream.GetStreamPosition() + (type.IsExplicit() ? 12u : 8u);
        // The position now stands on the first item's tag, past a sequence header of 12 bytes in
        // explicit VR (tag 4, VR 2, reserved 2, length 4) or 8 in implicit VR (tag 4, length 4).
        if (const RWTPtrOrderedVector<DICOMDataObject>* items = records->GetSequenceArray()) {
            for (size_t i = 0; i < items->entries(); ++i) {
                offsets.append(new RWInteger(static_cast<int>(position)));
                NullOutputStream item;
                // An empty slot still gets its offset and its 16 bytes, which keeps offsets and
                // records on the same index.
                if (DICOMDataObject* record = (*items)[i]) {
                    std::unique_ptr<OutputTransferSyntax> itemWriter(type.CreateOutputTransferSyntax(item));
                    itemWriter->SetDataDictionary(object.GetDataDictionary());
                    itemWriter->SaveDICOMObject(*record);
                }
                // With a record at 400 whose elements take 100 bytes, the next one stands at 516.
                position += 16u + item.GetStreamPosition();
            }
        }
        // What follows the sequence cannot move the records, so the walk ends here.
        return;
    }
}

// An element with the right tag that is not a sequence does not count; a sequence without items
// does.
bool DICOMDirUtilities::HoldsDirectoryRecords(const DICOMObject& object) {
    VR* records = object.GetVR(DirectoryGroup, DirectoryRecordSequence);
    return records && records->GetAsSequenceVR();
}

// Returns 1 when the links were rewritten or there was nothing to rewrite, and 0 when they could
// not be matched. The header and type must be those the object will be written with, since both
// enter the new offsets.
int DICOMDirUtilities::RelinkDirectoryRecords(DICOMObject& object, const Part10Header& header,
                                              const TransferSyntaxType& type) {
    VR* element = object.GetVR(DirectoryGroup, DirectoryRecordSequence);
    SequenceVR* records = element ? element->GetAsSequenceVR() : nullptr;
    const RWTPtrOrderedVector<DICOMDataObject>* items = records ? records->GetSequenceArray() : nullptr;
    std::vector<VR*> links;
    // The pointers refer to elements inside the object, so the links can later be overwritten in
    // place. Missing links are skipped.
    for (unsigned short number : RootLinks)
        if (VR* link = object.GetVR(DirectoryGroup, number))
            links.push_back(link);
    for (size_t i = 0; items && i < items->entries(); ++i)
        for (unsigned short number : RecordLinks)
            if (VR* link = (*items)[i] ? (*items)[i]->GetVR(DirectoryGroup, number) : nullptr)
                links.push_back(link);
    std::vector<unsigned int> named;
    for (VR* link : links) {
        unsigned int value = 0;
        // Zero means that no record is named; such links take no part in the matching and stay
        // zero.
        if (ReadLink(*link, value) && value != 0)
            named.push_back(value);
    }
    // SourcePlaces needs ascending distinct values, and several links may name the same record.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    if (named.empty())
        return 1;
    std::vector<unsigned long long> places;
    if (!items || !SourcePlaces(object, *items, named, places)) {
        LogEntry("DICOMDirUtilities::RelinkDirectoryRecords: the links name " + std::to_string(named.size()) +
                 " places that cannot be matched to the " + std::to_string(items ? items->entries() : 0) +
                 " records: left as they stand");
        return 0;
    }
    RWTPtrOrderedVector<RWInteger> offsets;
    // Done before the first link is overwritten. Links keep their four bytes, so writing new
    // values into them does not move any record.
    RecordOffsets(object, header, type, offsets);
    for (VR* link : links) {
        unsigned int value = 0;
        if (!ReadLink(*link, value) || value == 0)
            continue;
        // Each named value is among the places, whichever way SourcePlaces found them, so the
        // search lands on the exact record. With places 400, 516, 600 a link of 516 gives index 1
        // and receives the second offset.
        const size_t index = static_cast<size_t>(std::lower_bound(places.begin(), places.end(), value) - places.begin());
        if (index < offsets.entries())
            WriteLink(*link, static_cast<unsigned int>(offsets[index]->value()));
    }
    // The vector holds only pointers, so the integers have to be destroyed explicitly.
    offsets.clearAndDestroy();
    return 1;
}

// Returns 1 when the whole stream was read and 0 otherwise, with the cause in result. The object
// is emptied first, so a failed load leaves it with just the elements read up to then.
int DICOMDirUtilities::LoadFromStream(DICOMDataObject& object, Part10InputStream& stream, TCResultCode& result,
                                      int& systemError, RWTPtrOrderedVector<RWInteger>& offsets) {
    result = TCNoError;
    systemError = 0;
    object.Reset();
    object.SetEndian(TCEndian::LittleEndian);
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(stream.GetTransferSyntaxUID());
    if (!type) {
        result = TCTransferSyntaxNotSupported;
        LogEntry(std::string("DICOMDirUtilities::LoadFromStream: Unknown transfer syntax type: ") +
                 Describe(result, 0));
        stream.Close();
        return 0;
    }
    std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(static_cast<InputStream&>(stream)));
    if (!reader) {
        // No reader is a failure of ours, never "no error".
        result = TCInternalError;
        stream.Close();
        return 0;
    }
    VR* element = nullptr;
    try {
        while ((element = reader->NextVR()) != nullptr) {
            DICOMDataObjectInputStreamVR* lazy = element->GetAsDICOMDataObjectInputStreamVR();
            if (lazy && element->GetGroup() == DirectoryGroup && element->GetElement() == DirectoryRecordSequence) {
                // Takes all items out of the stream before the reader is asked for its next
                // element. If it throws, element is still set and the handler below deletes it.
                SequenceVR* records = GetDirectoryRecordSequenceVR(*lazy, stream, offsets);
                delete element;
                element = nullptr;
                object.Push(records);
            } else {
                VR* pushed = element;
                // Cleared before the call because the object takes the element over; otherwise the
                // handler would delete it a second time.
                element = nullptr;
                // A source that ends inside an element fails the load.
                object.PushReading(pushed);
            }
        }
    } catch (const StreamIOException& failure) {
        delete element;
        result = failure.GetResultCode();
        systemError = failure.GetSystemErrorCode();
        LogEntry(std::string("DICOMDirUtilities::LoadFromStream: read() failed: ") + Describe(result, systemError));
        return 0;
    }
    // The reader works on the stream, so it goes before the stream is closed.
    reader.reset();
    stream.Close();
    // The values keep the byte order of the file, and the typed getters read them in it.
    object.SetEndian(type->GetEndian());
    return 1;
}

// Reads each item into a record of its own and returns a sequence that the caller owns. Offsets
// gets one entry per record; if reading throws, the sequence built so far is freed but the offsets
// added stay.
SequenceVR* DICOMDirUtilities::GetDirectoryRecordSequenceVR(DICOMDataObjectInputStreamVR& lazy, InputStream& stream,
                                                            RWTPtrOrderedVector<RWInteger>& offsets) {
    std::unique_ptr<SequenceVR> sequence(
        new SequenceVR(lazy.GetGroup(), lazy.GetElement(), lazy.GetEndian(), lazy.GetMemoryAllocater()));
    for (;;) {
        // Must be taken before the next item is asked for, because that call reads past the item's
        // tag, and the tag is the place a link names. At the end of the sequence the value is
        // dropped.
        const unsigned int position = stream.GetStreamPosition();
        std::unique_ptr<VRInputStreamVR> item(lazy.NextDICOMDataObject());
        if (!item)
            break;
        offsets.append(new RWInteger(static_cast<int>(position)));
        std::unique_ptr<DICOMDataObject> record(new DICOMDataObject(lazy.GetEndian()));
        // Reading the item to its end also brings the stream to the next item, which makes the
        // next position right.
        while (VR* element = item->NextVR()) {
            if (!record->PushReading(element))
                throw StreamIOException(
                    "DICOMDataObjectInputStreamVR::GetVR(): error while saving VR to DICOMDataObject", TCParseFailed,
                    0);
        }
        // The item reads from the stream and is finished, so it is let go before the sequence
        // takes over the record and the next item is requested.
        item.reset();
        sequence->AddSequenceItem(record.release());
    }
    return sequence.release();
}
