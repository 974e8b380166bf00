// The SOP class UIDs of the print management message classes.

#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/BasicAnnotationBox.h"
#include "tagcore/dimse/BasicColorImageBox.h"
#include "tagcore/dimse/BasicFilmBox.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicGrayscaleImageBox.h"
#include "tagcore/dimse/BasicPrintJob.h"
#include "tagcore/dimse/BasicPrinter.h"
#include "tagcore/dimse/ImageOverlayBox.h"
#include "tagcore/dimse/PresentationLUTBox.h"
#include "tagcore/dimse/PrintOverlayBox.h"
#include "tagcore/dimse/ReferencedImageBox.h"
#include "tagcore/dimse/VOILUTBox.h"

// Ties each print management message class to its DICOM SOP class by answering uGetUID with a
// fixed UID. The send and receive code lives in the base classes; their GetUID forwards to
// uGetUID, so the string set here is the one a box or film puts into play for both the requester
// and the provider role. No object state is read, and the answer is 1 in each case.
int BasicFilmSession::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.1", -1);
    return 1;
}

int BasicFilmBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.2", -1);
    return 1;
}

int BasicGrayscaleImageBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.4", -1);
    return 1;
}

// This UID is the grayscale one, 1.2.840.10008.5.1.1.4, plus a further component, as is the next
// one; UIDs must therefore be compared whole, not by prefix.
int BasicColorImageBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.4.1", -1);
    return 1;
}

int ReferencedImageBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.4.2", -1);
    return 1;
}

int BasicAnnotationBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.15", -1);
    return 1;
}

int BasicPrintJob::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.14", -1);
    return 1;
}

int BasicPrinter::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.16", -1);
    return 1;
}

int VOILUTBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.22", -1);
    return 1;
}

int PresentationLUTBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.23", -1);
    return 1;
}

int ImageOverlayBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.24", -1);
    return 1;
}

int PrintOverlayBox::uGetUID(UID& uid) const {
    uid.Set("1.2.840.10008.5.1.1.24.1", -1);
    return 1;
}
