#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DULStream;

// Makes transport streams connected to a peer.
class TAGCORE_API DULStreamFactory {
public:
    DULStreamFactory() = default;
    virtual ~DULStreamFactory();
    // A stream connected to host and port that the caller owns, or null.
    virtual DULStream* GetConnectedDULStream(const RWCString& host, const RWCString& port);

    // Why the calling thread's last connection attempt failed, as errno tells a failed call: a factory
    // records the cause (the result code and system error code of the refused connection or the host that
    // was not found) when it answers null and clears it when it connects. PDU_Service::RequestAssociation
    // takes it when it is handed the null stream, so that its result names the cause.
    static void RecordConnectFailure(TCResultCode result, int systemError);
    static void ClearConnectFailure();
    // The recorded cause, which is then forgotten; false when there is none.
    static bool TakeConnectFailure(TCResultCode& result, int& systemError);
};
