#pragma once

#include <cstdint>

// The machine's memory in whole MiB, as the launchers size the Java heap from it.
//
// installedMiB() is the sum of the installed memory blocks (the hardware inventory); physicalMiB() is
// the total physical memory the kernel reports (the memory status). Each answers 0 when it cannot tell.
// Tests set QN_INSTALLED_MEMORY_MIB and QN_PHYSICAL_MEMORY_MIB to a decimal number of MiB to stand in
// for either answer; a value that is not a plain decimal number counts as a failed query (0).
class InstalledMemory {
public:
    static std::uint64_t installedMiB();
    static std::uint64_t physicalMiB();
};
