/*
 * Keeps private dictionaries in a map keyed by their creator and deletes those it still holds when
 * destroyed. Ownership passes in through Add, whatever its result, and out through Remove. The
 * static AddToDefaultCatalog overloads load files and feed the one shared catalog through that
 * same Add.
 */
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"

#include "tagcore/dictionary/MPrivateDataDictionary.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"


PrivateDataDictionaryCatalog::PrivateDataDictionaryCatalog() { itsDictionaries.reserve(64); }

PrivateDataDictionaryCatalog::~PrivateDataDictionaryCatalog() {
    for (auto& pair : itsDictionaries)
        delete pair.second;
    itsDictionaries.clear();
}

int PrivateDataDictionaryCatalog::Add(MPrivateDataDictionary* dictionary) {
    if (!dictionary)
        return 0;
    // This refers to a string inside the dictionary, so it must not be used once the dictionary is
    // deleted.
    const RWCString& creator = dictionary->GetPrivateCreatorID();
    if (creator.isNull() || itsDictionaries.count(creator)) {
        delete dictionary;
        return 0;
    }
    try {
        itsDictionaries.emplace(creator, dictionary);
    } catch (...) {
        delete dictionary;
        throw;
    }
    return 1;
}

int PrivateDataDictionaryCatalog::Contains(const RWCString& creator) const {
    return itsDictionaries.count(creator) ? 1 : 0;
}

MPrivateDataDictionary* PrivateDataDictionaryCatalog::Find(const RWCString& creator) const {
    auto it = itsDictionaries.find(creator);
    return it == itsDictionaries.end() ? nullptr : it->second;
}

MPrivateDataDictionary* PrivateDataDictionaryCatalog::Remove(const RWCString& creator) {
    auto it = itsDictionaries.find(creator);
    if (it == itsDictionaries.end())
        return nullptr;
    // The pointer is read first because erasing invalidates the iterator.
    MPrivateDataDictionary* dictionary = it->second;
    itsDictionaries.erase(it);
    return dictionary;
}

// An unknown creator gives null, and deleting null does nothing.
void PrivateDataDictionaryCatalog::RemoveAndDestroy(const RWCString& creator) { delete Remove(creator); }

PrivateDataDictionaryCatalog& PrivateDataDictionaryCatalog::GetDefaultPrivateDataDictionaryCatalog() {
    return itsDefaultPrivateDataDictionaryCatalog;
}

int PrivateDataDictionaryCatalog::AddToDefaultCatalog(MPrivateDataDictionary* dictionary) {
    return itsDefaultPrivateDataDictionaryCatalog.Add(dictionary);
}

int PrivateDataDictionaryCatalog::AddToDefaultCatalog(const RWCString& fileName) {
    // If loading throws, the catalog has not been touched and new releases the memory itself.
    return AddToDefaultCatalog(new MPrivateDataDictionary(fileName.data()));
}

int PrivateDataDictionaryCatalog::AddToDefaultCatalog(const RWTValOrderedVector<RWCString>& fileNames) {
    for (size_t i = 0; i < fileNames.entries(); ++i) {
        const RWCString& fileName = fileNames[i];
        MPrivateDataDictionary* dictionary = nullptr;
        // Only this exception type is rewrapped with the file name; others, such as a failed
        // allocation, pass through unchanged.
        try {
            dictionary = new MPrivateDataDictionary(fileName.data());
        } catch (const InvalidEntryDescriptionException& e) {
            RWCString message = RWCString("PrivateDataDictionaryCatalog::AddToDefaultCatalog(FileList): Error:") + e.why();
            throw InvalidEntryDescriptionException(message.data(), fileName, 0);
        }
        // Nothing to free on refusal, as Add has already deleted the dictionary.
        if (!itsDefaultPrivateDataDictionaryCatalog.Add(dictionary))
            return 0;
    }
    return 1;
}
