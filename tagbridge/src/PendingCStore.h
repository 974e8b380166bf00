#pragma once

#include "platform/rw/RWCString.h"

class DICOMObject;
class PDU_Service;

namespace tagbridge {

struct PendingPixelStream;

// A failure of a C-STORE with the text the caller reports.
struct CStoreFailure {
    RWCString text;
};

// Sends the object, whose pixel data and the rest of its file wait in the pending pixel stream, in one C-STORE
// over the association. The context is the best accepted one for the object's SOP class and the file's
// transfer syntax; when there is none, the association is closed and requested again (with retries) with new
// proposals from the process's usage memory. The pixel element is handed to the writer; the stream and the
// reader stay the caller's. Returns when the peer answered success (0x0000); throws CStoreFailure otherwise.
// Pixel data the chosen context cannot carry is refused before the request leaves, and the association serves
// on; a data set that stops half-way aborts the association before its last fragment leaves.
void CStorePendingObject(PDU_Service& association, const RWCString& host, const RWCString& port, int retryCount,
                         int pauseSeconds, DICOMObject& object, PendingPixelStream& pending);

} // namespace tagbridge
