// The providers' side of the query, retrieve and print services over what a requester sends: our
// association accepts a fixed A-ASSOCIATE-RQ (the contexts of fuzz/FuzzAssociation.h and
// fuzz/FuzzServiceContexts.h), the input is what the requester sends after it, and every command read is
// answered as a provider does: C-ECHO by Verification, C-FIND by the query of the SOP class the command names
// (patient root, study root, patient/study only, modality worklist), C-MOVE by its retrieve, and every
// N-service request by a Basic Grayscale Print Management meta object, fresh for each input, which keeps the
// film session, film boxes and image boxes the requests make.
//
// The queries and retrieves search a small database in memory (three patients, four studies, images in
// explicit and implicit little endian, explicit big endian and RLE, a worklist of two entries) with DICOM
// matching: universal, single value, wild cards, lists of UIDs and date and time ranges, and sequence keys
// for the worklist. The C-STORE sub-operations of a move go over a second association to a destination in
// memory that accepts every proposed context and answers each C-STORE by the image's instance UID: success,
// a warning, a refusal, or a response without status. Move destinations: STORESCP (keeps each image's
// syntax), DECODING (accepts the last proposed syntax, so compressed images are decompressed on the way),
// OFFLINE (cannot be reached); any other is unknown.
//
// Seeds (make_seeds.py captures providers): the requests of dcmtk's findscu, movescu and dcmprscu, captured
// on 127.0.0.1 (seed-capture-*), whose keys name this database's patients and studies, and requests made for
// the paths the captures miss.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzAssociation.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzServiceContexts.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTransport.h"
#include "platform/rw/RWTPtrSlist.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/AbstractFilmBox.h"
#include "tagcore/dimse/AbstractImageBox.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/AbstractPrinter.h"
#include "tagcore/dimse/BasicGrayscalePrintManagementMeta.h"
#include "tagcore/dimse/ErrorDescription.h"
#include "tagcore/dimse/ModalityWorklistQuery.h"
#include "tagcore/dimse/PatientRootQuery.h"
#include "tagcore/dimse/PatientRootRetrieve.h"
#include "tagcore/dimse/PatientStudyOnlyQuery.h"
#include "tagcore/dimse/PatientStudyOnlyRetrieve.h"
#include "tagcore/dimse/StudyRootQuery.h"
#include "tagcore/dimse/StudyRootRetrieve.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/VRTypingError.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/network/DULStreamFactory.h"
#include "tagcore/network/PDU_Service.h"

namespace {

using Tag = unsigned int; // group << 16 | element
using Values = std::map<Tag, std::string>;

constexpr Tag kLevel = 0x00080052, kCharacterSet = 0x00080005, kSOPClass = 0x00080016, kSOPInstance = 0x00080018;
constexpr Tag kStepSequence = 0x00400100;

// With QN_FUZZ_TRACE set, each answer is told on standard error (for checking what a seed reaches).
void Trace(const char* what, unsigned long a, unsigned long b = 0, const char* text = "") {
    static const bool on = std::getenv("QN_FUZZ_TRACE") != nullptr;
    if (on)
        std::fprintf(stderr, "providers: %s %lu %lx %s\n", what, a, b, text);
}

unsigned short GroupOf(Tag tag) { return static_cast<unsigned short>(tag >> 16); }
unsigned short ElementOf(Tag tag) { return static_cast<unsigned short>(tag & 0xFFFF); }
bool IsUIDTag(Tag tag) {
    return tag == kSOPClass || tag == kSOPInstance || tag == 0x0020000D || tag == 0x0020000E || tag == 0x00081150 ||
           tag == 0x00081155;
}
bool IsDateOrTime(Tag tag) {
    return tag == 0x00080020 || tag == 0x00080030 || tag == 0x00100030 || tag == 0x00400002 || tag == 0x00400003;
}

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0'))
        --end;
    return text.substr(begin, end - begin);
}

std::string TextOf(const DICOMObject& object, Tag tag) {
    RWCString text;
    if (!object.GetString(MAttributeTag(GroupOf(tag), ElementOf(tag)), text))
        return std::string();
    return Trim(std::string(text.data(), text.length()));
}

// ---- Matching -------------------------------------------------------------------------------------------

// Wild card matching (* any run, ? one character), iterative with one back-track point.
bool WildMatch(const std::string& key, const std::string& value) {
    size_t k = 0, v = 0, starKey = std::string::npos, starValue = 0;
    while (v < value.size()) {
        if (k < key.size() && (key[k] == '?' || key[k] == value[v])) {
            ++k;
            ++v;
        } else if (k < key.size() && key[k] == '*') {
            starKey = k++;
            starValue = v;
        } else if (starKey != std::string::npos) {
            k = starKey + 1;
            v = ++starValue;
        } else {
            return false;
        }
    }
    while (k < key.size() && key[k] == '*')
        ++k;
    return k == key.size();
}

// One key against one stored value: universal (empty), a list of UIDs, a range of dates or times, wild
// cards, or a single value.
bool KeyMatches(Tag tag, const std::string& key, const std::string& value) {
    if (key.empty() || key == "*")
        return true;
    if (IsUIDTag(tag) && key.find('\\') != std::string::npos) {
        size_t start = 0;
        for (;;) {
            const size_t end = key.find('\\', start);
            if (key.compare(start, end == std::string::npos ? std::string::npos : end - start, value) == 0)
                return true;
            if (end == std::string::npos)
                return false;
            start = end + 1;
        }
    }
    const size_t dash = key.find('-');
    if (IsDateOrTime(tag) && dash != std::string::npos) {
        const std::string low = key.substr(0, dash), high = key.substr(dash + 1);
        return !value.empty() && (low.empty() || value >= low) && (high.empty() || value <= high);
    }
    if (key.find_first_of("*?") != std::string::npos)
        return WildMatch(key, value);
    return key == value;
}

// ---- The database ---------------------------------------------------------------------------------------

// One image with its patient, study and series attributes, and its encoding (empty: the file is lost).
struct Image {
    Values values;
    std::string syntax;
    std::vector<unsigned char> bytes;
};

// One worklist entry: its attributes and those of its scheduled procedure step.
struct WorklistEntry {
    Values values;
    Values step;
};

// Explicit VR little or big endian, or implicit VR little endian, element by element.
class Encoder {
public:
    Encoder(bool explicitVR, bool bigEndian) : itsExplicit(explicitVR), itsBig(bigEndian) {}
    void Put(Tag tag, const char* vr, const std::vector<unsigned char>& value, bool undefinedLength = false) {
        Short(GroupOf(tag));
        Short(ElementOf(tag));
        const unsigned length = undefinedLength ? 0xFFFFFFFFu : static_cast<unsigned>(value.size());
        const bool longForm = std::strcmp(vr, "OB") == 0 || std::strcmp(vr, "OW") == 0 || std::strcmp(vr, "SQ") == 0;
        if (itsExplicit) {
            itsBytes.push_back(static_cast<unsigned char>(vr[0]));
            itsBytes.push_back(static_cast<unsigned char>(vr[1]));
            if (longForm) {
                Short(0);
                Long(length);
            } else {
                Short(static_cast<unsigned short>(length));
            }
        } else {
            Long(length);
        }
        itsBytes.insert(itsBytes.end(), value.begin(), value.end());
    }
    void Text(Tag tag, const char* vr, const std::string& text) {
        std::vector<unsigned char> value(text.begin(), text.end());
        if (value.size() % 2)
            value.push_back(std::strcmp(vr, "UI") == 0 ? '\0' : ' ');
        Put(tag, vr, value);
    }
    void US(Tag tag, unsigned short number) {
        Put(tag, "US", itsBig ? std::vector<unsigned char>{static_cast<unsigned char>(number >> 8),
                                                           static_cast<unsigned char>(number)}
                              : std::vector<unsigned char>{static_cast<unsigned char>(number),
                                                           static_cast<unsigned char>(number >> 8)});
    }
    // An item or delimiter of encapsulated pixel data (always little endian).
    void Raw(const std::vector<unsigned char>& bytes) { itsBytes.insert(itsBytes.end(), bytes.begin(), bytes.end()); }
    void Short(unsigned short value) {
        const unsigned char low = static_cast<unsigned char>(value), high = static_cast<unsigned char>(value >> 8);
        itsBytes.insert(itsBytes.end(), itsBig ? std::initializer_list<unsigned char>{high, low}
                                               : std::initializer_list<unsigned char>{low, high});
    }
    void Long(unsigned value) {
        Short(static_cast<unsigned short>(itsBig ? value >> 16 : value));
        Short(static_cast<unsigned short>(itsBig ? value : value >> 16));
    }
    std::vector<unsigned char>& Bytes() { return itsBytes; }

private:
    bool itsExplicit, itsBig;
    std::vector<unsigned char> itsBytes;
};

const char* VROf(Tag tag) {
    switch (tag) {
    case 0x00080016: case 0x00080018: case 0x0020000D: case 0x0020000E: return "UI";
    case 0x00080020: case 0x00100030: return "DA";
    case 0x00080030: return "TM";
    case 0x00080060: case 0x00100040: return "CS";
    case 0x00100010: return "PN";
    case 0x00100020: return "LO";
    case 0x00080050: case 0x00200010: return "SH";
    default: return "IS";
    }
}

// An 8 x 8 image of 16-bit samples in the syntax: the attributes in tag order, then the pixel data
// (native, or RLE with one segment per byte plane).
std::vector<unsigned char> Encode(const Values& values, const std::string& syntax) {
    const bool implicitVR = syntax == TransferSyntaxType::TSLEImplicitUID;
    const bool bigEndian = syntax == TransferSyntaxType::TSBEExplicitUID;
    const bool rle = syntax == TransferSyntaxType::TSRLEUID;
    Encoder out(!implicitVR, bigEndian);
    for (const auto& [tag, text] : values)
        out.Text(tag, VROf(tag), text);
    out.US(0x00280002, 1);
    out.Text(0x00280004, "CS", "MONOCHROME2");
    out.US(0x00280010, 8);
    out.US(0x00280011, 8);
    out.US(0x00280100, 16);
    out.US(0x00280101, 12);
    out.US(0x00280102, 11);
    out.US(0x00280103, 0);
    std::vector<unsigned char> pixels;
    for (unsigned short sample = 0; sample < 64; ++sample) {
        const unsigned short value = static_cast<unsigned short>(sample * 64);
        pixels.push_back(static_cast<unsigned char>(bigEndian ? value >> 8 : value));
        pixels.push_back(static_cast<unsigned char>(bigEndian ? value : value >> 8));
    }
    if (!rle) {
        out.Put(0x7FE00010, "OW", pixels);
    } else {
        // Two segments (high bytes, then low bytes), each a literal run of 64 bytes in packets of 64.
        std::vector<unsigned char> frame(64, 0);
        frame[0] = 2;
        frame[4] = 64;
        frame[8] = 64 + 65;
        for (int plane = 1; plane >= 0; --plane) {
            frame.push_back(63);
            for (int i = 0; i < 64; ++i)
                frame.push_back(pixels[2 * i + plane]);
        }
        out.Put(0x7FE00010, "OB", {}, true);
        auto item = [&](const std::vector<unsigned char>& content) {
            out.Raw({0xFE, 0xFF, 0x00, 0xE0, static_cast<unsigned char>(content.size()),
                     static_cast<unsigned char>(content.size() >> 8), 0, 0});
            out.Raw(content);
        };
        item({});
        item(frame);
        out.Raw({0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    }
    // A trailing element after the pixel data, as the sub-operation sends those too.
    out.Put(0xFFFCFFFC, "OB", {0, 0});
    return std::move(out.Bytes());
}

class Database {
public:
    Database() {
        const char* const ct = "1.2.840.10008.5.1.4.1.1.2";
        const char* const mr = "1.2.840.10008.5.1.4.1.1.4";
        const char* const mg = "1.2.840.10008.5.1.4.1.1.1.2";
        const std::string root = "1.2.826.0.1.3680043.9.74.";
        struct Row {
            const char *name, *id, *birth, *sex, *study, *date, *time, *accession, *series, *modality, *instance,
                *sopClass, *syntax;
        };
        const Row rows[] = {
            // The patient of the captured exchanges (make_seeds.py makes the same two images for dcmqrscp).
            {"Capture^Tiny", "CAP1", "19700101", "O", "1.1", "20261211", "101010", "ACC1", "2.1", "CT", "3.1", ct,
             TransferSyntaxType::TSLEExplicitUID},
            {"Capture^Tiny", "CAP1", "19700101", "O", "1.2", "20261212", "101010", "ACC2", "2.2", "MR", "3.2", mr,
             TransferSyntaxType::TSLEImplicitUID},
            {"Capture^Tiny", "CAP1", "19700101", "O", "1.2", "20261212", "101010", "ACC2", "2.2", "MR", "3.8", mr,
             TransferSyntaxType::TSBEExplicitUID},
            {"Mamma^Anna", "P1", "19600101", "F", "1.3", "20261201", "093000", "A1", "2.3", "MG", "3.3", mg,
             TransferSyntaxType::TSRLEUID},
            {"Mamma^Anna", "P1", "19600101", "F", "1.3", "20261201", "093000", "A1", "2.3", "MG", "3.9", mg,
             TransferSyntaxType::TSLEExplicitUID},
            {"Mamma^Anna", "P1", "19600101", "F", "1.3", "20261201", "093000", "A1", "2.4", "MG", "3.6", mg,
             TransferSyntaxType::TSLEExplicitUID},
            {"Other^Bert", "P2", "19551231", "M", "1.4", "20250101", "235959", "", "2.5", "CT", "3.7", ct, ""},
        };
        for (const Row& row : rows) {
            Image image;
            image.values = {{0x00100010, row.name},      {0x00100020, row.id},
                            {0x00100030, row.birth},     {0x00100040, row.sex},
                            {0x0020000D, root + row.study}, {0x00080020, row.date},
                            {0x00080030, row.time},      {0x00080050, row.accession},
                            {0x00200010, "S" + std::string(row.study)}, {0x0020000E, root + row.series},
                            {0x00080060, row.modality},  {0x00200011, "1"},
                            {kSOPInstance, root + row.instance}, {kSOPClass, row.sopClass},
                            {0x00200013, std::string(row.instance).substr(2)}};
            image.syntax = row.syntax;
            if (!image.syntax.empty())
                image.bytes = Encode(image.values, image.syntax);
            images.push_back(std::move(image));
        }
        worklist.push_back({{{0x00100010, "Worklist^Mamma"}, {0x00100020, "WL1"}, {0x00100030, "19600101"},
                             {0x00100040, "F"}, {0x0020000D, root + "5.1"}, {0x00080050, "ACC1"},
                             {0x00401001, "RP1"}, {0x00321060, "Screening"}},
                            {{0x00080060, "MG"}, {0x00400001, "MAMMO1"}, {0x00400002, "20261217"},
                             {0x00400003, "0900"}, {0x00400009, "SPS1"}}});
        worklist.push_back({{{0x00100010, "Other^Bert"}, {0x00100020, "P2"}, {0x0020000D, root + "5.2"},
                             {0x00401001, "RP2"}},
                            {{0x00080060, "CT"}, {0x00400001, "CT1"}, {0x00400002, "20261218"},
                             {0x00400003, "1400"}, {0x00400009, "SPS2"}}});
    }

    std::vector<Image> images;
    std::vector<WorklistEntry> worklist;
};

const Database* gDatabase = nullptr;

// The keys of an identifier (or of a sequence item): every element but group lengths, the level and the
// character set; a sequence key is kept with its first item's keys.
struct Keys {
    std::vector<std::pair<Tag, std::string>> values;
    std::vector<Tag> sequences;
    std::vector<std::pair<Tag, std::string>> itemValues;
};

Keys KeysOf(const DICOMObject& identifier) {
    Keys keys;
    DICOMObjectIterator walk(const_cast<DICOMObject&>(identifier), ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        const Tag tag = (static_cast<Tag>(element->GetGroup()) << 16) | element->GetElement();
        if (element->GetElement() == 0x0000 || tag == kLevel || tag == kCharacterSet)
            continue;
        if (SequenceVR* sequence = element->GetAsSequenceVR()) {
            keys.sequences.push_back(tag);
            if (tag == kStepSequence && sequence->Entries() != 0) {
                const DICOMObject& item = *(*sequence->GetSequenceArray())[0];
                for (const auto& entry : KeysOf(item).values)
                    keys.itemValues.push_back(entry);
            }
            continue;
        }
        keys.values.emplace_back(tag, TextOf(identifier, tag));
    }
    return keys;
}

bool AllMatch(const std::vector<std::pair<Tag, std::string>>& keys, const Values& values) {
    for (const auto& [tag, key] : keys) {
        const auto found = values.find(tag);
        if (!KeyMatches(tag, key, found == values.end() ? std::string() : found->second))
            return false;
    }
    return true;
}

// A new element of the object's encoding, or null for a tag the dictionary cannot make from text: a key of
// a binary type (US, AT, FD, SV ...) is left out of the answer, as the factory refuses text for it.
VR* MakeValue(DICOMObject& object, Tag tag, const std::string& value) {
    MVRFactory<VR> factory(object);
    try {
        return factory.GetVR(GroupOf(tag), ElementOf(tag), RWCString(value.c_str()), IsUIDTag(tag) ? '\0' : ' ');
    } catch (const VRTypingError&) {
        return nullptr;
    }
}

void PutValue(DICOMObject& object, Tag tag, const std::string& value) {
    if (VR* element = MakeValue(object, tag, value))
        object.Push(element);
}

// The answer to a key set: each key with the stored value (empty when none is stored).
void FillAnswer(DICOMObject& answer, const std::vector<std::pair<Tag, std::string>>& keys, const Values& values) {
    for (const auto& key : keys) {
        const auto found = values.find(key.first);
        PutValue(answer, key.first, found == values.end() ? std::string() : found->second);
    }
}

// The unique key of a query level, 0 for no known level.
Tag UniqueKey(const std::string& level, int model) {
    if (level == "PATIENT" && model != 2)
        return 0x00100020;
    if (level == "STUDY")
        return 0x0020000D;
    if (level == "SERIES" && model != 3)
        return 0x0020000E;
    if (level == "IMAGE" && model != 3)
        return kSOPInstance;
    return 0;
}

// C-FIND: one answer per distinct unique key of the level (per entry for the worklist). An unknown level
// fails with the level as the offending element.
int Search(DICOMDataObject& identifier, int model, StandardQuery::MatchList& matches, unsigned short& status,
           RWCString& comment, RWTValOrderedVector<MAttributeTag>& offending) {
    const Keys keys = KeysOf(identifier);
    if (model == 4) {
        for (const WorklistEntry& entry : gDatabase->worklist) {
            if (!AllMatch(keys.values, entry.values) || !AllMatch(keys.itemValues, entry.step))
                continue;
            auto* answer = new DICOMDataObject(TCEndian::LittleEndian);
            FillAnswer(*answer, keys.values, entry.values);
            for (Tag sequence : keys.sequences) {
                if (sequence != kStepSequence)
                    continue;
                RWTPtrSlist<VR> item;
                for (const auto& key : keys.itemValues) {
                    const auto found = entry.step.find(key.first);
                    if (VR* element = MakeValue(*answer, key.first, found == entry.step.end() ? std::string() : found->second))
                        item.append(element);
                }
                answer->AddSequenceItem(GroupOf(sequence), ElementOf(sequence), item);
            }
            matches.append(answer);
        }
        return 1;
    }
    const std::string level = TextOf(identifier, kLevel);
    const Tag unique = UniqueKey(level, model);
    if (unique == 0) {
        status = 0xA900;
        comment = "Query/Retrieve Level unknown";
        offending.append(MAttributeTag(0x0008, 0x0052));
        return 0;
    }
    std::vector<std::string> seen;
    for (const Image& image : gDatabase->images) {
        if (!AllMatch(keys.values, image.values))
            continue;
        const std::string& key = image.values.at(unique);
        bool again = false;
        for (const std::string& earlier : seen)
            again = again || earlier == key;
        if (again)
            continue;
        seen.push_back(key);
        auto* answer = new DICOMDataObject(TCEndian::LittleEndian);
        FillAnswer(*answer, keys.values, image.values);
        PutValue(*answer, kLevel, level);
        matches.append(answer);
    }
    return 1;
}

template <class Model> class DatabaseQuery : public Model {
public:
    int DoQuery(DICOMDataObject& identifier, int model, const RWCString&, StandardQuery::MatchList& matches,
                unsigned short& status, RWCString& comment, RWTValOrderedVector<MAttributeTag>& offending) override {
        return Search(identifier, model, matches, status, comment, offending);
    }
    void CFindClientProgressCallback(PDU_Service&, DICOMCommandObject&, DICOMDataObject&, int) override {}
};

// ---- The move destination ---------------------------------------------------------------------------------

unsigned ReadBig32(const unsigned char* bytes) {
    return static_cast<unsigned>(bytes[0]) << 24 | static_cast<unsigned>(bytes[1]) << 16 |
           static_cast<unsigned>(bytes[2]) << 8 | bytes[3];
}

// A store destination in memory: answers the A-ASSOCIATE-RQ it is sent by accepting every context, each
// C-STORE by the stored instance, and a release request. The answers wait until they are read.
class Destination : public fuzz::FuzzTransport {
public:
    explicit Destination(bool lastSyntax) : FuzzTransport(std::vector<unsigned char>()), itsLastSyntax(lastSyntax) {}

    using FuzzTransport::Write;
    void Write(const unsigned char* data, size_t size) override {
        itsSent.insert(itsSent.end(), data, data + size);
        while (itsSent.size() >= 6) {
            const size_t length = ReadBig32(itsSent.data() + 2);
            if (itsSent.size() < 6 + length)
                break;
            Take(itsSent[0], itsSent.data(), 6 + length);
            itsSent.erase(itsSent.begin(), itsSent.begin() + static_cast<std::ptrdiff_t>(6 + length));
        }
    }

private:
    void Take(unsigned char type, const unsigned char* pdu, size_t size) {
        if (type == 0x01) {
            const std::vector<unsigned char> accept = fuzz::Association::AcceptEvery(pdu, size, itsLastSyntax);
            Append(accept.data(), accept.size());
        } else if (type == 0x05) {
            static const unsigned char releaseRP[] = {0x06, 0, 0, 0, 0, 4, 0, 0, 0, 0};
            Append(releaseRP, sizeof releaseRP);
        } else if (type == 0x04) {
            for (size_t at = 6; at + 6 <= size;) {
                const size_t length = ReadBig32(pdu + at);
                if (length < 2 || at + 4 + length > size)
                    break;
                const unsigned char context = pdu[at + 4], control = pdu[at + 5];
                if (control & 0x01) {
                    itsCommand.insert(itsCommand.end(), pdu + at + 6, pdu + at + 4 + length);
                    if (control & 0x02)
                        ParseCommand();
                } else if (control & 0x02) {
                    Answer(context);
                }
                at += 4 + length;
            }
        }
    }

    // The message ID, SOP class and instance of the C-STORE request (implicit VR little endian).
    void ParseCommand() {
        for (size_t at = 0; at + 8 <= itsCommand.size();) {
            const unsigned element = itsCommand[at + 2] | itsCommand[at + 3] << 8;
            const size_t length = itsCommand[at + 4] | itsCommand[at + 5] << 8 | itsCommand[at + 6] << 16 |
                                  static_cast<size_t>(itsCommand[at + 7]) << 24;
            if (at + 8 + length > itsCommand.size())
                break;
            const unsigned char* value = itsCommand.data() + at + 8;
            if (element == 0x0110 && length == 2)
                itsMessageID = static_cast<unsigned short>(value[0] | value[1] << 8);
            else if (element == 0x0002)
                itsClass.assign(reinterpret_cast<const char*>(value), length);
            else if (element == 0x1000)
                itsInstance.assign(reinterpret_cast<const char*>(value), length);
            at += 8 + length;
        }
        itsCommand.clear();
    }

    // The C-STORE-RSP: a refusal for an instance ending in .9, a warning for .8, no status for .6.
    void Answer(unsigned char context) {
        const std::string instance = Trim(itsInstance);
        const char last = instance.empty() ? '0' : instance.back();
        const bool penultimateDot = instance.size() >= 2 && instance[instance.size() - 2] == '.';
        const unsigned short status = !penultimateDot ? 0x0000 : last == '9' ? 0xA700 : last == '8' ? 0xB000 : 0x0000;
        Encoder command(false, false);
        command.Text(0x00000002, "UI", Trim(itsClass));
        command.US(0x00000100, 0x8001);
        command.US(0x00000120, itsMessageID);
        command.US(0x00000800, 0x0101);
        if (!(penultimateDot && last == '6'))
            command.US(0x00000900, status);
        command.Text(0x00001000, "UI", instance);
        Encoder withLength(false, false);
        withLength.Put(0x00000000, "UL", {static_cast<unsigned char>(command.Bytes().size()),
                                          static_cast<unsigned char>(command.Bytes().size() >> 8), 0, 0});
        std::vector<unsigned char> body = withLength.Bytes();
        body.insert(body.end(), command.Bytes().begin(), command.Bytes().end());
        const size_t pdv = body.size() + 2, pdu = pdv + 4;
        const unsigned char header[] = {0x04, 0,
                                        static_cast<unsigned char>(pdu >> 24), static_cast<unsigned char>(pdu >> 16),
                                        static_cast<unsigned char>(pdu >> 8), static_cast<unsigned char>(pdu),
                                        static_cast<unsigned char>(pdv >> 24), static_cast<unsigned char>(pdv >> 16),
                                        static_cast<unsigned char>(pdv >> 8), static_cast<unsigned char>(pdv),
                                        context, 0x03};
        Append(header, sizeof header);
        Append(body.data(), body.size());
    }

    bool itsLastSyntax;
    std::vector<unsigned char> itsSent, itsCommand;
    unsigned short itsMessageID = 0;
    std::string itsClass, itsInstance;
};

// Port 104 keeps each image's syntax, 105 accepts the last proposed; another host cannot be reached.
class DestinationFactory : public DULStreamFactory {
public:
    DULStream* GetConnectedDULStream(const RWCString& host, const RWCString& port) override {
        if (!(host == RWCString("127.0.0.1")))
            return nullptr;
        return new Destination(port == RWCString("105"));
    }
};

DestinationFactory* gDestinations = nullptr;

template <class Model> class DatabaseRetrieve : public Model {
public:
    int DoQuery(DICOMDataObject& identifier, int model, const RWCString&, StandardRetrieve::MatchList& matches,
                unsigned short& status, RWCString& comment, RWTValOrderedVector<MAttributeTag>& offending) override {
        const std::string level = TextOf(identifier, kLevel);
        if (UniqueKey(level, model) == 0) {
            status = 0xA900;
            comment = "Query/Retrieve Level unknown";
            offending.append(MAttributeTag(0x0008, 0x0052));
            return 0;
        }
        const Keys keys = KeysOf(identifier);
        for (const Image& image : gDatabase->images) {
            if (!AllMatch(keys.values, image.values))
                continue;
            auto* match = new DICOMDataObject(TCEndian::LittleEndian);
            PutValue(*match, kSOPClass, image.values.at(kSOPClass));
            PutValue(*match, kSOPInstance, image.values.at(kSOPInstance));
            matches.append(match);
        }
        return 1;
    }
    int DoRetrieveHeader(const DICOMDataObject& match, DICOMDataObject& header, InputTransferSyntax*& reader,
                         const TransferSyntaxType*& imageSyntax, unsigned int& value) override {
        const std::string instance = TextOf(match, kSOPInstance);
        for (const Image& image : gDatabase->images) {
            if (image.values.at(kSOPInstance) != instance)
                continue;
            if (image.bytes.empty())
                return TCFileOpenError;
            imageSyntax = fuzz::Syntax(image.syntax.c_str());
            if (!imageSyntax)
                return TCTransferSyntaxNotSupported;
            std::unique_ptr<InputTransferSyntax> opened(imageSyntax->CreateInputTransferSyntax(
                new MemoryInputStream(image.bytes.data(), static_cast<unsigned>(image.bytes.size()))));
            header.SetEndian(imageSyntax->GetEndian());
            // The elements up to the SOP Instance UID make the header; the rest stays in the reader.
            while (VR* element = opened->NextVR()) {
                const bool last = element->GetTag() >= 0x00080018u;
                header.Push(element);
                if (last)
                    break;
            }
            value = 1;
            reader = opened.release();
            return 0;
        }
        return TCFileOpenError;
    }
    // Reads every fragment, as a decoder would, and gives zero samples of the image's size.
    void DoStreamingDecompression(DICOMDataObject& header, const TransferSyntaxType&,
                                  PixelDataFragmentInputStreamVR* compressed, VR*& decompressed) override {
        std::unique_ptr<PixelDataFragmentInputStreamVR> owned(compressed);
        std::unique_ptr<EncapsulatedPixelVR> fragments(owned->GetVR());
        unsigned short rows = 0, columns = 0;
        header.GetUINT16(0x0028, 0x0010, rows);
        header.GetUINT16(0x0028, 0x0011, columns);
        if (rows > 64 || columns > 64)
            return;
        std::vector<unsigned char> pixels(static_cast<size_t>(rows) * columns * 2, 0);
        MVRFactory<VR> factory(header);
        decompressed = factory.InternalGetVR(0x7FE0, 0x0010, pixels.data(), static_cast<unsigned>(pixels.size()),
                                             '\0', nullptr);
        if (decompressed)
            decompressed->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    }
    void CMoveClientProgressCallback(PDU_Service&, DICOMCommandObject&, DICOMDataObject&, int) override {}
    void CMoveServiceProgressCallback(PDU_Service&, const DICOMObject&, unsigned int, unsigned short status,
                                      const RWCString& text, StandardRetrieve::CMoveProgressType type) override {
        Trace("move progress", type, status, text.data());
    }
    int DoResolveMoveDestination(const RWCString& destination, RWCString& callingTitle, RWCString& host,
                                 RWCString& port) override {
        callingTitle = "QRSCP";
        host = destination == RWCString("OFFLINE") ? "offline.invalid" : "127.0.0.1";
        port = destination == RWCString("DECODING") ? "105" : "104";
        return destination == RWCString("STORESCP") || destination == RWCString("DECODING") ||
               destination == RWCString("OFFLINE");
    }
};

// ---- The printer -----------------------------------------------------------------------------------------

// A grayscale printer that prints by walking the film box's image boxes and refuses nothing it is told of.
// Its instance UIDs are 1.2.826.0.1.3680043.9.74.9.<n>, n = 1, 2, ... in the order it makes them: the
// captured print requests name these in place of the ones dcmprscp made (make_seeds.py, OUR_INSTANCE).
class Printer : public BasicGrayscalePrintManagementMeta {
public:
    int HandleError(const ErrorDescription&) override { return 0; }
    int PrinterEvent(AbstractPrinter*, const UID&, unsigned short, void*) override { return 1; }
    int PrintJobEvent(AbstractPrintJob*, const UID&, unsigned short, void*) override { return 1; }
    int GetNewSOPInstanceUID(const UID&, UID& instance) override {
        instance.Set(RWCString(("1.2.826.0.1.3680043.9.74.9." + std::to_string(++itsMade)).c_str()));
        return 1;
    }
    int ActionPrintFilmBox(AbstractFilmBox* box, DICOMDataObject& information) override {
        Trace("printed boxes", box ? box->GetImageBoxes().entries() : 0);
        fuzz::Walk(information);
        if (box)
            for (size_t i = 0; i < box->GetImageBoxes().entries(); ++i)
                if (box->GetImageBoxes()[i])
                    fuzz::Walk(*box->GetImageBoxes()[i]);
        return 1;
    }

private:
    unsigned itsMade = 0;
};

// ---- The association ---------------------------------------------------------------------------------------

fuzz::Association* gAssociation = nullptr;
DULStreamFactory gFactory;

const char* const kPrintClasses[] = {"1.2.840.10008.5.1.1.1",  "1.2.840.10008.5.1.1.2",  "1.2.840.10008.5.1.1.4",
                                     "1.2.840.10008.5.1.1.15", "1.2.840.10008.5.1.1.14", "1.2.840.10008.5.1.1.16",
                                     "1.2.840.10008.5.1.1.17", "1.2.840.10008.5.1.1.23", "1.2.840.10008.5.1.1.24.1"};

// The providers of one association.
struct Providers {
    Verification echo;
    DatabaseQuery<PatientRootQuery> patientQuery;
    DatabaseQuery<StudyRootQuery> studyQuery;
    DatabaseQuery<PatientStudyOnlyQuery> patientStudyQuery;
    DatabaseQuery<ModalityWorklistQuery> worklistQuery;
    DatabaseRetrieve<PatientRootRetrieve> patientRetrieve;
    DatabaseRetrieve<StudyRootRetrieve> studyRetrieve;
    DatabaseRetrieve<PatientStudyOnlyRetrieve> patientStudyRetrieve;
    Printer printer;

    template <class Service> static Service* Of(const RWCString& sopClass, std::initializer_list<Service*> services) {
        for (Service* service : services) {
            UID uid;
            service->GetUID(uid);
            if (RWCString(static_cast<const char*>(uid)) == sopClass)
                return service;
        }
        return *services.begin();
    }

    // Answers one command as its provider; false when it was refused or could not be answered.
    bool Answer(PDU_Service& association, const DICOMCommandObject& command) {
        unsigned short field = 0;
        if (!command.GetUINT16(0x0000, 0x0100, field))
            return false;
        RWCString sopClass;
        command.GetString(MAttributeTag(0x0000, 0x0002), sopClass);
        sopClass = RWCString(Trim(std::string(sopClass.data(), sopClass.length())).c_str());
        unsigned short status = 0;
        RWCString comment;
        switch (field) {
        case 0x0030:
            return echo.Read(association, command) > 0;
        case 0x0020: {
            unsigned int matches = 0;
            StandardQuery* query = Of<StandardQuery>(sopClass, {&studyQuery, &patientQuery, &patientStudyQuery,
                                                                &worklistQuery});
            const int done = query->Read(association, command, status, comment, matches);
            Trace("find", matches, status, comment.data());
            return done > 0;
        }
        case 0x0021: {
            unsigned int completed = 0, failed = 0, warning = 0;
            StandardRetrieve* retrieve =
                Of<StandardRetrieve>(sopClass, {&studyRetrieve, &patientRetrieve, &patientStudyRetrieve});
            PDU_Service second(*gDestinations);
            const int done = retrieve->Read(association, second, command, status, comment, completed, failed, warning);
            second.Close();
            Trace("move", completed, status, comment.data());
            Trace("move failed", failed);
            return done > 0;
        }
        default: {
            const int done = printer.Read(association, command);
            Trace("print", field, static_cast<unsigned long>(done));
            return done > 0;
        }
        }
    }
};

void Initialize() {
    fuzz::Init();
    PDU_Service::SetDefaultARRTimer(1);
    static fuzz::Association association(fuzz::ServiceContexts());
    gAssociation = &association;
    static Database database;
    gDatabase = &database;
    static DestinationFactory destinations;
    gDestinations = &destinations;
}

void Run(const uint8_t* data, size_t size) {
    PDU_Service service(gFactory);
    std::vector<unsigned char> input(gAssociation->Request());
    input.insert(input.end(), data, data + size);
    if (!service.WaitForAssociationRequest(new fuzz::FuzzTransport(std::move(input))))
        __builtin_trap(); // the fixed request must always be accepted
    for (const char* printClass : kPrintClasses) {
        service.AddAbstractSyntaxAlias(UID(RWCString("1.2.840.10008.5.1.1.9")), UID(RWCString(printClass)));
    }
    Providers providers;
    try {
        for (int messages = 0; messages < 16; ++messages) {
            DICOMCommandObject command(TCEndian::LittleEndian);
            if (!service.ReadCommand(command))
                break;
            // A refused request ends nothing: the next command is read as a provider's loop does.
            providers.Answer(service, command);
        }
        service.Close();
    } catch (const StreamIOException&) {
        // A failing answer, abort or release: the transport is gone.
    }
}

} // namespace

QN_FUZZ_ENTRY(providers, Initialize, Run)
