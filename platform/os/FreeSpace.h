#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The space the user may still fill on the volume of a folder. QN_FREE_SPACE in the environment stands in
// for it below given folders: "FOLDER=BYTES" entries separated by ";", the longest folder that holds the
// path counts ("/tmp/a=1000;/tmp/a/b=999999999").
class FreeSpace {
public:
    // Nothing when it cannot be told.
    static std::optional<std::uint64_t> availableBytes(const std::string& folder);
};
