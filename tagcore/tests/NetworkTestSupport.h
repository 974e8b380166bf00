#pragma once

// Plain-descriptor peers on 127.0.0.1 for the socket and transport tests.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace network_test {

inline int LocalPort(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return -1;
    return ntohs(address.sin_port);
}

inline sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on 127.0.0.1 with an ephemeral port.
class Loopback {
public:
    Loopback() {
        itsHandle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        EXPECT_EQ(bind(itsHandle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(itsHandle, 8), 0);
        itsPort = LocalPort(itsHandle);
    }
    ~Loopback() {
        if (itsHandle >= 0)
            close(itsHandle);
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    int Port() const { return itsPort; }
    std::string PortText() const { return std::to_string(itsPort); }
    int AcceptOne() { return accept4(itsHandle, nullptr, nullptr, SOCK_CLOEXEC); }
    // Hands the listening descriptor over; this object no longer closes it.
    int Release() {
        const int handle = itsHandle;
        itsHandle = -1;
        return handle;
    }

private:
    int itsHandle = -1;
    int itsPort = 0;
};

// A listener on a free port of 127.0.0.1 that takes one connection on a thread of its own and hands its
// descriptor to serve, which then owns it.
class OneConnection {
public:
    explicit OneConnection(std::function<void(int)> serve) {
        itsThread = std::thread([this, serve] {
            const int fd = itsLoopback.AcceptOne();
            if (fd >= 0)
                serve(fd);
        });
    }
    ~OneConnection() { Join(); }
    OneConnection(const OneConnection&) = delete;
    OneConnection& operator=(const OneConnection&) = delete;

    int Port() const { return itsLoopback.Port(); }
    std::string PortText() const { return itsLoopback.PortText(); }
    void Join() {
        if (itsThread.joinable())
            itsThread.join();
    }

private:
    Loopback itsLoopback;
    std::thread itsThread;
};

inline int ConnectTo(int port) {
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(port);
    EXPECT_EQ(connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return handle;
}

// A port on 127.0.0.1 that nobody listens on.
inline std::string ClosedPortText() {
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int port = LocalPort(handle);
    close(handle);
    return std::to_string(port);
}

inline std::vector<unsigned char> ReadExactly(int handle, size_t count) {
    std::vector<unsigned char> bytes(count);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = recv(handle, bytes.data() + got, count - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Closes with a reset instead of an orderly end.
inline void ResetAndClose(int handle) {
    linger hard{1, 0};
    setsockopt(handle, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(handle);
}

// Waits (at most 5 s) until the peer's reset or close has reached the descriptor.
inline void WaitForHangUp(int handle) {
    pollfd entry{handle, POLLIN, 0};
    poll(&entry, 1, 5000);
}

} // namespace network_test
