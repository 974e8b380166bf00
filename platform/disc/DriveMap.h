#pragma once

#include <string>
#include <vector>

// Which device a location lies on: the mounted file systems of this machine (/proc/self/mountinfo) and the
// simulated recorders (RecorderTable), the mount folder that is the longest leading part of the location
// deciding, compared component by component without regard to case; a recorder wins over a mount of the
// same folder. Every absolute path lies on some device; a relative one, or an empty one, on none.
class DriveMap {
public:
    // Reads the mounts and the recorder table; false with the reason when either cannot be read.
    bool load(std::string& error);
    // The device of the location; false when it lies on none.
    bool devicePathOf(const std::string& location, std::string& device) const;

private:
    struct Mount {
        std::string folder;
        std::string device;
    };
    std::vector<Mount> itsMounts;
};
