// The new UIDs of the print objects without children.

#include "tagcore/dimse/AbstractAnnotationBox.h"
#include "tagcore/dimse/AbstractLUTBox.h"
#include "tagcore/dimse/AbstractOverlayBox.h"
#include "tagcore/dimse/AbstractPresentationLUTBox.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/AbstractPrintOverlayBox.h"
#include "tagcore/dimse/StandardAdvancedBox.h"

// The result of GetUID travels with the UID, so ProtoGenFrom can tell a known SOP class from one
// that was not supplied.
int AbstractAnnotationBox::ProtoGen() {
    UID sopClass;
    const int known = Meta().GetAnnotationBoxMessage().GetUID(sopClass);
    return ProtoGenFrom(known, sopClass);
}

int AbstractOverlayBox::ProtoGen() {
    UID sopClass;
    const int known = Meta().GetImageOverlayBoxMessage().GetUID(sopClass);
    return ProtoGenFrom(known, sopClass);
}

int AbstractPrintOverlayBox::ProtoGen() {
    UID sopClass;
    const int known = Meta().GetPrintOverlayBoxMessage().GetUID(sopClass);
    return ProtoGenFrom(known, sopClass);
}

int AbstractLUTBox::ProtoGen() {
    UID sopClass;
    // A meta without VOI LUT boxes returns null here, as the basic ones do. known is then 0 and
    // sopClass stays as constructed, and ProtoGenFrom is still called.
    const StandardAdvancedBox* message = Meta().GetLUTBox();
    const int known = message ? message->GetUID(sopClass) : 0;
    return ProtoGenFrom(known, sopClass);
}

int AbstractPresentationLUTBox::ProtoGen() {
    UID sopClass;
    // The pointer is tested as in AbstractLUTBox::ProtoGen, so a meta without this message also
    // ends in ProtoGenFrom with known at 0.
    const StandardAdvancedBox* message = Meta().GetPresentationLUTBox();
    const int known = message ? message->GetUID(sopClass) : 0;
    return ProtoGenFrom(known, sopClass);
}
