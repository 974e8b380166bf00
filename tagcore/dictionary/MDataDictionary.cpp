/*
 * Keeps dictionary entries in two hash tables, by tag and by keyword, and uses them to give
 * elements their type codes. Both tables point to the same entries, and Unload frees them through
 * the keyword table. Loading first empties the dictionary, then parses each entry line, checks it
 * for duplicates and against the private group rules, and inserts it into both tables. TypeVR and
 * RunTimeClass look tags up through Find, which folds the repeating groups. Entry pointers
 * obtained from lookups dangle once Unload has run, and so after a reload too.
 */
#include "tagcore/dictionary/MDataDictionary.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <string>

#include "tagcore/element/VR.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"

namespace {

constexpr unsigned short kCodeUN = ('U' << 8) | 'N';
constexpr unsigned short kCodeLO = ('L' << 8) | 'O';

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void ThrowAtLine(const char* what, unsigned long lineNumber, const std::string& line) {
    std::string message = what;
    message += std::to_string(lineNumber);
    message += ": ";
    message += line;
    throw InvalidEntryDescriptionException(message.c_str(), RWCString(), 0);
}

std::string FileMessage(const char* fileName, const char* tail) {
    std::string message = "MDataDictionary(\"";
    message += fileName;
    message += "\")::Load(): ";
    message += tail;
    return message;
}

} // namespace


MDataDictionary::MDataDictionary(unsigned buckets) : itsTagHash(&HashEntry) { InitBuckets(buckets); }

MDataDictionary::MDataDictionary(std::istream& in, unsigned buckets) : itsTagHash(&HashEntry) {
    InitBuckets(buckets);
    LoadOrThrow(&in, nullptr, "stream read failed");
}

MDataDictionary::MDataDictionary(const char* fileName, unsigned buckets) : itsTagHash(&HashEntry) {
    InitBuckets(buckets);
    LoadOrThrow(nullptr, fileName, "stream read failed");
}

MDataDictionary::MDataDictionary(TagHashFunction hash, unsigned buckets) : itsTagHash(hash ? hash : &HashEntry) {
    InitBuckets(buckets);
}

MDataDictionary::MDataDictionary(std::istream& in, TagHashFunction hash, unsigned buckets)
    : itsTagHash(hash ? hash : &HashEntry) {
    InitBuckets(buckets);
    LoadOrThrow(&in, nullptr, "stream read failed failed");
}

MDataDictionary::MDataDictionary(const char* fileName, TagHashFunction hash, unsigned buckets)
    : itsTagHash(hash ? hash : &HashEntry) {
    InitBuckets(buckets);
    LoadOrThrow(nullptr, fileName, "stream read failed failed");
}

// A constructor that throws never runs the destructor: the entries read before the failure are freed here.
void MDataDictionary::LoadOrThrow(std::istream* in, const char* fileName, const char* failText) {
    // With neither a stream nor a file name nothing is loaded and the dictionary stays empty
    // without an error. An empty file name does throw, because Load returns false for it.
    try {
        if (in) {
            if (!Load(*in))
                throw InvalidEntryDescriptionException(
                    (std::string("MDataDictionary(istream&)::Load(): ") + failText).c_str(), RWCString(), 0);
        } else if (fileName && !Load(RWCString(fileName))) {
            throw InvalidEntryDescriptionException(FileMessage(fileName, failText).c_str(), RWCString(), 0);
        }
    } catch (...) {
        Unload();
        throw;
    }
}

MDataDictionary::~MDataDictionary() { Unload(); }

void MDataDictionary::InitBuckets(unsigned buckets) {
    // Lookups take the hash modulo the bucket count, so zero must not get through. The count stays
    // fixed afterwards; more entries only make the buckets longer.
    if (buckets == 0)
        buckets = 2;
    itsByTag.resize(buckets);
    itsByName.resize(buckets);
}

unsigned int MDataDictionary::HashEntry(const MAttributeTag& tag) { return tag.Hash(); }

unsigned int MDataDictionary::HashName(const RWCString& name) { return name.hash(); }

void MDataDictionary::Unload() {
    // Each entry stands once in each table, so deleting through this one frees it exactly once;
    // the tag buckets below are merely cleared. The buckets themselves remain, ready for another
    // load.
    for (auto& bucket : itsByName) {
        for (auto& pair : bucket)
            delete pair.second;
        bucket.clear();
    }
    for (auto& bucket : itsByTag)
        bucket.clear();
    itsEntryCount = 0;
    itsPrivateBlockGroup = -1;
    itsPrivateCreatorID = RWCString();
}

const MDDEntry* MDataDictionary::FindExact(const MAttributeTag& tag) const {
    const auto& bucket = itsByTag[itsTagHash(tag) % itsByTag.size()];
    for (const MDDEntry* entry : bucket)
        if (entry->GetGroup() == tag.GetGroup() && entry->GetElement() == tag.GetElement())
            return entry;
    return nullptr;
}

const MDDEntry* MDataDictionary::Find(const MAttributeTag& tag) const {
    unsigned short group = tag.GetGroup();
    unsigned short high = group & 0xFF00;
    // Group 0x6012 masked with 0xFF00 gives 0x6000, so (6012,0010) finds the entry stored as
    // (6000,0010). A dictionary has to list these groups under 5000 or 6000 for this lookup to
    // reach them.
    if (high == 0x5000 || high == 0x6000)
        return FindExact(MAttributeTag(high, tag.GetElement()));
    return FindExact(tag);
}

const MDDEntry* MDataDictionary::Find(const RWCString& keyword) const {
    const auto& bucket = itsByName[HashName(keyword) % itsByName.size()];
    for (const auto& pair : bucket)
        if (pair.first.length() == keyword.length() && std::memcmp(pair.first.data(), keyword.data(), keyword.length()) == 0)
            return pair.second;
    return nullptr;
}

// The tag is compared exactly, without folding, so (6000,0010) and (6002,0010) do not count as
// duplicates by tag. A shared keyword still does.
bool MDataDictionary::HasTagOrName(const MDDEntry& entry) const {
    return FindExact(entry) != nullptr || Find(entry.Name()) != nullptr;
}

// Does not look for duplicates: callers run HasTagOrName first. The dictionary owns the entry only
// once this returns; if it throws, the entry is still the caller's.
void MDataDictionary::Insert(MDDEntry* entry) {
    auto& names = itsByName[HashName(entry->Name()) % itsByName.size()];
    names.emplace_back(entry->Name(), entry);
    try {
        itsByTag[itsTagHash(*entry) % itsByTag.size()].push_back(entry);
    } catch (...) {
        // Takes back the keyword record, so that no table keeps a pointer to an entry the caller
        // will free.
        names.pop_back();
        throw;
    }
    ++itsEntryCount;
}

// The entry must come from new, since Unload deletes it. A null or duplicate entry is ignored with
// no sign to the caller.
void MDataDictionary::Add(MDDEntry* entry) {
    if (!entry || HasTagOrName(*entry))
        return;
    Insert(entry);
}

void MDataDictionary::Add(const MDDEntry& entry) {
    if (HasTagOrName(entry))
        return;
    MDDEntry* copy = new MDDEntry(entry);
    try {
        Insert(copy);
    } catch (...) {
        delete copy;
        throw;
    }
}

boolean_t MDataDictionary::Load(std::istream& in) { return LoadLines(in, false); }

boolean_t MDataDictionary::Load(const RWCString& fileName) {
    // Both early returns come before LoadLines, so a file that cannot be opened leaves the present
    // entries in place.
    if (fileName.isNull())
        return BOOLEAN_FALSE;
    std::ifstream in(fileName.data(), std::ios::in | std::ios::binary);
    if (!in.is_open())
        return BOOLEAN_FALSE;
    return LoadLines(in, true);
}

boolean_t MDataDictionary::LoadLines(std::istream& in, bool textMode) {
    Unload();
    std::string line;
    unsigned long lineNumber = 0;
    // After a final line end one more read gives an empty line and sets the end and fail states.
    // The blank-line test skips that line, and the result at the end therefore depends on bad()
    // alone.
    while (in.good()) {
        ++lineNumber;
        std::getline(in, line);
        // A file read by name is a text file: the carriage return of a CR LF line end goes.
        if (textMode && !in.eof() && !line.empty() && line.back() == '\r')
            line.pop_back();

        size_t start = 0;
        while (start < line.size() && IsBlankOrTab(line[start]))
            ++start;
        if (start == line.size())
            continue;
        const char* text = line.data() + start;
        size_t textLength = line.size() - start;

        static const char kHeader[] = "PrivateCreator";
        const size_t headerLength = sizeof kHeader - 1;
        if (textLength >= headerLength && std::memcmp(text, kHeader, headerLength) == 0) {
            size_t p = headerLength;
            while (p < textLength && IsBlankOrTab(text[p]))
                ++p;
            // PrivateCreator = TEST 01 sets the creator text to TEST 01, with trailing spaces cut.
            // Without the equals sign the line is handled like any other and parsed as an entry.
            if (p < textLength && text[p] == '=') {
                ++p;
                while (p < textLength && IsBlankOrTab(text[p]))
                    ++p;
                size_t end = textLength;
                while (end > p && text[end - 1] == ' ')
                    --end;
                itsPrivateCreatorID = RWCString(text + p, end - p);
                continue;
            }
        }
        if (textLength >= 2 && text[0] == '/' && text[1] == '/')
            continue;

        MDDEntry* entry;
        try {
            // The parser's own exception carries only the line, so it is replaced by one that also
            // gives the line number.
            entry = new MDDEntry(RWCString(line));
        } catch (const InvalidEntryDescriptionException&) {
            ThrowAtLine("Invalid data dictionary entry description at line ", lineNumber, line);
        }
        if (HasTagOrName(*entry)) {
            delete entry;
            ThrowAtLine("Duplicate data dictionary entry description at line ", lineNumber, line);
        }
        // The first entry after a creator header fixes the group, and entries from then on must
        // share it. A later header changes the creator text but not the group, which only Unload
        // resets.
        if (!itsPrivateCreatorID.isNull() && itsPrivateBlockGroup == -1)
            itsPrivateBlockGroup = entry->GetGroup();
        if (itsPrivateBlockGroup != -1) {
            if (entry->GetGroup() != itsPrivateBlockGroup) {
                delete entry;
                ThrowAtLine("Attempt to change private block group code at line ", lineNumber, line);
            }
            // Private entries are held with element numbers 00 to FF: 0x00FF is accepted, 0x0100
            // is not.
            if (entry->GetElement() > 0xFF) {
                delete entry;
                ThrowAtLine("Invalid private element code (> 255) at line ", lineNumber, line);
            }
        }
        try {
            Insert(entry);
        } catch (...) {
            delete entry;
            throw;
        }
    }
    return in.bad() ? BOOLEAN_FALSE : BOOLEAN_TRUE;
}

int MDataDictionary::IsUsablePrivateCreatorElement(const VR& element) {
    unsigned short group = element.GetGroup();
    unsigned short number = element.GetElement();
    // The smallest group that passes is 9, as the odd groups below it are ruled out.
    if ((group & 1) == 0 || group <= 8 || group == 0xFFFF || group == 0x1021 || group == 0x0123)
        return 0;
    if (number < 0x0010 || number > 0x00FF)
        return 0;
    const unsigned char* data = element.GetData();
    unsigned int length = element.GetLength();
    // The limit applies before blanks are removed: 60 characters followed by 10 blanks make 70
    // bytes and are refused.
    if (!data || length == 0 || length > 64)
        return 0;
    unsigned int begin = 0, end = length;
    while (begin < end && data[begin] == ' ')
        ++begin;
    while (end > begin && data[end - 1] == ' ')
        --end;
    // A value of blanks alone names no creator.
    if (begin == end)
        return 0;
    // Only spaces were stripped above, so a null byte used as padding fails here.
    for (unsigned int i = begin; i < end; ++i)
        if (data[i] < 0x20 || data[i] > 0x7E)
            return 0;
    return 1;
}

boolean_t MDataDictionary::TypeVR(VR& element) const {
    // Tested before the lookup, so a usable creator element is LO whatever the dictionary holds
    // for its tag. One with an unusable value falls through and is typed by its tag.
    if (IsUsablePrivateCreatorElement(element)) {
        element.SetTypeCode(kCodeLO);
        return BOOLEAN_TRUE;
    }
    const MDDEntry* entry = Find(MAttributeTag(element.GetGroup(), element.GetElement()));
    if (!entry) {
        element.SetTypeCode(kCodeUN);
        return BOOLEAN_FALSE;
    }
    entry->SetVRType(element);
    return BOOLEAN_TRUE;
}

int MDataDictionary::RunTimeClass(VR& element) const { return TypeVR(element); }

// Unlike TypeVR, this has no element value to examine, so a private creator tag gets LO only if
// the dictionary has such an entry.
unsigned short MDataDictionary::RunTimeClass(unsigned short group, unsigned short element, char* buffer,
                                             int size) const {
    const MDDEntry* entry = Find(MAttributeTag(group, element));
    if (buffer && size > 0) {
        const char* text = entry ? entry->Description().data() : "Unknown";
        size_t length = entry ? entry->Description().length() : std::strlen(text);
        // One byte is kept for the terminating null: with size 4, Unknown is cut to Unk.
        if (length > static_cast<size_t>(size - 1))
            length = static_cast<size_t>(size - 1);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return entry ? entry->GetTypeAsUshort() : kCodeUN;
}

std::vector<const MDDEntry*> MDataDictionary::GetEntries() const {
    std::vector<const MDDEntry*> all;
    all.reserve(itsEntryCount);
    for (const auto& bucket : itsByTag)
        all.insert(all.end(), bucket.begin(), bucket.end());
    // No two entries share a tag, so the order is fully determined even though the sort is not
    // stable.
    std::sort(all.begin(), all.end(), [](const MDDEntry* a, const MDDEntry* b) { return a->GetTag() < b->GetTag(); });
    return all;
}

// Reloads the shared object in place: references to the default dictionary stay valid, but entry
// pointers taken from it do not survive the reload.
boolean_t MDataDictionary::SetDefaultDataDictionary(const RWCString& fileName) {
    return itsDefaultDataDictionary.Load(fileName);
}

boolean_t MDataDictionary::SetDefaultDataDictionary(std::istream& in) { return itsDefaultDataDictionary.Load(in); }

MDataDictionary& MDataDictionary::GetDefaultDataDictionary() { return itsDefaultDataDictionary; }
