#pragma once

// A lock that lets one process per user hold a name: the stand-in for a named mutex that a program takes
// to run only once. The lock is a file in a folder only the user can write to (XDG_RUNTIME_DIR when it is
// the user's own private folder, else the user's local settings folder), locked with an open-file lock
// that the system releases when the process ends. Another user can neither take nor block it.
class UserLock {
public:
    enum class Outcome {
        Taken,         // this process holds the name now, until it ends
        HeldElsewhere, // another process of the user holds it
        Unavailable,   // no lock could be made (no private folder): the caller goes on as if taken
    };
    static Outcome take(const char* name);
};
