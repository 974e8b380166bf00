#pragma once

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// What the print objects without children share: their attributes, their state (in-use counter, SOP
// instance and class UIDs, meta object) and the copy of both. Destroying one waits while it is in use.
class TAGCORE_API AbstractPrintLeaf : public DICOMDataObject {
public:
    explicit AbstractPrintLeaf(AbstractPrintManagementMeta& meta);
    // Copies the data set, the counter, both UIDs and the meta pointer.
    AbstractPrintLeaf(const AbstractPrintLeaf& other);
    AbstractPrintLeaf& operator=(const AbstractPrintLeaf& other);
    ~AbstractPrintLeaf() override;

    // Waits while the object is in use; 1 (it has no children).
    int DeleteAll();

    PrintObjectState& State() { return itsState; }
    const PrintObjectState& State() const { return itsState; }
    AbstractPrintManagementMeta& Meta() const { return *itsState.Meta(); }

protected:
    // Waits while in use; then, when known, the class becomes sopClass and the instance comes from the meta's
    // GetNewSOPInstanceUID (its result ignored), 1; otherwise both UIDs are emptied, 0.
    int ProtoGenFrom(int known, const UID& sopClass);

private:
    PrintObjectState itsState;
};
