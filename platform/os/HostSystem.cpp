/*
 * Decides whether the kernel is 64-bit by comparing its machine name with a fixed list, and
 * combines that with this process's pointer size.
 */
#include "platform/os/HostSystem.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string KernelMachine() {
    if (const char* machine = std::getenv("QN_KERNEL_MACHINE"))
        return machine;
    struct utsname names {};
    // A failed call gives an empty name, which matches no list entry, so the system counts as not
    // 64-bit.
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

} // namespace

bool HostSystem::sixtyFourBitSystem() {
    static const char* const kSixtyFourBit[] = {"x86_64",  "amd64", "aarch64",    "arm64",  "ppc64",
                                                "ppc64le", "s390x", "riscv64",    "mips64", "sparc64",
                                                "ia64",    "alpha", "loongarch64"};
    const std::string machine = KernelMachine();
    for (const char* name : kSixtyFourBit) {
        if (machine == name)
            return true;
    }
    return false;
}

bool HostSystem::thirtyTwoBitProcessOnSixtyFourBitSystem() {
    return sizeof(void*) == 4 && sixtyFourBitSystem();
}
