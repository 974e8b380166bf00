#pragma once

#include <unordered_map>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/TagcoreApi.h"

class MPrivateDataDictionary;

// The private dictionaries by private creator identifier. Owns them. Filled at set-up and only read
// afterwards; not locked.
class TAGCORE_API PrivateDataDictionaryCatalog {
public:
    PrivateDataDictionaryCatalog();
    ~PrivateDataDictionaryCatalog();
    PrivateDataDictionaryCatalog(const PrivateDataDictionaryCatalog&) = delete;
    PrivateDataDictionaryCatalog& operator=(const PrivateDataDictionaryCatalog&) = delete;

    // Takes the dictionary. 0 (and the dictionary deleted) when its creator is empty or already in
    // the catalog; otherwise 1.
    int Add(MPrivateDataDictionary* dictionary);
    int Contains(const RWCString& creator) const;
    MPrivateDataDictionary* Find(const RWCString& creator) const;
    // Takes the dictionary out and hands it to the caller; null when absent.
    MPrivateDataDictionary* Remove(const RWCString& creator);
    void RemoveAndDestroy(const RWCString& creator);
    unsigned Entries() const { return static_cast<unsigned>(itsDictionaries.size()); }

    static PrivateDataDictionaryCatalog& GetDefaultPrivateDataDictionaryCatalog();
    static int AddToDefaultCatalog(MPrivateDataDictionary* dictionary);
    // Loads the file and adds it; a file that cannot be read or holds a bad line throws.
    static int AddToDefaultCatalog(const RWCString& fileName);
    // Loads and adds each file in order; 0 at the first dictionary the catalog refuses (the later
    // files are not loaded, the earlier ones stay). A load failure is rethrown naming the file.
    static int AddToDefaultCatalog(const RWTValOrderedVector<RWCString>& fileNames);

    static unsigned HashCreatorKey(const RWCString& creator) { return creator.hash(); }

    static PrivateDataDictionaryCatalog itsDefaultPrivateDataDictionaryCatalog;

private:
    struct Hash {
        size_t operator()(const RWCString& s) const { return s.hash(); }
    };
    std::unordered_map<RWCString, MPrivateDataDictionary*, Hash> itsDictionaries;
};
