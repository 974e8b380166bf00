/*
 * Tells how many bytes can still be written below a folder, taking the environment setting first
 * and asking the file system with statvfs when no entry holds the folder.
 */
#include "platform/os/FreeSpace.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <string_view>

namespace {

// Compares whole path components: "/tmp/a" holds "/tmp/a" and "/tmp/a/x" but not "/tmp/ab". The
// root keeps its slash.
bool Holds(std::string_view folder, std::string_view path) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

std::optional<std::uint64_t> Decimal(std::string_view text) {
    // Nineteen digits stay below 2^64, so the sum cannot overflow.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

} // namespace

std::optional<std::uint64_t> FreeSpace::availableBytes(const std::string& folder) {
    if (const char* setting = std::getenv("QN_FREE_SPACE")) {
        std::string_view rest = setting;
        std::size_t best = 0;
        std::optional<std::uint64_t> answer;
        bool matched = false;
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            const std::string_view item = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // The last "=" splits the entry, so a folder name may contain one.
            const std::size_t equals = item.rfind('=');
            if (equals == std::string_view::npos || equals == 0)
                continue;
            const std::string_view prefix = item.substr(0, equals);
            // Strictly longer wins, so the first of two equally long folders counts.
            if (Holds(prefix, folder) && (!matched || prefix.size() > best)) {
                matched = true;
                best = prefix.size();
                answer = Decimal(item.substr(equals + 1));
            }
        }
        // A matching entry with an unreadable number yields nothing instead of falling back to the
        // volume.
        if (matched)
            return answer;
    }
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    // Widened before multiplying, so the product is computed in 64 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}
