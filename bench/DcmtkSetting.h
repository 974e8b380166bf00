#pragma once

// The setting dcmtk's network programs are started with in the benchmarks. They switch Nagle's algorithm
// off only when TCP_NODELAY=1 is in their environment; started without it (their default), each of their
// messages that leaves in two writes waits on the peer's delayed acknowledgement of the first. The
// benchmarks compare with dcmtk at its best (TCP_NODELAY=1) and, where the issue is the stall itself,
// with its default as well.

#include <cstdlib>
#include <string>

namespace bench_dcmtk {

// While the object lives, every program started gets TCP_NODELAY=1 (noDelay true) or no TCP_NODELAY at
// all (false); the environment before is put back when it goes.
class DcmtkNoDelay {
public:
    explicit DcmtkNoDelay(bool noDelay) {
        if (const char* before = std::getenv("TCP_NODELAY")) {
            itsHadValue = true;
            itsValue = before;
        }
        if (noDelay)
            setenv("TCP_NODELAY", "1", 1);
        else
            unsetenv("TCP_NODELAY");
    }
    ~DcmtkNoDelay() {
        if (itsHadValue)
            setenv("TCP_NODELAY", itsValue.c_str(), 1);
        else
            unsetenv("TCP_NODELAY");
    }
    DcmtkNoDelay(const DcmtkNoDelay&) = delete;
    DcmtkNoDelay& operator=(const DcmtkNoDelay&) = delete;

    // The setting in words, for the printed figures.
    static const char* Describe(bool noDelay) { return noDelay ? "TCP_NODELAY=1" : "default (Nagle on)"; }

private:
    bool itsHadValue = false;
    std::string itsValue;
};

} // namespace bench_dcmtk
