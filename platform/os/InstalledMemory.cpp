/*
 * Answers two memory queries in whole MiB, one by adding up the memory blocks in sysfs, the other
 * through sysinfo(). Each query looks first at its environment variable; when that is set, its
 * number ends the query, even a 0, and the system is not asked. Failures on either path also come
 * back as 0, so a caller cannot tell them from an override of 0.
 */
#include "platform/os/InstalledMemory.h"

#include <sys/sysinfo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A decimal override from the environment; nullopt when the variable is unset.
std::optional<std::uint64_t> overrideFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    if (*text == '\0') {
        return 0;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return 0;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        // Tested before multiplying, so value * 10 + digit cannot wrap. With value
        // 1844674407370955161 a digit 5 gives exactly UINT64_MAX and passes, while a digit 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return 0;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::string> firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

// Sum of the online memory blocks under /sys/devices/system/memory.
std::uint64_t onlineMemoryBlocksMiB() {
    const std::filesystem::path base = "/sys/devices/system/memory";
    const auto blockText = firstLine(base / "block_size_bytes");
    if (!blockText) {
        return 0;
    }
    std::uint64_t blockBytes = 0;
    try {
        // The kernel writes the size in hexadecimal without a prefix: "8000000" becomes 134217728
        // bytes, 128 MiB.
        blockBytes = std::stoull(*blockText, nullptr, 16);
    } catch (const std::exception&) {
        return 0;
    }
    std::error_code ec;
    std::uint64_t blocks = 0;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("memory", 0) != 0 || name.size() == 6 ||
            name.find_first_not_of("0123456789", 6) != std::string::npos) {
            continue;
        }
        // Blocks without an "online" file cannot be taken off line, so they are always present.
        const auto online = firstLine(it->path() / "online");
        if (!online || *online == "1") {
            ++blocks;
        }
    }
    // A listing that broke off gives 0 rather than a sum that is too small. blockBytes is tested
    // for zero before it divides.
    if (ec || blocks == 0 || blockBytes == 0 || blocks > UINT64_MAX / blockBytes) {
        return 0;
    }
    return blocks * blockBytes / kMiB;
}

}  // namespace

std::uint64_t InstalledMemory::installedMiB() {
    if (const auto value = overrideFromEnvironment("QN_INSTALLED_MEMORY_MIB")) {
        return *value;
    }
    return onlineMemoryBlocksMiB();
}

std::uint64_t InstalledMemory::physicalMiB() {
    if (const auto value = overrideFromEnvironment("QN_PHYSICAL_MEMORY_MIB")) {
        return *value;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return 0;
    }
    // totalram counts units of mem_unit bytes, not bytes.
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit / kMiB;
}
