#pragma once

#include "platform/rw/RWCString.h"

class PDU_Service;

namespace tagbridge {

// Connects the association's transport to host and port and requests the association over it: true when
// it is established. No exception leaves it; a failed request leaves its codes on the association.
bool ConnectOnce(PDU_Service& association, const RWCString& host, const RWCString& port);

// Whether the last request was answered with a permanent rejection (A-ASSOCIATE-RJ result 1).
bool RejectedPermanently(PDU_Service& association);

// Up to retryCount + 1 attempts of ConnectOnce (a negative count counts as 0), with a pause of
// pauseSeconds between failed ones; true at the first established association. A permanent rejection
// ends the attempts at once.
bool ConnectWithRetries(PDU_Service& association, const RWCString& host, const RWCString& port, int retryCount,
                        int pauseSeconds);

} // namespace tagbridge
