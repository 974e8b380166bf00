#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/DULStreamFactory.h"

// Connects socket transport streams. No exception leaves it: a failure is written to the error log
// and answered with null.
class TAGCORE_API SocketDULStreamFactory : public DULStreamFactory {
public:
    SocketDULStreamFactory() = default;
    ~SocketDULStreamFactory() override;
    DULStream* GetConnectedDULStream(const RWCString& host, const RWCString& port) override;

    static SocketDULStreamFactory& GetInstance() { return itsInstance; }
    static SocketDULStreamFactory itsInstance;
};
