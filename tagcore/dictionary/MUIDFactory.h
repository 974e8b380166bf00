#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/MTRandomGenerator.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// Makes new UIDs: root "." random number "." local date and time to the second "." counter.
// The counter keeps UIDs of one second apart; at most 65536 are made per second, after which the
// caller waits for the next second. All factories share one generator, one clock and one counter.
class TAGCORE_API MUIDFactory {
public:
    MUIDFactory();
    explicit MUIDFactory(const RWCString& root);
    MUIDFactory(const MUIDFactory& other) = default;
    MUIDFactory& operator=(const MUIDFactory& other) = default;

    // A new UID; empty when the root is empty or the UID would exceed 64 characters. Thread-safe.
    RWCString GetUID();

    const RWCString& GetRoot() const { return itsRoot; }
    void SetRoot(const RWCString& root) { itsRoot = root; }
    // The root of factories constructed afterwards.
    const RWCString& GetDefaultRoot() const { return itsDefaultRoot; }
    void SetDefaultRoot(const RWCString& root) { itsDefaultRoot = root; }

    static MUIDFactory& GetInstance();

protected:
    // A seed from the host's address, the clock, the processor time and the process.
    static unsigned GetStartupSeed();
    static unsigned GetRandomNumber();

private:
    RWCString itsRoot;

    // Built in this order; itsInstance last, since its construction reseeds the generator.
    static RWCString itsDefaultRoot;
    static MTRandomGenerator itsRandomNumberGenerator;
    static Mutex itsMutex;
    // Seconds since 1970 of the last UID made (the load time at first).
    static unsigned long long itsLastTime;
    static unsigned itsCounter;
    static MUIDFactory itsInstance;
};
