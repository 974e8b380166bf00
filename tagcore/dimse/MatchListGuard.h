#pragma once

#include <cstddef>

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/TagcoreApi.h"

// The list of matches a query or retrieve provider hands to its application hook: the data sets still
// in it are deleted when the guard goes, also when the hook throws. Internal to the library.
class TAGCORE_LOCAL MatchListGuard {
public:
    explicit MatchListGuard(size_t capacity) : itsList(capacity) {}
    ~MatchListGuard() { DeleteAll(); }
    MatchListGuard(const MatchListGuard&) = delete;
    MatchListGuard& operator=(const MatchListGuard&) = delete;

    RWTPtrOrderedVector<DICOMDataObject>& List() { return itsList; }
    void DeleteAll() {
        for (size_t i = 0; i < itsList.entries(); ++i) {
            delete itsList(i);
            itsList(i) = nullptr;
        }
        itsList.clear();
    }

private:
    RWTPtrOrderedVector<DICOMDataObject> itsList;
};
