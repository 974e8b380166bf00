/*
 * Builds a list of mount folders with their devices and finds the device for a location by the
 * longest mount folder that leads it. The recorders go into the list first and the system's mounts
 * after them, and the lookup relies on that order to settle ties. Loading must come before any
 * lookup, as an empty list matches nothing.
 */
#include "platform/disc/DriveMap.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/disc/DiscNames.h"
#include "platform/disc/RecorderTable.h"

namespace {

// Mount folders in mountinfo write blanks, tabs, line breaks and backslashes as octal escapes.
std::string Unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a blank. A first digit of at most 3 keeps the
        // value within one byte; a backslash without three such digits is copied as it is.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' &&
            text[i + 1] <= '3' && text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' &&
            text[i + 3] <= '7') {
            plain.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

} // namespace

bool DriveMap::load(std::string& error) {
    itsMounts.clear();
    RecorderTable recorders;
    if (!recorders.load(RecorderTable::path(), error))
        return false;
    for (const RecorderEntry& entry : recorders.entries())
        itsMounts.push_back({entry.mount, entry.device});
    std::ifstream mounts("/proc/self/mountinfo");
    if (!mounts) {
        error = "cannot read /proc/self/mountinfo";
        return false;
    }
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        // The number of optional fields before the "-" varies from line to line, so the device is
        // found by counting from the dash: the file system type comes first, then the source. The
        // mount folder is at a fixed place, the fifth field.
        std::size_t dash = 0;
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        if (words.size() < 5 || dash + 2 >= words.size())
            continue;
        itsMounts.push_back({Unescape(words[4]), Unescape(words[dash + 2])});
    }
    return true;
}

bool DriveMap::devicePathOf(const std::string& location, std::string& device) const {
    device.clear();
    if (location.empty() || location[0] != '/')
        return false;
    const std::vector<std::string> target = disc_names::PathComponents(location);
    std::size_t best = 0;
    bool found = false;
    for (const Mount& mount : itsMounts) {
        const std::vector<std::string> folder = disc_names::PathComponents(mount.folder);
        // A folder of equal length does not replace the one found, so the earlier entry wins. The
        // found flag is needed because "/" has no components: it matches with a length of 0, the
        // same value best starts with.
        if ((found && folder.size() <= best) || !disc_names::LeadsPath(folder, target))
            continue;
        found = true;
        best = folder.size();
        device = mount.device;
    }
    return found;
}
