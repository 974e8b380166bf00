/*
 * Exercises Socket over real loopback connections, with a plain descriptor on the far end so that
 * each side can be checked independently of the other. The cases cover connecting, listening,
 * reading and writing, timeouts, aborts, descriptor hand-over, datagrams, name look-ups and
 * tracing. A getaddrinfo defined here counts calls and can return a scripted error, which makes
 * the retry behaviour visible without a failing name server. The scripted error, the global abort
 * flag, the socket defaults and the tracer belong to the whole process, so a test that changes one
 * puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/Socket.h"
#include "tagcore/tests/ErrorLogCapture.h"
#include "tagcore/tests/NetworkTestSupport.h"

// Every name look-up of the process passes through here, so that tests can count the calls the
// sockets make and script the resolver's failures. Unscripted calls go on to the real resolver.
namespace {
// Tests set this to 0 just before the look-up they measure, then read it at once, since a later
// Open adds its own calls.
std::atomic<int> gResolverCalls{0};
// Zero lets calls through to the real resolver; any other value is returned as the EAI_ error of
// every call until it is cleared.
std::atomic<int> gScriptedResolverError{0};
} // namespace

// A definition in the executable comes before libc's in the dynamic symbol search, and default
// visibility exports it, so calls made from shared libraries bind here too.
extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* __restrict name, const char* __restrict service,
                           const struct addrinfo* __restrict hints, struct addrinfo** __restrict result) {
    using Next = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT searches the objects after this one and so finds the real resolver; an ordinary
    // search could find this very function and recurse. The static is initialised once, even with
    // several threads.
    static const Next next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // Counted before the scripted error is considered, so failed attempts count as well: five
    // tries that all fail read as 5.
    ++gResolverCalls;
    // The result pointer is left untouched here, so a caller must not use or free it after an
    // error.
    if (const int error = gScriptedResolverError.load())
        return error;
    return next(name, service, hints, result);
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace network_test;

// A test name from a case's text: letters and digits kept, anything else as '_'.
std::string CaseName(size_t index, const char* text) {
    // The index keeps names unique, which googletest requires, even when the text has no usable
    // characters: the empty port text at index 7 becomes "Case7_".
    std::string name = "Case" + std::to_string(index) + "_";
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char* c = text; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Measured on the steady clock, so a change of the system time cannot upset the time limits in the
// tests.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// i * 7 alone repeats every 256 bytes; the i / 251 term shifts each stretch. Byte 0 is 0, while
// byte 256 is (1792 + 1) & 0xFF = 1, so a lost or swapped block shows up in a comparison.
std::vector<unsigned char> Pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A connected pair: our Socket on one end, a plain descriptor on the peer's.
struct Connected {
    // Declared before the socket because the constructor needs its port for the connection.
    Loopback loopback;
    Socket socket;
    int peer = -1;

    // The kernel completes the connection from the listen queue, so Open can return before
    // AcceptOne runs and one thread is enough. A constructor cannot use the ASSERT macros, so
    // failure is recorded and the test goes on.
    Connected() {
        EXPECT_EQ(socket.Open("127.0.0.1", loopback.PortText()), 1) << socket.GetResultCode();
        peer = loopback.AcceptOne();
    }
    // A test that closes the peer itself sets it to -1, which keeps this from closing a descriptor
    // number that may belong to something else by then.
    ~Connected() {
        if (peer >= 0)
            close(peer);
    }
};

TEST(Socket, SendOf20000BytesArrivesWholeAndReadsGetThePeersBytes) {
    Connected c;
    ASSERT_TRUE(c.socket.Connected());
    // Linux reports twice the size asked for; only a positive size is certain.
    EXPECT_GT(c.socket.GetTCPSendBufferSize(), 0);

    const std::vector<unsigned char> sent = Pattern(20000);
    // The peer reads after this returns, on the same thread, so the 20000 bytes have to fit in the
    // kernel's buffers or the send would block.
    EXPECT_EQ(c.socket.SendBinary(sent.data(), 20000), 20000);
    EXPECT_EQ(c.socket.GetResultCode(), TCNoError);
    EXPECT_EQ(ReadExactly(c.peer, 20000), sent);

    ASSERT_EQ(send(c.peer, "hello", 5, 0), 5);
    unsigned char buffer[16] = {};
    int got = 0;
    // TCP keeps no message boundaries, so the five bytes may come in several reads; the assertion
    // ends the loop on an error.
    while (got < 5) {
        int n = c.socket.ReadBinary(buffer + got, sizeof buffer - got);
        ASSERT_GT(n, 0) << c.socket.GetResultCode();
        got += n;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "hello");
    // Starting from -1 shows that the 0 checked below was really written by the call.
    int available = -1;
    EXPECT_EQ(c.socket.BytesAvailable(available), 1);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(c.socket.GetPeerIPAddress(), "127.0.0.1");
    EXPECT_EQ(c.socket.GetPeerPort(), c.loopback.PortText());
}

TEST(Socket, ReadFromASilentPeerTimesOut) {
    Connected c;
    // Two seconds in slices of one: the wait must go on past the first slice, hence the lower
    // bound of 1.5, while the upper bound leaves room for a busy machine.
    c.socket.SetTimeout(2);
    c.socket.SetAbortPollInterval(1);
    unsigned char buffer[8];
    const auto start = Clock::now();
    EXPECT_EQ(c.socket.ReadBinary(buffer, sizeof buffer), -1);
    const double elapsed = SecondsSince(start);
    EXPECT_EQ(c.socket.GetResultCode(), TCTransportTimedOut);
    EXPECT_GT(elapsed, 1.5);
    EXPECT_LT(elapsed, 10.0);
    // A timeout is not the end of input; the connection can still be read later.
    EXPECT_TRUE(c.socket.InputConnected());
}

// An abort requested from another thread ends a wait at the end of the current poll slice.
struct AbortCase {
    const char* name;
    // True blocks in Accept on a listener, false in ReadBinary on a connected socket.
    bool accept;
    // True sets the flag shared by all sockets, false the flag of the waiting socket alone.
    bool global;
};

class SocketAbort : public ::testing::TestWithParam<AbortCase> {};

// The request comes after about 300 ms and is noticed when the one-second slice ends, so the wait
// should last about a second. The bounds of 0.25 and 4 seconds rule out a wait that failed at once
// as well as one that ignored the flag.
TEST_P(SocketAbort, EndsABlockedWaitWithinOneSlice) {
    const AbortCase& param = GetParam();
    Loopback loopback;
    Socket listener;
    Socket reader;
    int peer = -1;
    Socket* waiting;
    if (param.accept) {
        ASSERT_EQ(listener.Listen("0", 5), 1);
        waiting = &listener;
    } else {
        ASSERT_EQ(reader.Open("127.0.0.1", loopback.PortText()), 1);
        peer = loopback.AcceptOne();
        waiting = &reader;
    }
    waiting->SetTimeout(0); // without limit: only the abort can end it
    waiting->SetAbortPollInterval(1);

    std::thread requester([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (param.global)
            Socket::SetGlobalAbortRequestedFlag(1);
        else
            waiting->SetAbortRequestedFlag(1);
    });
    const auto start = Clock::now();
    unsigned char buffer[8];
    // Accept takes its limit as an argument, and 0 there waits without end too. The two calls also
    // differ in how they fail: Accept returns 0, ReadBinary -1.
    const int rc = param.accept ? listener.Accept(0) : reader.ReadBinary(buffer, sizeof buffer);
    const double elapsed = SecondsSince(start);
    // Join before clearing the global flag: a requester still running could set it again and
    // cancel waits in later tests.
    requester.join();
    Socket::SetGlobalAbortRequestedFlag(0);

    EXPECT_EQ(rc, param.accept ? 0 : -1);
    EXPECT_EQ(waiting->GetResultCode(), TCCancelled);
    EXPECT_GT(elapsed, 0.25);
    EXPECT_LT(elapsed, 4.0);
    if (peer >= 0)
        close(peer);
}

INSTANTIATE_TEST_SUITE_P(Socket, SocketAbort,
                         ::testing::Values(AbortCase{"ReadGlobalFlag", false, true},
                                           AbortCase{"ReadOwnFlag", false, false},
                                           AbortCase{"AcceptGlobalFlag", true, true},
                                           AbortCase{"AcceptOwnFlag", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Socket, ConnectingToAClosedPortIsRefused) {
    const std::string port = ClosedPortText();
    Socket socket;
    EXPECT_EQ(socket.Open("127.0.0.1", port.c_str()), 0);
    EXPECT_EQ(socket.GetResultCode(), TCConnectionRefused);
    // The operating system's own error stays available next to the library's result code.
    EXPECT_EQ(socket.GetSystemErrorCode(), ECONNREFUSED);
    EXPECT_FALSE(socket.Connected());
}

TEST(Socket, PeerCloseEndsInputOnly) {
    Connected c;
    ASSERT_EQ(send(c.peer, "abc", 3, 0), 3);
    // Closes just the peer's sending direction. The three bytes already sent are still delivered
    // ahead of the end, and the peer can go on receiving.
    shutdown(c.peer, SHUT_WR);
    unsigned char buffer[8];
    int got = 0;
    while (got < 3) {
        const int n = c.socket.ReadBinary(buffer + got, sizeof buffer - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    // The first read past the data meets the end of the stream and records it on the input side
    // alone.
    EXPECT_EQ(c.socket.ReadBinary(buffer, sizeof buffer), -1);
    EXPECT_EQ(c.socket.GetResultCode(), TCEndOfFile);
    EXPECT_FALSE(c.socket.InputConnected());
    EXPECT_TRUE(c.socket.OutputConnected());
    EXPECT_TRUE(c.socket.Connected());
    // With the end recorded, a further read is turned away as not connected; the end of file is
    // reported once.
    EXPECT_EQ(c.socket.ReadBinary(buffer, sizeof buffer), -1);
    EXPECT_EQ(c.socket.GetResultCode(), TCTransportNotConnected);
    // The other direction still works.
    EXPECT_EQ(c.socket.SendBinary(reinterpret_cast<const unsigned char*>("xy"), 2), 2);
    EXPECT_EQ(ReadExactly(c.peer, 2).size(), 2u);
}

TEST(Socket, WritingToAResetPeerEndsOutputWithoutSignal) {
    // SIGPIPE keeps its default action: a send without protection would end this process.
    Connected c;
    ResetAndClose(c.peer);
    // The descriptor is already closed, so the fixture's destructor must not close it again.
    c.peer = -1;
    // The reset has to have arrived before the write; otherwise the kernel could still accept the
    // bytes and the send would succeed.
    WaitForHangUp(c.socket.GetConnectionSocket());
    const std::vector<unsigned char> bytes = Pattern(1000);
    EXPECT_EQ(c.socket.SendBinary(bytes.data(), 1000), -1);
    EXPECT_EQ(c.socket.GetResultCode(), TCEndOfFile);
    EXPECT_FALSE(c.socket.OutputConnected());
    // The next write meets the closed connection (EPIPE) and is refused the same quiet way.
    c.socket.ManageConnection(c.socket.UnmanageConnection());
    // Giving the descriptor up and taking it back cleared the recorded end of output, so this
    // write reaches the kernel again. Without that it would be stopped by the socket's own state.
    EXPECT_EQ(c.socket.SendBinary(bytes.data(), 1000), -1);
    EXPECT_EQ(c.socket.GetResultCode(), TCEndOfFile);
}

TEST(Socket, DescriptorsAboveTheSelectLimitWork) {
    // A Java process routinely holds more than 1024 descriptors.
    Loopback loopback;
    const int low = ConnectTo(loopback.Port());
    const int peer = loopback.AcceptOne();
    // Returns the lowest free descriptor from 1500 up, well past the 1024 that an fd_set can hold,
    // so a wait built on select could not handle it. The call fails when the process limit is too
    // low, and the test is then skipped.
    const int high = fcntl(low, F_DUPFD_CLOEXEC, 1500);
    if (high < 0)
        GTEST_SKIP() << "descriptor limit too low";
    // The duplicate keeps the connection open; closing the original does not end it.
    close(low);

    Socket socket;
    socket.ManageConnection(high);
    ASSERT_EQ(socket.GetConnectionSocket(), high);
    socket.SetTimeout(10);
    socket.SetAbortPollInterval(1);
    // The delay makes the read below start with nothing to receive, so it goes through the waiting
    // path and does not find the data ready.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        send(peer, "late", 4, 0);
    });
    unsigned char buffer[8] = {};
    const int n = socket.ReadBinary(buffer, 4); // waits on the high descriptor
    later.join();
    // A short read is allowed, so just the first byte is checked.
    EXPECT_GT(n, 0);
    EXPECT_EQ(buffer[0], 'l');
    const std::vector<unsigned char> bytes = Pattern(20000);
    EXPECT_EQ(socket.SendBinary(bytes.data(), 20000), 20000);
    EXPECT_EQ(ReadExactly(peer, 20000), bytes);
    close(peer);
}

TEST(Socket, ListenAndAcceptWithATimeout) {
    Socket server;
    // Port 0 lets the kernel choose a free port, which LocalPort then reads back from the
    // listening descriptor.
    ASSERT_EQ(server.Listen("0", 5), 1);
    ASSERT_TRUE(server.Listened());
    const int port = LocalPort(server.GetListenSocket());
    ASSERT_GT(port, 0);

    const auto start = Clock::now();
    EXPECT_EQ(server.Accept(1), 0);
    // Accept reports TCTimedOut, a different code from the TCTransportTimedOut of a read. The
    // listener stays usable, as the next accept shows.
    EXPECT_EQ(server.GetResultCode(), TCTimedOut);
    EXPECT_GT(SecondsSince(start), 0.5);

    Socket client;
    // The client connects through the listen queue, so it can be opened before the server accepts.
    ASSERT_EQ(client.Open("127.0.0.1", std::to_string(port).c_str()), 1);
    ASSERT_EQ(server.Accept(5), 1);
    EXPECT_TRUE(server.Connected());
    const std::vector<unsigned char> bytes = Pattern(3000);
    EXPECT_EQ(client.SendBinary(bytes.data(), 3000), 3000);
    std::vector<unsigned char> got(3000);
    int have = 0;
    while (have < 3000) {
        const int n = server.ReadBinary(got.data() + have, 3000 - have);
        ASSERT_GT(n, 0);
        have += n;
    }
    EXPECT_EQ(got, bytes);

    // One connection at a time: a second accept is refused and leaves the first alone.
    const int held = server.GetConnectionSocket();
    // Refused as an invalid argument, not as a timeout, because the socket still holds a
    // connection.
    EXPECT_EQ(server.Accept(1), 0);
    EXPECT_EQ(server.GetResultCode(), TCInvalidArgument);
    EXPECT_EQ(server.GetConnectionSocket(), held);
    EXPECT_TRUE(server.Connected());

    // Giving the descriptor up leaves it open for its new owner.
    const int given = server.UnmanageConnection();
    EXPECT_EQ(given, held);
    EXPECT_FALSE(server.Connected());
    // Nothing is left to hand out after the first call, and -1 says so.
    EXPECT_EQ(server.UnmanageConnection(), -1);
    // A successful send proves that the descriptor was handed over open; from here on the test has
    // to close it.
    EXPECT_EQ(send(given, "z", 1, MSG_NOSIGNAL), 1);
    close(given);

    Socket notListening;
    EXPECT_EQ(notListening.Accept(1), 0);
    EXPECT_EQ(notListening.GetResultCode(), TCInvalidArgument);
}

TEST(Socket, TakingOverAndGivingUpDescriptors) {
    Socket socket;
    // Taking over -1 means having no connection and counts as no error.
    socket.ManageConnection(-1);
    EXPECT_EQ(socket.GetResultCode(), TCNoError);
    EXPECT_FALSE(socket.Connected());

    Loopback loopback;
    Socket listener;
    // Release gives the listening descriptor away, so that listener is its one owner; loopback
    // still knows the port for the client below.
    listener.ManageListenSocket(loopback.Release());
    EXPECT_TRUE(listener.Listened());
    const int client = ConnectTo(loopback.Port());
    ASSERT_EQ(listener.Accept(5), 1);
    EXPECT_EQ(listener.GetPeerIPAddress(), "127.0.0.1");
    const int given = listener.UnmanageListenSocket();
    EXPECT_GE(given, 0);
    EXPECT_FALSE(listener.Listened());
    close(given);
    close(client);
}

TEST(Socket, UDPClientAndServerExchangeDatagrams) {
    Socket server;
    ASSERT_EQ(server.BindUDPServer("0"), 1);
    // A UDP server has no listening descriptor; its bound one is the connection socket.
    const int port = LocalPort(server.GetConnectionSocket());
    Socket client;
    ASSERT_EQ(client.BindUDPClient("127.0.0.1", std::to_string(port).c_str()), 1);
    EXPECT_EQ(client.SendBinary(reinterpret_cast<const unsigned char*>("datagram"), 8), 8);
    server.SetTimeout(5);
    server.SetAbortPollInterval(1);
    unsigned char buffer[32] = {};
    // A datagram arrives whole in one read, so unlike the TCP cases this needs no loop: 8 bytes
    // come back although 32 were asked for.
    EXPECT_EQ(server.ReadBinary(buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "datagram");
}

// Host texts: dotted addresses are read without the name service; anything else asks it.
struct HostCase {
    const char* host;
    int isAddress;
    // Exact number of getaddrinfo calls expected: none for a dotted address, one for a first
    // success, five when each attempt fails.
    int resolverCalls;
    bool resolves;
};

class SocketHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(SocketHost, AddressesDoNotAskTheNameService) {
    const HostCase& param = GetParam();
    EXPECT_EQ(Socket::IsIPAddress(param.host), param.isAddress);
    const int pause = Socket::GetLookupRetryPause();
    // Without a pause the five attempts of a failing name do not slow the test. The setting is
    // shared by all sockets, so the old value goes back right after the look-up.
    Socket::SetLookupRetryPause(0);
    Socket socket;
    gResolverCalls = 0;
    const in_addr_t address = socket.GetNetworkOrderIPAddrByName(param.host);
    Socket::SetLookupRetryPause(pause);
    EXPECT_EQ(gResolverCalls.load(), param.resolverCalls);
    EXPECT_EQ(address != 0, param.resolves);
    if (!param.resolves && param.isAddress) {
        EXPECT_EQ(socket.GetResultCode(), TCInvalidArgument);
    }
}

INSTANTIATE_TEST_SUITE_P(Socket, SocketHost,
                         ::testing::Values(HostCase{"10.1.2.3", 1, 0, true}, HostCase{"127.0.0.1", 1, 0, true},
                                           HostCase{"192.168.100.200", 1, 0, true},
                                           HostCase{"999.1.2.3", 1, 0, false}, HostCase{"0.0.0.0", 1, 0, false},
                                           HostCase{"1.2.3", 0, 1, true}, HostCase{"1.2.3.4.5", 0, 5, false},
                                           HostCase{"localhost", 0, 1, true}),
                         [](const auto& info) { return CaseName(info.index, info.param.host); });

// Failures of the name service: which are tried again, what they report and what the log says.
struct LookupCase {
    int error;
    int calls;
    TCResultCode result;
    const char* text;
};

class SocketLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SocketLookup, FailuresFollowTheRetryTable) {
    const LookupCase& param = GetParam();
    const int pause = Socket::GetLookupRetryPause();
    Socket::SetLookupRetryPause(0);
    ErrorLogCapture log;
    gScriptedResolverError = param.error;
    gResolverCalls = 0;
    Socket socket;
    const in_addr_t address = socket.GetNetworkOrderIPAddrByName("pacs.example");
    const int calls = gResolverCalls.load();
    const TCResultCode lookupResult = socket.GetResultCode();
    // Open looks the name up again with the same scripted error, which gives the second log entry.
    const int opened = socket.Open("pacs.example", "104");
    // Cleared before the checks, because a failed ASSERT leaves the test early and would keep
    // later look-ups failing.
    gScriptedResolverError = 0;
    Socket::SetLookupRetryPause(pause);

    EXPECT_EQ(address, 0u);
    EXPECT_EQ(calls, param.calls);
    EXPECT_EQ(lookupResult, param.result);
    EXPECT_EQ(opened, 0);
    // The open reports the look-up's own result: the caller hears that the host is unknown.
    EXPECT_EQ(socket.GetResultCode(), param.result);
    const std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u); // one per look-up
    EXPECT_NE(entries[0].find(std::string("Socket::GetNetworkOrderIPAddrByName(pacs.example): gethostbyname() unable "
                                          "to find the requested address: ") +
                              param.text),
              std::string::npos)
        << entries[0];
}

// Unknown host, temporary failure and name without address are tried five times and end as
// TCAddressNotFound; the other two give up after one call with TCLookupError.
INSTANTIATE_TEST_SUITE_P(
    Socket, SocketLookup,
    ::testing::Values(LookupCase{EAI_NONAME, 5, TCAddressNotFound, "Authoritative \"host not found\""},
                      LookupCase{EAI_AGAIN, 5, TCAddressNotFound, "Non-authoratative \"host not found\""},
                      LookupCase{EAI_NODATA, 5, TCAddressNotFound, "Found name but no address"},
                      LookupCase{EAI_FAIL, 1, TCLookupError, "Non-recoverable error"},
                      LookupCase{EAI_MEMORY, 1, TCLookupError, "Unknown error code"}),
    [](const auto& info) { return CaseName(info.index, info.param.text); });

// Port texts: digits are a number, anything else a service name.
struct PortCase {
    const char* port;
    int ok;
    // Expected port in host byte order; not looked at when ok is 0.
    int number;
};

class SocketPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(SocketPort, PortTextsAreNumbersOrServiceNames) {
    const PortCase& param = GetParam();
    Socket socket;
    in_port_t port = 0;
    // With a null protocol no protocol name is wanted back, so a null buffer of size 0 is accepted
    // here.
    EXPECT_EQ(socket.GetNetworkOrderPortByName(param.port, nullptr, port, nullptr, 0), param.ok);
    if (param.ok) {
        EXPECT_EQ(ntohs(port), param.number);
    } else {
        EXPECT_EQ(socket.Open("127.0.0.1", param.port), 0);
        EXPECT_EQ(socket.GetResultCode(), TCInvalidArgument);
        EXPECT_EQ(socket.Listen(param.port, 1), 0);
        EXPECT_EQ(socket.GetResultCode(), TCInvalidArgument);
    }
}

// "0104" is decimal 104; read as octal it would be 68. "0x68" is not all digits, so it is tried as
// a service name and fails. 65536 is one more than 16 bits hold and must not wrap to 0, and the
// long row of nines exceeds even 64 bits. "acr-nema" depends on the system's service table.
INSTANTIATE_TEST_SUITE_P(Socket, SocketPort,
                         ::testing::Values(PortCase{"40000", 1, 40000}, PortCase{"0104", 1, 104},
                                           PortCase{"65535", 1, 65535}, PortCase{"acr-nema", 1, 104},
                                           PortCase{"0x68", 0, 0}, PortCase{"65536", 0, 0},
                                           PortCase{"99999999999999999999", 0, 0}, PortCase{"", 0, 0},
                                           PortCase{"-1", 0, 0}, PortCase{"no-such-service", 0, 0}),
                         [](const auto& info) { return CaseName(info.index, info.param.port); });

TEST(Socket, PortLookUpCopiesTheProtocolOnlyWhenItFits) {
    Socket socket;
    in_port_t port = 0;
    char protocol[4] = {};
    EXPECT_EQ(socket.GetNetworkOrderPortByName("104", "tcp", port, protocol, sizeof protocol), 1);
    EXPECT_STREQ(protocol, "tcp");
    // "tcp" needs four bytes with its terminator, so a buffer of three is refused and the name is
    // not cut short.
    EXPECT_EQ(socket.GetNetworkOrderPortByName("104", "tcp", port, protocol, 3), 0);
    EXPECT_EQ(socket.GetResultCode(), TCInvalidArgument);
    EXPECT_EQ(socket.GetNetworkOrderPortByName("104", "tcp", port, nullptr, 0), 0);
    char service[8] = {};
    // A service name takes another path than digits, but the protocol is copied under the same
    // size rule.
    EXPECT_EQ(socket.GetNetworkOrderPortByName("http", "tcp", port, service, sizeof service), 1);
    EXPECT_STREQ(service, "tcp");
    EXPECT_EQ(ntohs(port), 80);
    EXPECT_EQ(socket.GetNetworkOrderPortByName("http", "tcp", port, service, 3), 0);
    EXPECT_EQ(socket.GetResultCode(), TCInvalidArgument);
}

TEST(Socket, ReverseLookUpNamesTheLoopbackPeerOrStaysQuiet) {
    Connected c;
    EXPECT_EQ(c.socket.GetPeerName(), "localhost");
    EXPECT_EQ(c.socket.GetResultCode(), TCNoError);
    // The switch is shared by all sockets. While it is off, a connected socket gives an empty
    // name; it is turned on again for later tests.
    Socket::SetEnableReverseDNSLookup(0);
    EXPECT_EQ(c.socket.GetPeerName(), "");
    Socket::SetEnableReverseDNSLookup(1);
    Socket unconnected;
    EXPECT_EQ(unconnected.GetPeerName(), "");
    EXPECT_EQ(unconnected.GetResultCode(), TCTransportNotConnected);
    EXPECT_EQ(unconnected.GetPeerIPAddress(), "");
    EXPECT_EQ(unconnected.GetResultCode(), TCTransportNotConnected);
}

TEST(Socket, NewSocketsTakeTheDefaults) {
    const int timeout = Socket::GetDefaultTimeout();
    const int poll = Socket::GetDefaultAbortPollInterval();
    EXPECT_EQ(timeout, 300);
    EXPECT_EQ(poll, 60);
    EXPECT_EQ(Socket::GetDefaultTCPSendBufferSize(), 64240);
    EXPECT_EQ(Socket::GetDefaultTCPReceiveBufferSize(), 64240);
    // A socket takes the defaults when it is constructed. They are put back straight afterwards,
    // and the socket must still report 7 and 3.
    Socket::SetDefaultTimeout(7);
    Socket::SetDefaultAbortPollInterval(3);
    Socket socket;
    Socket::SetDefaultTimeout(timeout);
    Socket::SetDefaultAbortPollInterval(poll);
    EXPECT_EQ(socket.GetTimeout(), 7);
    EXPECT_EQ(socket.GetAbortPollInterval(), 3);
    // Without a connection the configured size is reported, not one read from the kernel.
    EXPECT_EQ(socket.GetTCPSendBufferSize(), 64240);

    unsigned char byte = 0;
    // The null buffer is reported ahead of the absent connection, so arguments are checked first.
    EXPECT_EQ(socket.ReadBinary(nullptr, 1), -1);
    EXPECT_EQ(socket.GetResultCode(), TCInvalidArgument);
    EXPECT_EQ(socket.ReadBinary(&byte, 1), -1);
    EXPECT_EQ(socket.GetResultCode(), TCTransportNotConnected);
    EXPECT_EQ(socket.SendBinary(&byte, 1), -1);
    EXPECT_EQ(socket.GetResultCode(), TCTransportNotConnected);
    int available = 0;
    EXPECT_EQ(socket.BytesAvailable(available), 0);
    EXPECT_EQ(socket.GetResultCode(), TCTransportNotConnected);
    EXPECT_EQ(socket.GetSystemErrorCode(), ENOTCONN);
}

} // namespace

namespace {

TEST(Socket, TracesOpeningAndDumpsReceivedBytes) {
    std::ostringstream text;
    gTCTracer.On(text);
    gTCTracer.SetTrace(TCTrace::TCTraceSocketOpenClose);
    gTCTracer.SetTrace(TCTrace::TCTraceSocketBytesRead);
    {
        // The pair lives in its own block so that its socket closes while tracing is on; otherwise
        // the closing message would not be in the text.
        Connected c;
        ASSERT_EQ(send(c.peer, "hi\x01", 3, 0), 3);
        unsigned char buffer[3];
        int got = 0;
        // A failed read returns -1, which max turns into 0, so the position never moves backwards.
        while (got < 3)
            got += std::max(0, c.socket.ReadBinary(buffer + got, 3 - got));
    }
    gTCTracer.Clear();
    // The tracer must let go of the stream before the local object is destroyed.
    gTCTracer.Off();
    const std::string all = text.str();
    EXPECT_NE(all.find("Socket::Open(): Succeeded"), std::string::npos) << all;
    EXPECT_NE(all.find("Socket::CloseConnectionSocket(): closed connection socket ("), std::string::npos) << all;
    // Hexadecimal row, then the same bytes as characters.
    const bool oneRead = all.find("0x68 0x69 0x01 \nh    i    ____ \n") != std::string::npos;
    // When the bytes come in separate reads each one gets its own rows, so just the first byte's
    // hexadecimal and the last byte's placeholder are required.
    const bool split = all.find("0x68 ") != std::string::npos && all.find("____ \n") != std::string::npos;
    EXPECT_TRUE(oneRead || split) << all;
}

} // namespace
