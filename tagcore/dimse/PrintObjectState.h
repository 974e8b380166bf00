#pragma once

#include <atomic>

#include "tagcore/dictionary/UID.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// What every print object carries beside its attributes: the in-use counter, its SOP instance and SOP class
// UIDs and the meta object it belongs to (not owned; none for the film session). The toolkit only reads the
// counter: an application raises it while another thread works on the object, and whatever deletes or
// regenerates the object's content waits, in one-second steps, until it is 0 again.
class TAGCORE_API PrintObjectState {
public:
    explicit PrintObjectState(AbstractPrintManagementMeta* meta = nullptr) : itsMeta(meta) {}
    // Copies the counter, both UIDs and the meta pointer.
    PrintObjectState(const PrintObjectState& other);
    PrintObjectState& operator=(const PrintObjectState& other);

    std::atomic<int>& InUse() { return itsInUse; }
    int GetInUse() const { return itsInUse.load(); }
    // Returns once the counter is 0, checking it once a second.
    void WaitWhileInUse() const;

    UID& InstanceUID() { return itsInstanceUID; }
    const UID& InstanceUID() const { return itsInstanceUID; }
    UID& ClassUID() { return itsClassUID; }
    const UID& ClassUID() const { return itsClassUID; }
    AbstractPrintManagementMeta* Meta() const { return itsMeta; }

private:
    std::atomic<int> itsInUse{0};
    UID itsInstanceUID;
    UID itsClassUID;
    AbstractPrintManagementMeta* itsMeta;
};
