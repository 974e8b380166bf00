#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractLUTBox;
class AbstractOverlayBox;
class AbstractPresentationLUTBox;
class AbstractPrintManagementMeta;
class AbstractPrintOverlayBox;

// An image box of a film box: its attributes (position, image sequence ...) and the overlay, LUT, print
// overlay and presentation LUT boxes it owns.
class TAGCORE_API AbstractImageBox : public DICOMDataObject {
public:
    explicit AbstractImageBox(AbstractPrintManagementMeta& meta);
    // Waits while in use, then deletes the children.
    ~AbstractImageBox() override;
    AbstractImageBox(const AbstractImageBox&) = delete;
    AbstractImageBox& operator=(const AbstractImageBox&) = delete;

    // Append a child; the box takes it.
    void Add(AbstractOverlayBox* box);
    void Add(AbstractLUTBox* box);
    void Add(AbstractPrintOverlayBox* box);
    void Add(AbstractPresentationLUTBox* box);
    RWTPtrOrderedVector<AbstractOverlayBox>& GetOverlayBoxes() { return itsOverlayBoxes; }
    RWTPtrOrderedVector<AbstractLUTBox>& GetLUTBoxes() { return itsLUTBoxes; }
    RWTPtrOrderedVector<AbstractPrintOverlayBox>& GetPrintOverlayBoxes() { return itsPrintOverlayBoxes; }
    RWTPtrOrderedVector<AbstractPresentationLUTBox>& GetPresentationLUTBoxes() {
        return itsPresentationLUTBoxes;
    }

    // Waits while in use, then deletes every child; 1.
    int DeleteAll();
    // Deletes the children, takes the class of the meta's image box message and a new instance from
    // GetNewSOPInstanceUID: 1; 0 with both UIDs empty when the meta has no image box message.
    int ProtoGen();
    // Rebuild (2020,0130) from the overlay boxes or the print overlay boxes (the last call decides),
    // (2020,0140) from the LUT boxes, (2050,0500) from the presentation LUT boxes; 0 without the sequence.
    int ResyncAbstractOverlayBoxs();
    int ResyncAbstractPrintOverlayBoxs();
    int ResyncAbstractLUTBoxs();
    int ResyncAbstractPresentationLUTBoxs();

    PrintObjectState& State() { return itsState; }
    const PrintObjectState& State() const { return itsState; }

private:
    RWTPtrOrderedVector<AbstractOverlayBox> itsOverlayBoxes;
    RWTPtrOrderedVector<AbstractLUTBox> itsLUTBoxes;
    PrintObjectState itsState;
    RWTPtrOrderedVector<AbstractPrintOverlayBox> itsPrintOverlayBoxes;
    RWTPtrOrderedVector<AbstractPresentationLUTBox> itsPresentationLUTBoxes;
};
