/*
 * Remembers per thread why a connection attempt failed, so that code handed only a null stream can
 * still learn the cause. A record lasts until it is taken, cleared or replaced by a newer one.
 */
#include "tagcore/network/DULStreamFactory.h"

namespace {

struct ConnectFailure {
    bool recorded = false;
    TCResultCode result = TCNoError;
    int systemError = 0;
};

thread_local ConnectFailure tLastConnectFailure;

} // namespace

DULStreamFactory::~DULStreamFactory() = default;

DULStream* DULStreamFactory::GetConnectedDULStream(const RWCString&, const RWCString&) { return nullptr; }

void DULStreamFactory::RecordConnectFailure(TCResultCode result, int systemError) {
    tLastConnectFailure = ConnectFailure{true, result, systemError};
}

void DULStreamFactory::ClearConnectFailure() { tLastConnectFailure = ConnectFailure{}; }

bool DULStreamFactory::TakeConnectFailure(TCResultCode& result, int& systemError) {
    // With nothing recorded, both output arguments keep their values.
    if (!tLastConnectFailure.recorded)
        return false;
    result = tLastConnectFailure.result;
    systemError = tLastConnectFailure.systemError;
    // Forgotten once taken, so that an old cause is not reported for a later failure.
    tLastConnectFailure = ConnectFailure{};
    return true;
}
