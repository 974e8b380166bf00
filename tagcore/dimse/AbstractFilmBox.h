#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractAnnotationBox;
class AbstractImageBox;
class AbstractPrintManagementMeta;

// A film box of a film session: its attributes (display format, film size ... and, once the printer has
// created it, the references to its image and annotation boxes) and the image and annotation boxes it owns.
class TAGCORE_API AbstractFilmBox : public DICOMDataObject {
public:
    explicit AbstractFilmBox(AbstractPrintManagementMeta& meta);
    // Waits while in use, then deletes the children.
    ~AbstractFilmBox() override;
    AbstractFilmBox(const AbstractFilmBox&) = delete;
    AbstractFilmBox& operator=(const AbstractFilmBox&) = delete;

    // Append a child; the box takes it.
    void Add(AbstractImageBox* box);
    void Add(AbstractAnnotationBox* box);
    RWTPtrOrderedVector<AbstractImageBox>& GetImageBoxes() { return itsImageBoxes; }
    RWTPtrOrderedVector<AbstractAnnotationBox>& GetAnnotationBoxes() { return itsAnnotationBoxes; }

    // Whether the printer has created the box (set by the requester side).
    void SetCreated(int created) { itsCreated = created; }
    int IsCreated() const { return itsCreated; }

    // Waits while in use, then deletes every child; 1.
    int DeleteAll();
    // Deletes the children, takes the class of the meta's film box message and a new instance from
    // GetNewSOPInstanceUID; 1.
    int ProtoGen();
    // Rebuild (2010,0510) from the image boxes and (2010,0520) from the annotation boxes; 0 without it.
    int ResyncAbstractImageBoxs();
    int ResyncAbstractAnnotationBoxs();
    // The image boxes take their UIDs from the printer's (2010,0510), item by item; an image box with
    // presentation LUT or print overlay boxes also gets a (2050,0500) or (2020,0130) item naming the first.
    // 1 without image boxes or with an empty sequence; 0 without the sequence.
    int SetImageBoxInstanceUIDS();
    // The annotation boxes likewise from (2010,0520).
    int SetAnnotationBoxInstanceUIDS();

    PrintObjectState& State() { return itsState; }
    const PrintObjectState& State() const { return itsState; }

private:
    RWTPtrOrderedVector<AbstractImageBox> itsImageBoxes;
    RWTPtrOrderedVector<AbstractAnnotationBox> itsAnnotationBoxes;
    PrintObjectState itsState;
    int itsCreated = 0;
};
