/*
 * Loads UID entries from text, one a line, and indexes each by UID and by mnemonic. Both loaders
 * meet in LoadLines, which empties the dictionary, parses each line into an entry and passes it to
 * Add. The two maps share the same entry pointers, so Add and Unload must keep them in step.
 */
#include "tagcore/dictionary/MUIDDictionary.h"

#include <sys/stat.h>

#include <fstream>
#include <istream>
#include <string>

#include "tagcore/foundation/InvalidEntryDescriptionException.h"


MUIDDictionary::MUIDDictionary() {
    itsByMnemonic.reserve(128);
    itsByUID.reserve(128);
}

// The delegated constructor has finished by the time Load runs, so if Load throws, the destructor
// still runs and frees the entries read so far.
MUIDDictionary::MUIDDictionary(std::istream& in) : MUIDDictionary() { Load(in); }

MUIDDictionary::~MUIDDictionary() { Unload(); }

void MUIDDictionary::Unload() {
    // Entries are deleted through one map only; the other holds the same pointers and would free
    // them twice.
    for (auto& pair : itsByUID)
        delete pair.second;
    itsByUID.clear();
    itsByMnemonic.clear();
}

void MUIDDictionary::Add(MUIDDictionaryEntry* entry) {
    if (!entry)
        return;
    // Both keys are checked before either map changes, so a refused duplicate leaves the
    // dictionary as it was.
    if (itsByMnemonic.count(entry->GetMnemonic())) {
        delete entry;
        throw InvalidEntryDescriptionException("Invalid UID dictionary entry (duplicate Mnemonic)", RWCString(), 0);
    }
    if (itsByUID.count(entry->GetUID())) {
        delete entry;
        throw InvalidEntryDescriptionException("Invalid UID dictionary entry (duplicate UID)", RWCString(), 0);
    }
    try {
        itsByUID.emplace(entry->GetUID(), entry);
        try {
            itsByMnemonic.emplace(entry->GetMnemonic(), entry);
        } catch (...) {
            // Undoes the first insertion while the entry is still alive to supply its key;
            // otherwise itsByUID would keep a pointer to the entry deleted below.
            itsByUID.erase(entry->GetUID());
            throw;
        }
    } catch (...) {
        delete entry;
        throw;
    }
}

void MUIDDictionary::Add(const MUIDDictionaryEntry& entry) { Add(new MUIDDictionaryEntry(entry)); }

const MUIDDictionaryEntry* MUIDDictionary::FindMnemonic(const RWCString& mnemonic) const {
    auto it = itsByMnemonic.find(mnemonic);
    return it == itsByMnemonic.end() ? nullptr : it->second;
}

const MUIDDictionaryEntry* MUIDDictionary::FindUID(const RWCString& uid) const {
    auto it = itsByUID.find(uid);
    return it == itsByUID.end() ? nullptr : it->second;
}

boolean_t MUIDDictionary::Load(std::istream& in) { return LoadLines(in, false); }

boolean_t MUIDDictionary::Load(const RWCString& fileName) {
    if (fileName.isNull())
        return boolean_t(0);
    struct stat info;
    // A directory is refused here because opening one for reading can succeed. Up to this point
    // the old entries are untouched: a missing file does not empty the dictionary.
    if (::stat(fileName.data(), &info) != 0 || S_ISDIR(info.st_mode))
        return boolean_t(0);
    std::ifstream in(fileName.data(), std::ios::in);
    if (!in.is_open())
        return boolean_t(0);
    // Read as a text file: a carriage return before the line feed is not part of the line.
    return LoadLines(in, true);
}

boolean_t MUIDDictionary::LoadLines(std::istream& in, bool dropCarriageReturn) {
    Unload();
    unsigned lineNumber = 0;
    std::string text;
    // A last line without a line feed is still handled, since the state is tested before the read.
    // A file ending in a line feed gives one more, empty line, which is skipped as blank.
    while (in.good()) {
        // Blank and comment lines count too, so the number in an error message matches the file.
        ++lineNumber;
        std::getline(in, text);
        if (dropCarriageReturn && !text.empty() && text.back() == '\r')
            text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        if (text.compare(start, 2, "//") == 0)
            continue;
        RWCString line(text);
        MUIDDictionaryEntry* entry = nullptr;
        try {
            entry = new MUIDDictionaryEntry(line);
        } catch (const InvalidEntryDescriptionException&) {
            RWCString message = RWCString("Invalid UID dictionary entry description at line ") +
                                RWCString(std::to_string(lineNumber)) + ": " + line;
            throw InvalidEntryDescriptionException(message.data(), RWCString(), 0);
        }
        try {
            // No delete is needed on failure, because Add has already freed the entry.
            Add(entry);
        } catch (const InvalidEntryDescriptionException& e) {
            RWCString message =
                RWCString(e.why()) + " at line " + RWCString(std::to_string(lineNumber)) + ": " + line;
            throw InvalidEntryDescriptionException(message.data(), RWCString(), 0);
        }
    }
    // Reaching the end sets the eof and fail bits, so only the bad bit means a read error.
    return boolean_t(in.bad() ? 0 : 1);
}

boolean_t MUIDDictionary::SetDefaultUIDDictionary(const RWCString& fileName) {
    return itsDefaultUIDDictionary.Load(fileName);
}

boolean_t MUIDDictionary::SetDefaultUIDDictionary(std::istream& in) { return itsDefaultUIDDictionary.Load(in); }

MUIDDictionary& MUIDDictionary::GetDefaultUIDDictionary() { return itsDefaultUIDDictionary; }
