#pragma once

#include <atomic>
#include <netinet/in.h>
#include <sys/uio.h>
#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

// One IPv4 endpoint: a TCP connection opened to a peer, accepted on a listening socket or taken over
// from elsewhere, or a UDP socket. It never throws: every operation answers 1/0 (or a count/-1) and
// leaves a result code and the last system error (errno) in the object.
//
// A held connection is always non-blocking; reads, writes and accepts wait with poll() in slices of
// the abort poll interval so that a time-out and an abort request from another thread are honoured.
//
// A TCP connection never waits on the peer's delayed acknowledgement: small segments leave at once
// (TCP_NODELAY), and before each wait for input the acknowledgement of what has arrived is sent at once
// (TCP_QUICKACK, which the kernel clears again on its own). A peer that writes a message in two pieces
// with Nagle's algorithm on holds the second piece until its first is acknowledged; without the
// immediate acknowledgement every such exchange would cost the peer's delayed-acknowledgement timer.
class TAGCORE_API Socket {
public:
    Socket();
    // A socket owns its descriptors; copies would close them twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    virtual ~Socket();

    // Sends all count bytes; count or -1.
    virtual int SendBinary(const unsigned char* data, int count);
    // Sends the pieces in order with as few system calls as the send buffer allows (one when it has
    // room), so that a whole PDU leaves together. The total sent or -1; waiting, time-out, abort and
    // failures as for SendBinary.
    long long SendBinaryVector(const iovec* pieces, int count);
    // Receives at most size bytes; the count (at least 1) or -1 (result 2 at end of file).
    virtual int ReadBinary(unsigned char* buffer, int size);
    // Connects a TCP socket to host (dotted address or name) and port (digits or service name).
    virtual int Open(const RWCString& host, const RWCString& port);

    int Close();
    int CloseConnectionSocket();
    int CloseListenSocket();

    // Acceptor side, UDP and sockets made elsewhere.
    int Listen(const RWCString& port, int backlog);
    // theTimeout in seconds; 0 waits without limit, a negative value calls accept() at once.
    int Accept(int theTimeout);
    int BindUDPServer(const RWCString& port);
    int BindUDPClient(const RWCString& host, const RWCString& port);
    void ManageConnection(int handle);
    void ManageUDPConnection(int handle);
    void ManageListenSocket(int handle);
    // Give the descriptor up without closing it; -1 when none is held.
    int UnmanageConnection();
    int UnmanageListenSocket();

    // Bytes that can be read without waiting.
    int BytesAvailable(int& count);
    RWCString GetPeerName();
    RWCString GetPeerIPAddress();
    RWCString GetPeerPort();

    // The IPv4 address in network order, 0 on failure.
    in_addr_t GetNetworkOrderIPAddrByName(const RWCString& host);
    // 1 and the port in network order, or 0. protocol may be null; protocolName (capacity bytes)
    // receives the protocol when given.
    int GetNetworkOrderPortByName(const RWCString& port, const char* protocol, in_port_t& networkPort,
                                  char* protocolName, int capacity);
    static int IsIPAddress(const RWCString& text);
    int SetNonBlocking(int handle, int on);

    int Connected() const { return itsConnectionHeld && (itsInputConnected || itsOutputConnected); }
    int InputConnected() const { return itsConnectionHeld && itsInputConnected; }
    int OutputConnected() const { return itsConnectionHeld && itsOutputConnected; }
    int Listened() const { return itsListenSocketHeld && itsListened; }

    TCResultCode GetResultCode() const { return itsResultCode; }
    void SetResultCode(TCResultCode code) { itsResultCode = code; }
    int GetSystemErrorCode() const { return itsSystemErrorCode; }
    int GetLastError() const { return itsSystemErrorCode; }
    // The calling thread's current errno.
    static int GetLinkError();

    int GetTimeout() const { return itsTimeout; }
    void SetTimeout(int seconds) { itsTimeout = seconds; }
    int GetAbortPollInterval() const { return itsAbortPollInterval; }
    void SetAbortPollInterval(int seconds) { itsAbortPollInterval = seconds; }
    int GetTCPSendBufferSize() const { return itsTCPSendBufferSize; }
    void SetTCPSendBufferSize(int bytes) { itsTCPSendBufferSize = bytes; }
    int GetTCPReceiveBufferSize() const { return itsTCPReceiveBufferSize; }
    void SetTCPReceiveBufferSize(int bytes) { itsTCPReceiveBufferSize = bytes; }
    // May be called from any thread.
    void SetAbortRequestedFlag(int flag) { itsAbortRequestedFlag.store(flag, std::memory_order_relaxed); }
    // The object's own flag or the process-wide one.
    int GetAbortRequestedFlag() const;

    // The descriptors, -1 when none is held.
    int GetConnectionSocket() const { return itsConnectionSocket; }
    int GetListenSocket() const { return itsListenSocket; }

    static int GetDefaultTimeout();
    static void SetDefaultTimeout(int seconds);
    static int GetDefaultAbortPollInterval();
    static void SetDefaultAbortPollInterval(int seconds);
    static int GetDefaultTCPSendBufferSize();
    static void SetDefaultTCPSendBufferSize(int bytes);
    static int GetDefaultTCPReceiveBufferSize();
    static void SetDefaultTCPReceiveBufferSize(int bytes);
    static int GetEnableReverseDNSLookup();
    static void SetEnableReverseDNSLookup(int flag);
    static int GetGlobalAbortRequestedFlag();
    // May be called from any thread; every socket's wait ends as if its own abort had been requested.
    static void SetGlobalAbortRequestedFlag(int flag);
    // Pause between two tries of a failed name look-up (3000 ms unless changed).
    static int GetLookupRetryPause();
    static void SetLookupRetryPause(int milliseconds);

private:
    enum class WaitKind { Read, Write, Accept };
    struct WaitState;

    void Fail(TCResultCode code, int systemError);
    int ReadAndStoreBufferSizes(int handle, const char* who, bool set);
    void TakeOverConnection(int handle, const char* who);
    int WaitAgain(WaitState& state, int handle, WaitKind kind, const char* who);
    // Sends what the pieces hold; chunked applies SendBinary's chunk sizes, otherwise each call hands the
    // kernel everything left.
    long long SendPieces(std::vector<iovec>& pieces, long long total, bool chunked, const char* who);
    // Asks the kernel to acknowledge received data at once (TCP connections only).
    void AcknowledgeAtOnce(int handle);
    RWCString DescribePeer();

    int itsSystemErrorCode = 0;
    TCResultCode itsResultCode = TCNoError;
    sockaddr_in itsPeerAddress{};
    int itsConnectionSocket = -1;
    int itsListenSocket = -1;
    int itsListenSocketHeld = 0;
    int itsConnectionHeld = 0;
    int itsListened = 0;
    int itsInputConnected = 0;
    int itsOutputConnected = 0;
    // The held connection is TCP (not UDP): the TCP options apply to it.
    int itsStreamConnection = 0;
    int itsTimeout;
    int itsAbortPollInterval;
    std::atomic<int> itsAbortRequestedFlag{0};
    int itsTCPSendBufferSize;
    int itsTCPReceiveBufferSize;

    static int itsDefaultTimeout;
    static int itsDefaultAbortPollInterval;
    static int itsDefaultTCPSendBufferSize;
    static int itsDefaultTCPReceiveBufferSize;
    static int itsEnableReverseDNSLookup;
    static std::atomic<int> itsGlobalAbortRequestedFlag;
    static int itsLookupRetryPause;
};
