#include "tagcore/dictionary/MUIDFactory.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "tagcore/foundation/MutexWhileInScope.h"

namespace {

unsigned long long NowSeconds() {
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// The dotted text of this host's first IPv4 address other than loopback, or empty. Taken from the
// interfaces rather than a name lookup, so that loading the library never waits on a resolver.
RWCString HostAddress() {
    RWCString text;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return text;
    for (struct ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const struct sockaddr_in* in = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue;
        char buffer[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer)) {
            text = buffer;
            break;
        }
    }
    freeifaddrs(list);
    return text;
}

RWCString Decimal(unsigned long long value) {
    // Unsigned, so there is no sign; no leading zeros; "1" stands for 0.
    if (value == 0)
        return RWCString("1");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu", value);
    return RWCString(buffer);
}

} // namespace


MUIDFactory::MUIDFactory() : itsRoot(itsDefaultRoot) {
    unsigned seed = GetStartupSeed();
    MutexWhileInScope lock(itsMutex);
    itsRandomNumberGenerator.SetSeed(seed);
}

MUIDFactory::MUIDFactory(const RWCString& root) : itsRoot(root) {
    unsigned seed = GetStartupSeed();
    MutexWhileInScope lock(itsMutex);
    itsRandomNumberGenerator.SetSeed(seed);
}

MUIDFactory& MUIDFactory::GetInstance() { return itsInstance; }

unsigned MUIDFactory::GetStartupSeed() {
    RWCString address = HostAddress();
    unsigned hash = address.isNull() ? 0u : address.hash();
    unsigned long long ms = static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    unsigned seed = hash ^ static_cast<unsigned>(ms) ^ static_cast<unsigned>(std::clock());
    // Two processes of one host seeded in the same millisecond must not draw the same numbers.
    seed ^= static_cast<unsigned>(::getpid()) * 2654435761u;
    return seed != 0 ? (seed | 1u) : 4357u;
}

unsigned MUIDFactory::GetRandomNumber() {
    MutexWhileInScope lock(itsMutex);
    return itsRandomNumberGenerator.GetRandomNumber();
}

RWCString MUIDFactory::GetUID() {
    if (itsRoot.isNull())
        return RWCString();
    MutexWhileInScope lock(itsMutex);
    unsigned long long t = 0;
    for (;;) {
        t = NowSeconds();
        if (t < itsLastTime) {
            t = NowSeconds();
            if (t < itsLastTime)
                t = itsLastTime;
        }
        if (t > itsLastTime) {
            itsLastTime = t;
            itsCounter = 1;
            break;
        }
        // Same second, or the clock went back: count on. After 65536 UIDs in one second, wait for
        // the next second (still holding the lock, so no other caller can take this second).
        unsigned before = itsCounter++;
        if (before < 0x10000u)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    unsigned random = GetRandomNumber();

    std::time_t seconds = static_cast<std::time_t>(t);
    struct tm local;
    localtime_r(&seconds, &local);
    char date[32];
    char time[32];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    std::strftime(time, sizeof time, "%H%M%S", &local);
    const char* d = date;
    while (*d == '0')
        ++d;

    RWCString uid(itsRoot);
    uid += ".";
    uid += Decimal(random);
    uid += ".";
    uid += d;
    uid += time;
    uid += ".";
    uid += Decimal(itsCounter);
    if (uid.length() > 64)
        return RWCString();
    return uid;
}
