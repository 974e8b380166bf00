#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class DULStream;

// Makes transport streams connected to a peer.
class TAGCORE_API DULStreamFactory {
public:
    DULStreamFactory() = default;
    virtual ~DULStreamFactory();
    // A stream connected to host and port that the caller owns, or null.
    virtual DULStream* GetConnectedDULStream(const RWCString& host, const RWCString& port);
};
