#pragma once

// The kind of system the process runs on: whether the kernel is a 64-bit one and whether this process is
// a 32-bit program running on it. The kernel's machine name comes from uname(); QN_KERNEL_MACHINE in the
// environment stands in for it (for example "i686" for a 32-bit system).
class HostSystem {
public:
    // Whether the kernel is a 64-bit kernel.
    static bool sixtyFourBitSystem();
    // Whether this process is a 32-bit program on a 64-bit kernel.
    static bool thirtyTwoBitProcessOnSixtyFourBitSystem();
};
