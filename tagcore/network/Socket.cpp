/*
 * Wraps one TCP or UDP connection descriptor and one listening descriptor, and puts time limits
 * and cancellation around their use. Opening, accepting, binding or taking over a connection
 * switches it to non-blocking mode. Reads and sends then try the system call first and, when it
 * would block, wait in WaitAgain, which divides the allowed time into slices and looks at the
 * abort flags between them. Outcomes land in itsResultCode and itsSystemErrorCode, which later
 * calls overwrite. Closing resets the result code too, so error paths record their failure after
 * the close.
 */
#include "tagcore/network/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/TCTrace.h"

// The constructor copies the timeout, poll interval and buffer sizes into the new socket, so
// changing these defaults affects sockets built afterwards and not existing ones. The first two
// are in seconds, the sizes in bytes.
int Socket::itsDefaultTimeout = 300;
int Socket::itsDefaultAbortPollInterval = 60;
int Socket::itsDefaultTCPSendBufferSize = 64240;
int Socket::itsDefaultTCPReceiveBufferSize = 64240;
int Socket::itsEnableReverseDNSLookup = 1;
// Cancels waits on any socket in the process whose poll interval is above 0. It is atomic because
// the thread that raises it is normally not the one waiting; relaxed order is enough, as no other
// data is published through it.
std::atomic<int> Socket::itsGlobalAbortRequestedFlag{0};
// In milliseconds, unlike the timeouts above. With five tries there are at most four pauses, so a
// name that stays unresolved adds 12 seconds to the look-ups themselves.
int Socket::itsLookupRetryPause = 3000;

namespace {

// Live sockets, counted under the start-up lock. POSIX sockets need no library start-up or clean-up,
// so the count decides nothing more. The lock is never destroyed: sockets may outlive static objects.
Mutex& SocketStartupMutex() {
    // Created on first use, so a Socket built during static initialisation in another translation
    // unit already finds the lock.
    static Mutex* mutex = new Mutex;
    return *mutex;
}
unsigned short gLiveSockets = 0;

constexpr int kLookupTries = 5;

template <class... T> RWCString Cat(const T&... parts) {
    std::ostringstream s;
    (s << ... << parts);
    return RWCString(s.str());
}

bool Tracing(TCTrace::TCTraceFlag flag) { return gTCTracer.Trace(flag) != 0; }
bool TracingEither(TCTrace::TCTraceFlag a, TCTrace::TCTraceFlag b) { return Tracing(a) || Tracing(b); }

void WriteTrace(const RWCString& text) {
    startentry(gTCTracer);
    gTCTracer << text.data();
    endentry(gTCTracer);
}

void WriteErrorLog(const RWCString& text, bool warning) {
    if (warning)
        startwarningentry(gTCErrorLog);
    else
        startentry(gTCErrorLog);
    gTCErrorLog << text.data();
    endentry(gTCErrorLog);
}

// The caller has built the text before the flags are tested, and writing a trace may change errno.
// Code that still needs errno therefore copies it before calling here.
void TraceError(const RWCString& text) {
    if (TracingEither(TCTrace::TCTraceSocket, TCTrace::TCTraceSocketErrors))
        WriteTrace(text);
}

void TraceOpenClose(const RWCString& text) {
    if (TracingEither(TCTrace::TCTraceSocket, TCTrace::TCTraceSocketOpenClose))
        WriteTrace(text);
}

RWCString Dotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return RWCString(text);
}

// Waits up to seconds (0: without limit) for the events on one descriptor. Signals do not cut the
// slice short. 1 ready, 0 slice elapsed, -1 failure with errno set.
int PollSlice(int handle, short events, int seconds) {
    // poll() also reports errors and hang-ups that were not asked for, so a ready result means
    // only that the next system call will not block. That call then delivers the real error.
    pollfd entry{handle, events, 0};
    if (seconds <= 0) {
        for (;;) {
            int rc = poll(&entry, 1, -1);
            if (rc > 0)
                return 1;
            if (rc < 0 && errno != EINTR)
                return -1;
        }
    }
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the deadline right when the system time is changed. The time left is
    // recomputed on each turn, so a wait broken by a signal resumes with what remains instead of
    // starting over.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            left = 0;
        // poll() takes an int of milliseconds, so a very long slice is clamped here and completed
        // by further turns of the loop.
        int rc = poll(&entry, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (rc > 0)
            return 1;
        if (rc < 0 && errno != EINTR)
            return -1;
        // The conversion to milliseconds rounds down, so poll() can return slightly before the
        // deadline. The slice counts as elapsed only once the clock agrees.
        if (rc == 0 && Clock::now() >= deadline)
            return 0;
    }
}

// connect() on a blocking socket; an interrupted connect goes on in the background, so wait for it.
int ConnectBlocking(int handle, const sockaddr_in& address) {
    if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    if (errno != EINTR)
        return -1;
    if (PollSlice(handle, POLLOUT, 0) < 0)
        return -1;
    // Writability says that the connect has ended, not that it succeeded. SO_ERROR holds the
    // outcome, and it is copied to errno so that callers read the reason from the same place as
    // after a direct connect() failure.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        return -1;
    errno = error;
    return error == 0 ? 0 : -1;
}

// These three errors become TCConnectionRefused for the caller; any other connect error is
// reported as TCSystemCallFailed. The system error code keeps the exact cause in both cases.
bool IsConnectRefusal(int error) { return error == ENETUNREACH || error == ETIMEDOUT || error == ECONNREFUSED; }

// What a failed look-up means to the retry loops: the text to log, the result code to report, and
// whether another try is worthwhile.
struct LookupFailure {
    const char* text;
    TCResultCode code;
    bool again;
};

const char* const kAuthoritativeNotFound = "Authoritative \"host not found\"";
const char* const kNonAuthoritativeNotFound = "Non-authoratative \"host not found\"";

// Forward look-up failures (getaddrinfo) in the terms of the host-name table.
LookupFailure ForwardFailure(int rc, int savedErrno) {
    switch (rc) {
    case EAI_NONAME:
        return {kAuthoritativeNotFound, TCAddressNotFound, true};
    case EAI_AGAIN:
        return {kNonAuthoritativeNotFound, TCAddressNotFound, true};
    case EAI_FAIL:
        return {"Non-recoverable error", TCLookupError, false};
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return {"Found name but no address", TCAddressNotFound, true};
#ifdef EAI_INTR
    case EAI_INTR:
        return {"Call canceled", TCLookupError, false};
#endif
    case EAI_SYSTEM:
        if (savedErrno == EINTR)
            return {"Call canceled", TCLookupError, false};
        if (savedErrno == ENETDOWN)
            return {"Network is down", TCLookupError, true};
        return {"Unknown error code", TCLookupError, false};
    default:
        return {"Unknown error code", TCLookupError, false};
    }
}

// Reverse look-up failures (getnameinfo) in the terms of the address table.
LookupFailure ReverseFailure(int rc, int savedErrno) {
    switch (rc) {
    case EAI_NONAME:
        return {kAuthoritativeNotFound, TCHostNameNotFound, true};
    case EAI_AGAIN:
        return {kNonAuthoritativeNotFound, TCHostNameNotFound, true};
    case EAI_FAIL:
        return {"Non-recoverable error", TCLookupError, true};
    case EAI_FAMILY:
        return {"Address family not supported", TCLookupError, false};
#ifdef EAI_NODATA
    case EAI_NODATA:
        return {"Valid address, no data record of requested type (no name record)", TCHostNameNotFound, true};
#endif
#ifdef EAI_INTR
    case EAI_INTR:
        return {"Call canceled", TCLookupError, false};
#endif
    case EAI_SYSTEM:
        if (savedErrno == EINTR)
            return {"Call canceled", TCLookupError, false};
        if (savedErrno == ENETDOWN)
            return {"Network is down", TCLookupError, true};
        return {"Unknown error code", TCLookupError, false};
    default:
        return {"Unknown error code", TCLookupError, false};
    }
}

void PauseBeforeRetry() {
    int ms = Socket::GetLookupRetryPause();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Prints rows of 16 bytes, hexadecimal above and text below. Both forms take five columns a byte,
// so they line up: 0x41 and a space stand over the letter A and four spaces, and an unprintable
// byte shows as four underscores and a space.
void DumpBytes(const unsigned char* bytes, int count) {
    std::ostringstream s;
    static const char digits[] = "0123456789abcdef";
    for (int row = 0; row < count; row += 16) {
        int end = std::min(count, row + 16);
        for (int i = row; i < end; ++i)
            s << "0x" << digits[bytes[i] >> 4] << digits[bytes[i] & 0xF] << ' ';
        s << '\n';
        for (int i = row; i < end; ++i) {
            if (bytes[i] >= ' ' && bytes[i] <= '~')
                s << static_cast<char>(bytes[i]) << "    ";
            else
                s << "____ ";
        }
        s << '\n';
    }
    WriteTrace(RWCString(s.str()));
}

} // namespace

// The plan of one waiting operation: slice length and the time still allowed, in seconds.
struct Socket::WaitState {
    int timeout = 0;
    int pollInterval = 0;
    int slice = 0;
    int remaining = 0;
    bool abortNoted = false;
};

Socket::Socket()
    : itsTimeout(itsDefaultTimeout), itsAbortPollInterval(itsDefaultAbortPollInterval),
      itsTCPSendBufferSize(itsDefaultTCPSendBufferSize), itsTCPReceiveBufferSize(itsDefaultTCPReceiveBufferSize) {
    MutexWhileInScope hold(SocketStartupMutex());
    ++gLiveSockets;
}

// Closes whatever the object still holds. A descriptor that must outlive the object has to be
// taken out first with UnmanageConnection or UnmanageListenSocket.
Socket::~Socket() {
    CloseListenSocket();
    CloseConnectionSocket();
    MutexWhileInScope hold(SocketStartupMutex());
    --gLiveSockets;
}

// Sets both codes together, and serves for success as well, with TCNoError and 0. Places that
// assign itsResultCode alone leave the system error of an earlier step standing.
void Socket::Fail(TCResultCode code, int systemError) {
    itsResultCode = code;
    itsSystemErrorCode = systemError;
}

// Returns the calling thread's current errno, not the code stored in the object, so it is
// meaningful only directly after the failing call.
int Socket::GetLinkError() { return errno; }

// Either flag is enough: this socket's own or the one shared by the process.
int Socket::GetAbortRequestedFlag() const {
    return itsAbortRequestedFlag.load(std::memory_order_relaxed) ||
           itsGlobalAbortRequestedFlag.load(std::memory_order_relaxed);
}

int Socket::GetDefaultTimeout() { return itsDefaultTimeout; }
void Socket::SetDefaultTimeout(int seconds) { itsDefaultTimeout = seconds; }
int Socket::GetDefaultAbortPollInterval() { return itsDefaultAbortPollInterval; }
void Socket::SetDefaultAbortPollInterval(int seconds) { itsDefaultAbortPollInterval = seconds; }
int Socket::GetDefaultTCPSendBufferSize() { return itsDefaultTCPSendBufferSize; }
void Socket::SetDefaultTCPSendBufferSize(int bytes) { itsDefaultTCPSendBufferSize = bytes; }
int Socket::GetDefaultTCPReceiveBufferSize() { return itsDefaultTCPReceiveBufferSize; }
void Socket::SetDefaultTCPReceiveBufferSize(int bytes) { itsDefaultTCPReceiveBufferSize = bytes; }
int Socket::GetEnableReverseDNSLookup() { return itsEnableReverseDNSLookup; }
void Socket::SetEnableReverseDNSLookup(int flag) { itsEnableReverseDNSLookup = flag; }
int Socket::GetGlobalAbortRequestedFlag() { return itsGlobalAbortRequestedFlag.load(std::memory_order_relaxed); }
void Socket::SetGlobalAbortRequestedFlag(int flag) { itsGlobalAbortRequestedFlag.store(flag, std::memory_order_relaxed); }
int Socket::GetLookupRetryPause() { return itsLookupRetryPause; }
void Socket::SetLookupRetryPause(int milliseconds) { itsLookupRetryPause = milliseconds; }

// ---------------------------------------------------------------------------------------------
// Waiting

int Socket::WaitAgain(WaitState& state, int handle, WaitKind kind, const char* who) {
    const TCResultCode timedOut = kind == WaitKind::Accept ? TCTimedOut : TCTransportTimedOut;
    const bool polling = state.pollInterval > 0;
    for (;;) {
        // With a limit, a wait of no time left would be a wait without limit.
        if (state.timeout > 0 && state.remaining <= 0) {
            itsResultCode = timedOut;
            return -1;
        }
        // Reads and accepts stop at once on an abort that is already pending. A write is still
        // given one slice, and the abort takes effect after it.
        if (polling && GetAbortRequestedFlag()) {
            if (kind != WaitKind::Write) {
                itsResultCode = TCCancelled;
                return -1;
            }
            state.abortNoted = true;
        }
        if (state.timeout > 0 && state.remaining < state.slice)
            state.slice = state.remaining;
        // The whole slice is charged before waiting, even if the descriptor becomes ready early.
        // The remaining time therefore counts slices granted, not time measured.
        if (state.timeout > 0)
            state.remaining -= state.slice;
        int rc = PollSlice(handle, kind == WaitKind::Write ? POLLOUT : POLLIN, state.slice);
        // Saved at once, because the tracing below may overwrite errno before it is stored.
        int error = errno;
        // Cancellation is tested before readiness, so an abort wins even when data has arrived. An
        // abort raised during a slice is noticed when that slice ends, hence up to one poll
        // interval late.
        if (state.abortNoted || (polling && GetAbortRequestedFlag())) {
            itsResultCode = TCCancelled;
            return -1;
        }
        if (rc > 0)
            return 1;
        if (rc < 0) {
            Fail(TCSystemCallFailed, error);
            TraceError(Cat(who, ": select() failed (error ", error, ")"));
            return -1;
        }
        // Reached only when the slice passed without an event. Without a timeout the remaining
        // time is never reduced, so the loop goes on.
        if (state.remaining == 0) {
            itsResultCode = timedOut;
            return -1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

void Socket::AcknowledgeAtOnce(int handle) {
    // What has arrived is acknowledged now, and so is what arrives during the wait: a peer holding back
    // the rest of its message until this acknowledgement must not wait for the delayed-acknowledgement
    // timer. The kernel leaves this mode again by itself, so it is asked for before every wait.
    if (!itsStreamConnection)
        return;
    // The result is ignored because a refusal costs only speed: data still arrives, with the
    // ordinary acknowledgement delay.
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// Returns as soon as some bytes have arrived, possibly fewer than size, so a caller that needs an
// exact amount must loop. A return of -1 covers end of file (TCEndOfFile), timeout, cancellation
// and system errors, told apart by itsResultCode; 0 is returned only for a size of 0.
int Socket::ReadBinary(unsigned char* buffer, int size) {
    if (!buffer) {
        TraceError(Cat("Socket::ReadBinary(NULL, ", size, "): Invalid argument theBuffer"));
        itsResultCode = TCInvalidArgument;
        return -1;
    }
    if (!InputConnected()) {
        TraceError("Socket::ReadBinary(): Not connected");
        itsResultCode = TCTransportNotConnected;
        return -1;
    }
    if (size <= 0) {
        // recv() of nothing would look like the peer's end of file.
        itsResultCode = size == 0 ? TCNoError : TCInvalidArgument;
        return size == 0 ? 0 : -1;
    }
    const int handle = itsConnectionSocket;
    // One call reads no more than the receive buffer size, even if the caller's buffer is larger.
    const int ask = (itsTCPReceiveBufferSize > 0 && itsTCPReceiveBufferSize < size) ? itsTCPReceiveBufferSize : size;

    WaitState state;
    state.timeout = std::max(itsTimeout, 0);
    state.pollInterval = std::max(itsAbortPollInterval, 0);
    // The slice is the poll interval unless that is 0 or longer than the timeout. Timeout 30 with
    // interval 60 gives one slice of 30; interval 0 gives one slice of the full timeout; both 0
    // gives a slice of 0, which PollSlice takes as a wait without limit.
    state.slice = state.pollInterval;
    if (state.pollInterval == 0 || (state.timeout > 0 && state.timeout < state.pollInterval))
        state.slice = state.timeout;
    // Without a timeout the value 1 is a mere placeholder: it keeps the tests for no time left
    // from firing and is never counted down.
    state.remaining = state.timeout > 0 ? state.timeout : 1;

    bool waited = false;
    for (;;) {
        // Reading comes before waiting, so data that is already there costs no poll and is
        // delivered even if an abort is pending.
        ssize_t n = recv(handle, buffer, static_cast<size_t>(ask), 0);
        if (n > 0) {
            itsSystemErrorCode = 0;
            itsResultCode = TCNoError;
            if (Tracing(TCTrace::TCTraceSocketBytesRead))
                DumpBytes(buffer, static_cast<int>(n));
            return static_cast<int>(n);
        }
        if (n == 0) {
            // Only the input side is marked as ended. The descriptor stays held, so replies can
            // still be sent to a peer that closed just its sending half, and the caller still has
            // to close.
            itsInputConnected = 0;
            Fail(TCEndOfFile, 0);
            if (TracingEither(TCTrace::TCTraceSocket, TCTrace::TCTraceSocketEOF))
                WriteTrace(Cat("Socket::ReadBinary() (socket ", handle, "): recv() returned EOF"));
            return -1;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) {
            // Stays in place if the wait then times out or is cancelled, so such a failure can
            // carry EAGAIN as its system error. A successful read clears it.
            itsSystemErrorCode = error;
            if (waited && Tracing(TCTrace::TCTraceSocket))
                WriteTrace(Cat("Socket::ReadBinary() (socket ", handle, "): ",
                               "select() returned ready, but recv() returned ",
                               error == ENOBUFS ? "ENOBUFS" : "EWOULDBLOCK", ": will retry if time remains"));
            // Covers a descriptor reported ready in the last slice that then had nothing to read:
            // no time is left for another wait.
            if (state.timeout > 0 && state.remaining == 0) {
                itsResultCode = TCTransportTimedOut;
                return -1;
            }
            // When the kernel is short of buffers, poll() may report ready again at once; the
            // pause keeps the loop from spinning.
            if (error == ENOBUFS)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            AcknowledgeAtOnce(handle);
            if (WaitAgain(state, handle, WaitKind::Read, "Socket::ReadBinary()") < 0)
                return -1;
            waited = true;
            continue;
        }
        // A reset by the peer is reported like an orderly end of file, with system error 0, so
        // callers have one case to handle for a vanished peer.
        if (error == ECONNRESET) {
            itsInputConnected = 0;
            Fail(TCEndOfFile, 0);
            if (TracingEither(TCTrace::TCTraceSocket, TCTrace::TCTraceSocketEOF))
                WriteTrace(Cat("Socket::ReadBinary() (socket ", handle, "): EOF (connection reset)"));
            return -1;
        }
        Fail(TCSystemCallFailed, error);
        TraceError(Cat("Socket::ReadBinary() (socket ", handle, "): recv() failed (error ", error, ")"));
        return -1;
    }
}

// Sends everything or fails: the result is count or -1. After a failure part of the data may
// already have left, and how much is not reported, so the same message cannot simply be sent again
// on this connection.
int Socket::SendBinary(const unsigned char* data, int count) {
    if (!data) {
        TraceError(Cat("Socket::SendBinary(NULL, ", count, "): Invalid argument theBuffer"));
        itsResultCode = TCInvalidArgument;
        return -1;
    }
    if (!OutputConnected()) {
        TraceError("Socket::SendBinary(): Not connected");
        itsResultCode = TCTransportNotConnected;
        return -1;
    }
    if (count <= 0) {
        itsResultCode = TCNoError;
        return count;
    }
    // iovec has no const form. The cast is sound because sending only reads the bytes, and
    // SendPieces changes the pointers in the vector, not the data.
    std::vector<iovec> pieces{iovec{const_cast<unsigned char*>(data), static_cast<size_t>(count)}};
    return SendPieces(pieces, count, true, "Socket::SendBinary()") < 0 ? -1 : count;
}

long long Socket::SendBinaryVector(const iovec* pieces, int count) {
    if (!pieces && count > 0) {
        TraceError(Cat("Socket::SendBinaryVector(NULL, ", count, "): Invalid argument thePieces"));
        itsResultCode = TCInvalidArgument;
        return -1;
    }
    if (!OutputConnected()) {
        TraceError("Socket::SendBinaryVector(): Not connected");
        itsResultCode = TCTransportNotConnected;
        return -1;
    }
    // Works on a copy because SendPieces advances the pointers and lengths as data leaves; the
    // caller's array stays unchanged. Empty pieces are dropped, and one of those may have a null
    // base.
    std::vector<iovec> left;
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].iov_len == 0)
            continue;
        if (!pieces[i].iov_base) {
            TraceError("Socket::SendBinaryVector(): Invalid argument thePieces");
            itsResultCode = TCInvalidArgument;
            return -1;
        }
        left.push_back(pieces[i]);
        total += static_cast<long long>(pieces[i].iov_len);
    }
    if (total == 0) {
        itsResultCode = TCNoError;
        return 0;
    }
    return SendPieces(left, total, false, "Socket::SendBinaryVector()");
}

// Returns total once the last byte has been handed to the kernel, or -1. Chunked mode looks at the
// first piece alone and takes chunks from the whole amount left, so it requires a vector of
// exactly one piece. The other mode hands over many pieces at once. One WaitState covers the
// entire message.
long long Socket::SendPieces(std::vector<iovec>& pieces, long long total, bool chunked, const char* who) {
    const int handle = itsConnectionSocket;
    WaitState state;
    state.timeout = std::max(itsTimeout, 0);
    state.pollInterval = std::max(itsAbortPollInterval, 0);
    state.slice = state.pollInterval == 0 ? state.timeout : state.pollInterval;
    state.remaining = state.timeout > 0 ? state.timeout : state.slice;

    const bool tracing = Tracing(TCTrace::TCTraceSocket);
    size_t first = 0;
    long long left = total;
    while (left > 0) {
        ssize_t n;
        if (chunked) {
            // One piece, sent in the chunk sizes of the original transport.
            const long long bufferSize = itsTCPSendBufferSize;
            long long chunk = left;
            // With a buffer size of 64240, 40000 bytes leave as 16384, 16384 and 7232, and 10000
            // bytes as 4096 and 5904, provided the kernel takes each chunk whole. With a buffer
            // size of 8192, 10000 bytes leave as 4096, 4096 and 1808. A chunk never exceeds what
            // is left.
            if (bufferSize > 49152 && left > 16384)
                chunk = 16384;
            else if (bufferSize > 2 && left > bufferSize / 2)
                chunk = bufferSize / 2;
            else if (left > 8192)
                chunk = 4096;
            if (tracing)
                WriteTrace(Cat("Socket::SendBinary(", pieces[first].iov_base, ", ", total, ") (socket ", handle,
                               "): send() data"));
            // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, handled below;
            // otherwise SIGPIPE would by default end the process.
            n = send(handle, pieces[first].iov_base, static_cast<size_t>(chunk), MSG_NOSIGNAL);
        } else {
            if (tracing)
                WriteTrace(Cat("Socket::SendBinaryVector(", pieces.size() - first, " pieces, ", left,
                               " bytes) (socket ", handle, "): sendmsg() data"));
            msghdr message{};
            message.msg_iov = pieces.data() + first;
            // sendmsg() refuses more than IOV_MAX pieces in one call; the rest follow in later
            // turns of the loop.
            message.msg_iovlen = std::min<size_t>(pieces.size() - first, IOV_MAX);
            n = sendmsg(handle, &message, MSG_NOSIGNAL);
        }
        // Taken before the trace line is written, which could change errno. It is looked at only
        // when n is negative.
        const int error = errno;
        if (tracing)
            WriteTrace(n >= 0 ? Cat("wrote ", n, " bytes (OK)") : Cat("error (", error, ")"));
        if (n >= 0) {
            left -= n;
            // Step over what left, piece by piece.
            size_t sent = static_cast<size_t>(n);
            // A send may stop inside a piece. With pieces of 10 and 20 bytes and 15 sent, the
            // first is used up and the second continues 5 bytes further on with 15 left.
            while (sent > 0 && first < pieces.size()) {
                iovec& piece = pieces[first];
                const size_t taken = std::min(sent, piece.iov_len);
                piece.iov_base = static_cast<unsigned char*>(piece.iov_base) + taken;
                piece.iov_len -= taken;
                sent -= taken;
                if (piece.iov_len == 0)
                    ++first;
            }
            continue;
        }
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            itsSystemErrorCode = error;
            if (WaitAgain(state, handle, WaitKind::Write, who) < 0)
                return -1;
            continue;
        }
        if (error == ECONNRESET || error == EPIPE) {
            // Marks only the output side as ended, so what the peer sent before it went away may
            // still be read.
            itsOutputConnected = 0;
            Fail(TCEndOfFile, 0);
            if (TracingEither(TCTrace::TCTraceSocket, TCTrace::TCTraceSocketEOF))
                WriteTrace(Cat(who, " (socket ", handle, "): EOF (connection reset)"));
            return -1;
        }
        Fail(TCSystemCallFailed, error);
        TraceError(Cat(who, " (socket ", handle, "): send() failed (error ", error, ")"));
        return -1;
    }
    Fail(TCNoError, 0);
    return total;
}

// Returns 1 for success and 0 for failure, in which case count is left unchanged. A count of 0
// does not separate a quiet peer from one that has closed; ReadBinary does.
int Socket::BytesAvailable(int& count) {
    if (!InputConnected()) {
        Fail(TCTransportNotConnected, ENOTCONN);
        return 0;
    }
    int available = 0;
    if (ioctl(itsConnectionSocket, FIONREAD, &available) < 0) {
        Fail(TCSystemCallFailed, errno);
        return 0;
    }
    count = available;
    Fail(TCNoError, 0);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

int Socket::SetNonBlocking(int handle, int on) {
    // The present flags are read first so that changing O_NONBLOCK leaves the others as they were.
    int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0 || fcntl(handle, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) < 0) {
        const int error = errno;
        Fail(TCSystemCallFailed, error);
        TraceError(Cat("Socket::SetNonBlocking(): Can't set non-blocking to ", on, ": (Error ", error, ")"));
        return 0;
    }
    return 1;
}

// Asks for the configured buffer sizes (when set is true) and keeps what the system reports.
int Socket::ReadAndStoreBufferSizes(int handle, const char* who, bool set) {
    // A message's last segment leaves at once instead of waiting for the acknowledgement of the ones
    // before (a request/response protocol otherwise stalls on the peer's delayed acknowledgement).
    // Not a TCP socket (UDP): the option does not apply and is left alone.
    const int noDelay = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    struct Option {
        int name;
        const char* label;
        int* size;
    };
    // The table points at the two members, so the loop both takes the wished size from them and
    // writes the actual size back. The system may grant another value than the one asked for, and
    // ReadBinary and SendPieces work with the value read back.
    const Option options[] = {{SO_RCVBUF, "SO_RCVBUF", &itsTCPReceiveBufferSize},
                              {SO_SNDBUF, "SO_SNDBUF", &itsTCPSendBufferSize}};
    for (const Option& o : options) {
        // A size of 0 or less asks for nothing and leaves the system's own choice in force.
        if (set && *o.size > 0 && setsockopt(handle, SOL_SOCKET, o.name, o.size, sizeof(int)) < 0) {
            const int error = errno;
            Fail(TCSystemCallFailed, error);
            TraceError(Cat(who, ": Can't set ", o.label, " for socket: Error ", error, ")"));
            return 0;
        }
        int value = 0;
        socklen_t length = sizeof value;
        if (getsockopt(handle, SOL_SOCKET, o.name, &value, &length) < 0) {
            const int error = errno;
            Fail(TCSystemCallFailed, error);
            TraceError(Cat(who, ": Can't get ", o.label, " for socket: Error ", error, ")"));
            return 0;
        }
        *o.size = value;
    }
    return 1;
}

// Closes any earlier connection before anything else, so a failed Open leaves the object without
// one. The order matters: buffer sizes are set before connecting, because TCP settles its window
// scaling during the handshake, and non-blocking mode comes after, so that connect() can be waited
// for simply.
int Socket::Open(const RWCString& host, const RWCString& port) {
    if (Tracing(TCTrace::TCTraceSocket))
        WriteTrace(Cat("Socket::Open(", host.data(), ", ", port.data(), ")"));
    CloseConnectionSocket();

    const in_addr_t address = GetNetworkOrderIPAddrByName(host);
    if (address == 0) {
        // A name the name service does not find keeps the look-up's result (address not found, look-up
        // error), so the caller hears that the host is unknown; any other text is an invalid argument.
        if (itsResultCode != TCAddressNotFound && itsResultCode != TCLookupError)
            itsResultCode = TCInvalidArgument;
        TraceError(Cat("Socket::Open(): Can't resolve host \"", host.data(), "\""));
        return 0;
    }
    in_port_t networkPort = 0;
    if (!GetNetworkOrderPortByName(port, nullptr, networkPort, nullptr, 0)) {
        itsResultCode = TCInvalidArgument;
        TraceError(Cat("Socket::Open(): Can't resolve port \"", port.data(), "\""));
        return 0;
    }
    // SOCK_CLOEXEC is set as the descriptor is created, leaving no moment in which another
    // thread's fork and exec could pass it to a child process.
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0) {
        const int error = errno;
        Fail(TCSystemCallFailed, error);
        TraceError(Cat("Socket::Open(): Can't create a socket (error ", error, ")"));
        return 0;
    }
    if (!ReadAndStoreBufferSizes(handle, "Socket::Open()", true)) {
        // The members do not know this descriptor yet, so CloseConnectionSocket would not close
        // it.
        shutdown(handle, SHUT_RDWR);
        close(handle);
        return 0;
    }
    itsPeerAddress = sockaddr_in{};
    itsPeerAddress.sin_family = AF_INET;
    itsPeerAddress.sin_port = networkPort;
    itsPeerAddress.sin_addr.s_addr = address;
    // Recorded before connecting so that the failure paths below can release the descriptor
    // through CloseConnectionSocket.
    itsConnectionSocket = handle;
    itsConnectionHeld = itsInputConnected = itsOutputConnected = 1;
    itsStreamConnection = 1;

    // The descriptor is still blocking here, so the kernel decides how long the attempt lasts;
    // itsTimeout and the abort flags apply to later reads and sends.
    if (ConnectBlocking(handle, itsPeerAddress) != 0) {
        const int error = errno;
        TraceError(Cat("Socket::Open(): Can't connect socket to port ", port.data(), " on ", host.data(), " (error ",
                       error, ")"));
        CloseConnectionSocket();
        Fail(IsConnectRefusal(error) ? TCConnectionRefused : TCSystemCallFailed, error);
        return 0;
    }
    // Reads and sends depend on this mode: they enter the timed wait only when the system call
    // reports that it would block. On a blocking descriptor recv() itself would wait, beyond the
    // reach of timeout and abort.
    if (!SetNonBlocking(handle, 1)) {
        const int error = itsSystemErrorCode;
        CloseConnectionSocket();
        Fail(TCSystemCallFailed, error);
        return 0;
    }
    Fail(TCNoError, 0);
    TraceOpenClose("Socket::Open(): Succeeded");
    return 1;
}

int Socket::Close() {
    CloseListenSocket();
    CloseConnectionSocket();
    itsResultCode = TCNoError;
    return 1;
}

// May be called repeatedly; without a held connection it just resets the result code. shutdown()
// ends the connection even if a duplicate of the descriptor exists elsewhere, which close() alone
// would not do.
int Socket::CloseConnectionSocket() {
    if (itsConnectionHeld) {
        const int handle = itsConnectionSocket;
        shutdown(handle, SHUT_RDWR);
        close(handle);
        itsConnectionSocket = -1;
        itsConnectionHeld = itsInputConnected = itsOutputConnected = 0;
        itsStreamConnection = 0;
        TraceOpenClose(Cat("Socket::CloseConnectionSocket(): closed connection socket (", handle, ")"));
    }
    itsResultCode = TCNoError;
    return 1;
}

// Leaves an accepted connection alone, since that has its own descriptor and flags.
int Socket::CloseListenSocket() {
    if (itsListenSocketHeld) {
        const int handle = itsListenSocket;
        shutdown(handle, SHUT_RDWR);
        close(handle);
        itsListenSocket = -1;
        itsListenSocketHeld = itsListened = 0;
        TraceOpenClose(Cat("Socket::CloseListenSocket(): closed listen socket (", handle, ")"));
    }
    itsResultCode = TCNoError;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Listening and accepting

int Socket::Listen(const RWCString& port, int backlog) {
    itsListened = 0;
    if (itsListenSocketHeld) {
        if (listen(itsListenSocket, backlog) < 0) {
            const int error = errno;
            Fail(TCSystemCallFailed, error);
            TraceError(Cat("Socket::Listen(): listen() failed (error ", error, ")"));
            return 0;
        }
        itsListened = 1;
        Fail(TCNoError, 0);
        return 1;
    }
    CloseListenSocket();
    in_port_t networkPort = 0;
    if (!GetNetworkOrderPortByName(port, nullptr, networkPort, nullptr, 0)) {
        itsResultCode = TCInvalidArgument;
        TraceError("Socket::Listen(): invalid port");
        return 0;
    }
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0) {
        const int error = errno;
        Fail(TCSystemCallFailed, error);
        TraceError(Cat("Socket::Listen(): socket() failed (error ", error, ")"));
        return 0;
    }
    if (!ReadAndStoreBufferSizes(handle, "Socket::Listen()", true)) {
        close(handle);
        return 0;
    }
    // A port whose earlier connections linger in TIME_WAIT can be listened on again at once, as on the
    // original platform; two listeners on one port are still refused.
    int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = networkPort;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    itsListenSocket = handle;
    itsListenSocketHeld = 1;
    if (bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        const int error = errno;
        TraceError(Cat("Socket::Listen(): bind() failed (error ", error, ")"));
        // The close resets the result code, so errno is saved before it and Fail runs after it.
        CloseListenSocket();
        Fail(TCSystemCallFailed, error);
        return 0;
    }
    if (listen(handle, backlog) < 0) {
        const int error = errno;
        TraceError(Cat("Socket::Listen(): listen() failed (error ", error, ")"));
        CloseListenSocket();
        Fail(TCSystemCallFailed, error);
        return 0;
    }
    itsPeerAddress = address;
    itsListened = 1;
    Fail(TCNoError, 0);
    if (Tracing(TCTrace::TCTraceSocket))
        WriteTrace("Socket::Listen(): succeeded");
    return 1;
}

// Tries the host name, then the dotted address, then a fixed text. The name look-up can be slow
// and overwrites the result code, so the caller has to restore that code.
RWCString Socket::DescribePeer() {
    RWCString name = GetPeerName();
    if (name.isNull())
        name = GetPeerIPAddress();
    if (name.isNull())
        name = "Error!";
    return name;
}

// Takes one connection and returns 1, or 0 with the result code set. A timeout above 0 limits the
// wait in seconds, 0 waits without limit while still watching for aborts, and a negative value
// skips WaitAgain and goes straight to accept4(). The previous connection must be closed or
// unmanaged first; the listening descriptor stays open for further calls.
int Socket::Accept(int theTimeout) {
    if (itsConnectionHeld) {
        if (Tracing(TCTrace::TCTraceSocket) || Tracing(TCTrace::TCTraceSocketErrors))
            WriteTrace(Cat("Socket::Accept(): Connection socket ", itsConnectionSocket,
                           " from previous accept() call still under management.\n",
                           "Unable to perform new accept prior to Close() or UnmanageConnection()"));
        itsResultCode = TCInvalidArgument;
        return 0;
    }
    itsConnectionHeld = itsInputConnected = itsOutputConnected = 0;
    if (!itsListenSocketHeld || !itsListened) {
        TraceError("Socket::Accept(): Not socket listened");
        itsResultCode = TCInvalidArgument;
        return 0;
    }
    const RWCString who = Cat("Socket::Accept(theTimeout = ", theTimeout, ")");
    if (theTimeout >= 0) {
        WaitState state;
        state.timeout = theTimeout;
        state.pollInterval = std::max(itsAbortPollInterval, 0);
        state.slice = state.pollInterval > 0 ? state.pollInterval : theTimeout;
        // For a theTimeout of 0 this is just a non-zero filler, as WaitAgain counts down only when
        // there is a limit.
        state.remaining = theTimeout > 0 ? theTimeout : (state.slice > 0 ? state.slice : 1);
        if (WaitAgain(state, itsListenSocket, WaitKind::Accept, who.data()) < 0)
            return 0;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int handle;
    do
        handle = accept4(itsListenSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        const int error = errno;
        Fail(TCSystemCallFailed, error);
        TraceError(Cat(who.data(), ": accept() failed (error ", error, ")"));
        return 0;
    }
    itsPeerAddress = peer;
    itsConnectionSocket = handle;
    itsConnectionHeld = itsInputConnected = itsOutputConnected = 1;
    itsStreamConnection = 1;
    Fail(TCNoError, 0);
    // The sizes are only read back, since the new descriptor inherits them from the listening one.
    // Non-blocking mode is set explicitly because Linux does not pass it on through accept.
    if (!ReadAndStoreBufferSizes(handle, "Socket::Accept()", false) || !SetNonBlocking(handle, 1)) {
        const int error = itsSystemErrorCode;
        CloseConnectionSocket();
        Fail(TCSystemCallFailed, error);
        return 0;
    }
    if (Tracing(TCTrace::TCTraceSocket))
        WriteTrace(Cat("Socket::Accept(): accepted connection on socket ", handle));
    // The peer is looked up only when the trace wants it, which spares ordinary accepts the delay
    // of a reverse look-up.
    if (TracingEither(TCTrace::TCTraceSocket, TCTrace::TCTraceSocketOpenClose)) {
        RWCString peerName = DescribePeer();
        WriteTrace(Cat("Socket::Accept(): connected to peer ", peerName.data(), " on socket ", handle));
        Fail(TCNoError, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// UDP

int Socket::BindUDPServer(const RWCString& port) {
    CloseConnectionSocket();
    in_port_t networkPort = 0;
    if (!GetNetworkOrderPortByName(port, nullptr, networkPort, nullptr, 0)) {
        itsResultCode = TCInvalidArgument;
        return 0;
    }
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) {
        Fail(TCSystemCallFailed, errno);
        return 0;
    }
    if (!ReadAndStoreBufferSizes(handle, "Socket::BindUDPServer()", true)) {
        close(handle);
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = networkPort;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    itsPeerAddress = address;
    itsConnectionSocket = handle;
    itsConnectionHeld = itsInputConnected = itsOutputConnected = 1;
    if (bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 || !SetNonBlocking(handle, 1)) {
        const int error = errno;
        CloseConnectionSocket();
        Fail(TCSystemCallFailed, error);
        return 0;
    }
    Fail(TCNoError, 0);
    return 1;
}

// An unresolved host is reported as TCInvalidArgument here, whereas Open passes on the look-up's
// own code.
int Socket::BindUDPClient(const RWCString& host, const RWCString& port) {
    CloseConnectionSocket();
    const in_addr_t address = GetNetworkOrderIPAddrByName(host);
    in_port_t networkPort = 0;
    if (address == 0 || !GetNetworkOrderPortByName(port, nullptr, networkPort, nullptr, 0)) {
        itsResultCode = TCInvalidArgument;
        return 0;
    }
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) {
        Fail(TCSystemCallFailed, errno);
        return 0;
    }
    if (!ReadAndStoreBufferSizes(handle, "Socket::BindUDPClient()", true)) {
        close(handle);
        return 0;
    }
    itsPeerAddress = sockaddr_in{};
    itsPeerAddress.sin_family = AF_INET;
    itsPeerAddress.sin_port = networkPort;
    itsPeerAddress.sin_addr.s_addr = address;
    itsConnectionSocket = handle;
    itsConnectionHeld = itsInputConnected = itsOutputConnected = 1;
    // On a UDP socket connect() sends nothing: it fixes the peer, so later sends need no address
    // and datagrams from other senders are not delivered.
    if (ConnectBlocking(handle, itsPeerAddress) != 0) {
        const int error = errno;
        CloseConnectionSocket();
        Fail(IsConnectRefusal(error) ? TCConnectionRefused : TCSystemCallFailed, error);
        return 0;
    }
    if (!SetNonBlocking(handle, 1)) {
        const int error = itsSystemErrorCode;
        CloseConnectionSocket();
        Fail(TCSystemCallFailed, error);
        return 0;
    }
    Fail(TCNoError, 0);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Taking over and giving up descriptors

void Socket::TakeOverConnection(int handle, const char* who) {
    CloseConnectionSocket();
    if (handle >= 0) {
        itsConnectionSocket = handle;
        ReadAndStoreBufferSizes(handle, who, false);
        SetNonBlocking(handle, 1);
        itsConnectionHeld = itsInputConnected = itsOutputConnected = 1;
        int type = 0;
        socklen_t typeLength = sizeof type;
        // The caller may hand over TCP or UDP, so the descriptor itself is asked for its type.
        itsStreamConnection =
            getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM ? 1 : 0;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET)
            itsPeerAddress = peer;
    }
    Fail(TCNoError, 0);
    TraceOpenClose(Cat("Socket::ManageConnection(): manage (socket ", handle, ")"));
}

void Socket::ManageConnection(int handle) { TakeOverConnection(handle, "Socket::ManageConnection()"); }

void Socket::ManageUDPConnection(int handle) { TakeOverConnection(handle, "Socket::ManageUDPConnection()"); }

void Socket::ManageListenSocket(int handle) {
    CloseListenSocket();
    if (handle >= 0) {
        itsListenSocket = handle;
        ReadAndStoreBufferSizes(handle, "Socket::ManageListenSocket()", false);
        itsListenSocketHeld = itsListened = 1;
    }
    Fail(TCNoError, 0);
    TraceOpenClose(Cat("Socket::ManageListenSocket(): manage (socket ", handle, ")"));
}

// Hands ownership to the caller without closing anything; the result is -1 if no connection was
// held. The descriptor keeps the modes set here, non-blocking included.
int Socket::UnmanageConnection() {
    const int handle = itsConnectionHeld ? itsConnectionSocket : -1;
    itsConnectionSocket = -1;
    itsConnectionHeld = itsInputConnected = itsOutputConnected = 0;
    itsStreamConnection = 0;
    itsResultCode = TCNoError;
    TraceOpenClose(Cat("Socket::UnmanageConnection(): unmanage (socket ", handle, ")"));
    return handle;
}

// Counterpart for the listening descriptor: the caller must close what it receives, and Accept
// fails until Listen or ManageListenSocket supplies another.
int Socket::UnmanageListenSocket() {
    const int handle = itsListenSocketHeld ? itsListenSocket : -1;
    itsListenSocket = -1;
    itsListenSocketHeld = itsListened = 0;
    itsResultCode = TCNoError;
    TraceOpenClose(Cat("Socket::UnmanageListenSocket(): unmanage (socket ", handle, ")"));
    return handle;
}

// ---------------------------------------------------------------------------------------------
// Names, addresses and ports

int Socket::IsIPAddress(const RWCString& text) {
    const std::string& s = text.std();
    if (s.size() <= 6 || s.find_first_not_of("0123456789.") != std::string::npos)
        return 0;
    size_t dot = s.find('.');
    for (int found = 1; found < 3; ++found) {
        if (dot == std::string::npos)
            return 0;
        dot = s.find('.', dot + 2);
    }
    if (dot == std::string::npos)
        return 0;
    return s.find('.', dot + 2) == std::string::npos;
}

// Returns the address in network byte order, or 0 on failure with the reason in itsResultCode.
// Text in dotted form never reaches the name service, so a bad number fails at once without
// retries.
in_addr_t Socket::GetNetworkOrderIPAddrByName(const RWCString& host) {
    if (IsIPAddress(host)) {
        const in_addr_t address = inet_addr(host.data());
        if (address == INADDR_NONE || address == 0) {
            itsResultCode = TCInvalidArgument;
            return 0;
        }
        itsResultCode = TCNoError;
        return address;
    }
    RWCString failure;
    TCResultCode code = TCNoError;
    in_addr_t address = 0;
    for (int attempt = 1; attempt <= kLookupTries; ++attempt) {
        addrinfo hints{};
        // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        errno = 0;
        const int rc = getaddrinfo(host.data(), nullptr, &hints, &list);
        if (rc == 0) {
            if (!list) {
                failure = "No error but empty address list returned.";
                code = TCLookupError;
                break;
            }
            // Takes the first address of the list; further addresses of the host are not tried if
            // connecting to it fails.
            address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(list);
            failure = RWCString();
            code = TCNoError;
            break;
        }
        const int savedErrno = errno;
        const LookupFailure f = ForwardFailure(rc, savedErrno);
        failure = f.text;
        code = f.code;
        // Holds errno for EAI_SYSTEM and otherwise the resolver's own code, which belongs to a
        // different set of numbers.
        itsSystemErrorCode = rc == EAI_SYSTEM ? savedErrno : rc;
        if (!f.again || attempt == kLookupTries)
            break;
        PauseBeforeRetry();
    }
    // Logged once, after the last try, with that try's reason. A success after earlier failures
    // clears the text and logs nothing.
    if (!failure.isNull())
        WriteErrorLog(Cat("Socket::GetNetworkOrderIPAddrByName(", host.data(), "): ",
                          "gethostbyname() unable to find the requested address: ", failure.data()),
                      false);
    itsResultCode = code;
    if (code != TCNoError)
        return 0;
    if (address == 0) {
        itsResultCode = TCInternalError;
        return 0;
    }
    return address;
}

// Accepts a decimal number or a service name and gives the port in network byte order. The return
// value is what counts: an empty or out-of-range number returns 0 with the result code at
// TCNoError, so callers in this class set TCInvalidArgument themselves. protocolName may be null
// unless a number comes with a protocol.
int Socket::GetNetworkOrderPortByName(const RWCString& port, const char* protocol, in_port_t& networkPort,
                                      char* protocolName, int capacity) {
    const std::string& s = port.std();
    if (s.find_first_not_of("0123456789") == std::string::npos) {
        if (protocol) {
            // Equality is refused too, because the copy needs room for the terminating zero.
            if (!protocolName || static_cast<long long>(std::strlen(protocol)) >= capacity) {
                itsResultCode = TCInvalidArgument;
                return 0;
            }
            std::strcpy(protocolName, protocol);
        }
        itsResultCode = TCNoError;
        // At most five characters keeps std::stoul within range, and the next test catches what
        // five digits can still exceed: 70000 is refused there, 65535 passes.
        if (s.empty() || s.size() > 5)
            return 0;
        const unsigned long value = std::stoul(s);
        if (value > 65535)
            return 0;
        networkPort = htons(static_cast<uint16_t>(value));
        return 1;
    }
    servent entry{};
    servent* found = nullptr;
    char scratch[1024];
    // The reentrant form fills the local buffers, where getservbyname() would use storage shared
    // between threads. A null protocol matches any protocol.
    if (getservbyname_r(s.c_str(), protocol, &entry, scratch, sizeof scratch, &found) != 0 || !found) {
        itsResultCode = TCInvalidArgument;
        return 0;
    }
    if (protocolName) {
        if (static_cast<long long>(std::strlen(found->s_proto)) >= capacity) {
            itsResultCode = TCInvalidArgument;
            return 0;
        }
        std::strcpy(protocolName, found->s_proto);
    }
    // The service table already gives the port in network byte order, so there is no htons() here
    // as there is for a number.
    networkPort = static_cast<in_port_t>(found->s_port);
    itsResultCode = TCNoError;
    return 1;
}

RWCString Socket::GetPeerIPAddress() {
    if (!itsConnectionHeld) {
        itsResultCode = TCTransportNotConnected;
        return RWCString();
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Asks the kernel instead of using itsPeerAddress, which after Listen or BindUDPServer holds a
    // local wildcard address.
    if (getpeername(itsConnectionSocket, reinterpret_cast<sockaddr*>(&peer), &length) < 0) {
        Fail(TCSystemCallFailed, errno);
        return RWCString();
    }
    itsResultCode = TCNoError;
    return Dotted(peer.sin_addr);
}

// The result code is TCNoError even when no port can be given; the empty string is the only sign
// of that.
RWCString Socket::GetPeerPort() {
    itsResultCode = TCNoError;
    if (!itsConnectionHeld)
        return RWCString();
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(itsConnectionSocket, reinterpret_cast<sockaddr*>(&peer), &length) < 0)
        return RWCString();
    return Cat(ntohs(peer.sin_port));
}

// Blocks for the look-up and its pauses, which neither the timeout nor the abort flags shorten.
// With reverse look-ups disabled it returns an empty name at once and leaves the result code as it
// was.
RWCString Socket::GetPeerName() {
    if (!itsEnableReverseDNSLookup)
        return RWCString();
    if (!itsConnectionHeld) {
        itsResultCode = TCTransportNotConnected;
        return RWCString();
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(itsConnectionSocket, reinterpret_cast<sockaddr*>(&peer), &length) < 0) {
        Fail(TCSystemCallFailed, errno);
        return RWCString();
    }
    RWCString name;
    RWCString failure;
    for (int attempt = 1; attempt <= kLookupTries; ++attempt) {
        char host[NI_MAXHOST] = {};
        errno = 0;
        // NI_NAMEREQD makes a missing name an error; without it getnameinfo() would return the
        // dotted address as though it were a name.
        const int rc = getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr,
                                   0, NI_NAMEREQD);
        if (rc == 0) {
            if (host[0] == '\0')
                failure = "No error but empty name returned.";
            else
                failure = RWCString(), name = host;
            break;
        }
        const int savedErrno = errno;
        const LookupFailure f = ReverseFailure(rc, savedErrno);
        failure = f.text;
        itsSystemErrorCode = rc == EAI_SYSTEM ? savedErrno : rc;
        if (!f.again || attempt == kLookupTries)
            break;
        PauseBeforeRetry();
    }
    if (!failure.isNull())
        WriteErrorLog(Cat("Socket::GetPeerName(): ", "gethostbyaddr(", Dotted(peer.sin_addr).data(),
                          ") unable to find the requested address: ", failure.data()),
                      true);
    // A peer without a name is logged as a warning and not treated as a failure, so callers check
    // for an empty string, as DescribePeer does.
    itsResultCode = TCNoError;
    return name;
}
