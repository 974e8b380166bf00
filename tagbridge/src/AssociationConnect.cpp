#include "tagbridge/src/AssociationConnect.h"

#include <chrono>
#include <thread>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/DULStreamFactory.h"
#include "tagcore/network/PDU_Service.h"

namespace tagbridge {

bool ConnectOnce(PDU_Service& association, const RWCString& host, const RWCString& port) {
    try {
        DULStream* stream = association.GetDULStreamFactory().GetConnectedDULStream(host, port);
        if (!stream) {
            // No transport: the codes of an earlier attempt must not speak for this one. The factory
            // recorded why (a refused connection with its system error, a host not found).
            TCResultCode cause = TCConnectionRefused;
            int systemError = 0;
            DULStreamFactory::TakeConnectFailure(cause, systemError);
            association.SetResultCode(cause);
            association.SetSystemErrorCode(systemError);
            return false;
        }
        // The association takes the stream, also when the request fails.
        return association.RequestAssociation(stream) != 0;
    } catch (const StreamIOException& e) {
        // Writing the request failed: the peer went away while we spoke.
        association.SetResultCode(e.GetResultCode());
        association.SetSystemErrorCode(e.GetSystemErrorCode());
    } catch (...) {
        association.SetResultCode(TCInternalError);
        association.SetSystemErrorCode(0);
    }
    return false;
}

bool RejectedPermanently(PDU_Service& association) {
    return association.GetResultCode() == TCAssociationRejected &&
           association.GetAAssociateRJPDU().GetResult() == 1;
}

bool ConnectWithRetries(PDU_Service& association, const RWCString& host, const RWCString& port, int retryCount,
                        int pauseSeconds) {
    const int attempts = (retryCount < 0 ? 0 : retryCount) + 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (ConnectOnce(association, host, port))
            return true;
        // The peer said that asking again is no use.
        if (RejectedPermanently(association))
            return false;
        if (attempt < attempts && pauseSeconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(pauseSeconds) * 1000));
    }
    return false;
}

} // namespace tagbridge
