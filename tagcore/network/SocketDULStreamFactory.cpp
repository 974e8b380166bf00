/*
 * Creates a socket stream, connects it and hands it to the caller, turning each exception on the
 * way into a log entry and a null result. A stream failure also leaves its codes behind for
 * whoever receives the null.
 */
#include "tagcore/network/SocketDULStreamFactory.h"

#include <memory>

#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/SocketDULStream.h"


SocketDULStreamFactory::~SocketDULStreamFactory() = default;

DULStream* SocketDULStreamFactory::GetConnectedDULStream(const RWCString& host, const RWCString& port) {
    // Cleared first, so that a failure recorded by an earlier attempt is not taken for this one's.
    ClearConnectFailure();
    try {
        auto stream = std::make_unique<SocketDULStream>(32768, 32768);
        stream->Open(host, port);
        // Until this release the unique_ptr deletes the stream if Open throws; afterwards the
        // caller owns it.
        return stream.release();
    } catch (const StreamIOException& e) {
        // The cause stays with the thread for the association that is handed the null stream.
        RecordConnectFailure(e.GetResultCode(), e.GetSystemErrorCode());
        startentry(gTCErrorLog);
        gTCErrorLog << "SocketDULStreamFactory::GetConnectedDULStream(" << host.data() << ", " << port.data()
                    << "): caught exception: " << e.ToString().data();
        endentry(gTCErrorLog);
    } catch (const ExceptionBase& e) {
        // No codes are recorded on this path, so the connect failure stays cleared.
        startentry(gTCErrorLog);
        gTCErrorLog << "SocketDULStreamFactory::GetConnectedDULStream(" << host.data() << ", " << port.data()
                    << "): caught exception: " << e.ToString().data();
        endentry(gTCErrorLog);
    } catch (...) {
        startentry(gTCErrorLog);
        gTCErrorLog << "SocketDULStreamFactory::GetConnectedDULStream(" << host.data() << ", " << port.data()
                    << "): caught unknown exception";
        endentry(gTCErrorLog);
    }
    return nullptr;
}
