/*
 * Parses the recorder table, looks recorders up by device and rewrites one recorder's line after a
 * burn. Loading and rewriting share one line parser, so they agree on the field syntax. A load
 * collects its entries aside and publishes them only once the whole file has passed. Rewriting
 * works from the file and not from loaded entries, so a table already in memory keeps its old
 * counts until it is loaded again.
 */
#include "platform/disc/RecorderTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/disc/DiscNames.h"

namespace {

bool ParseCount(const std::string& text, std::uint64_t& value) {
    // Nineteen digits at most keep the sum within 64 bits: 9999999999999999999 is below
    // 18446744073709551615, so the multiplication below cannot wrap. On failure value may hold a
    // partial count, as "12x" leaves 12.
    if (text.empty() || text.size() > 19)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// Fills the entry field by field, so after a false return it is half filled and must be dropped.
// Words are split at white space, so a folder name containing a space cannot be written in the
// table.
bool ParseLine(const std::string& line, RecorderEntry& entry, std::string& error) {
    std::istringstream words(line);
    std::string word;
    std::vector<std::string> seen;
    while (words >> word) {
        const std::size_t equals = word.find('=');
        // The split is at the first '=', so a value may contain further ones, while "=x" is
        // refused for its empty key.
        if (equals == std::string::npos || equals == 0) {
            error = "\"" + word + "\" is no key=value field";
            return false;
        }
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        for (const std::string& earlier : seen)
            if (earlier == key) {
                error = "the field " + key + " is repeated";
                return false;
            }
        seen.push_back(key);
        if (key == "device") {
            entry.device = value;
        } else if (key == "mount" || key == "out") {
            if (value.empty() || value[0] != '/') {
                error = "the field " + key + " needs an absolute folder";
                return false;
            }
            (key == "mount" ? entry.mount : entry.out) = value;
        } else if (key == "media") {
            if (value != "present" && value != "absent") {
                error = "media is present or absent, not \"" + value + "\"";
                return false;
            }
            entry.present = value == "present";
        } else if (key == "free" || key == "next") {
            if (!ParseCount(value, key == "free" ? entry.freeBlocks : entry.nextBlock)) {
                error = "the field " + key + " needs a block count";
                return false;
            }
        } else {
            error = "unknown field " + key;
            return false;
        }
    }
    for (const char* required : {"device", "mount", "media", "out"}) {
        bool found = false;
        for (const std::string& key : seen)
            found = found || key == required;
        if (!found) {
            error = std::string("the field ") + required + " is missing";
            return false;
        }
    }
    // The loop above looks for keys, not values, so a bare "device=" gets past it and is caught
    // here. Empty mount and out values were already refused for lacking the leading '/'.
    if (entry.device.empty()) {
        error = "the field device is empty";
        return false;
    }
    return true;
}

// Compares components instead of text, so "/M" and "/m/" are one folder. The equal count keeps a
// nested folder such as /media/cdrom/inner distinct from /media/cdrom.
bool SameFolder(const std::string& left, const std::string& right) {
    const std::vector<std::string> a = disc_names::PathComponents(left), b = disc_names::PathComponents(right);
    return a.size() == b.size() && disc_names::LeadsPath(a, b);
}

} // namespace

std::string RecorderTable::path() {
    const char* named = std::getenv("QN_DISC_RECORDERS");
    // A variable that is set but empty counts as unset.
    return named && *named ? named : "/etc/quorin/disc-recorders";
}

bool RecorderTable::load(const std::string& path, std::string& error) {
    // Cleared before anything can fail, so a failed load leaves an empty table and not the
    // previous one.
    itsEntries.clear();
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the recorder table " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    unsigned number = 0;
    std::vector<RecorderEntry> entries;
    while (std::getline(in, line)) {
        ++number;
        // Without this, a blank line ending in CR LF would not look blank below and would fail in
        // ParseLine for its missing fields.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        RecorderEntry entry;
        std::string reason;
        if (!ParseLine(line, entry, reason)) {
            error = path + " line " + std::to_string(number) + ": " + reason;
            return false;
        }
        for (const RecorderEntry& other : entries) {
            if (other.device == entry.device || SameFolder(other.mount, entry.mount)) {
                error = path + " line " + std::to_string(number) + ": the device or mount folder is named twice";
                return false;
            }
        }
        entries.push_back(entry);
    }
    // getline stops at a read error as it does at the end of the file; this keeps a partly read
    // table from being accepted.
    if (in.bad()) {
        error = "cannot read the recorder table " + path;
        return false;
    }
    itsEntries = std::move(entries);
    return true;
}

// The pointer leads into itsEntries, so it is valid only until the next load or the end of the
// table; null when no entry matches.
const RecorderEntry* RecorderTable::findByDevice(const std::string& device) const {
    for (const RecorderEntry& entry : itsEntries)
        if (disc_names::SameIgnoringCase(entry.device, device))
            return &entry;
    return nullptr;
}

bool RecorderTable::markWritten(const std::string& path, const std::string& device, std::uint64_t usedBlocks,
                                std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the recorder table " + path;
        return false;
    }
    std::ostringstream written;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        RecorderEntry entry;
        std::string reason;
        const std::size_t first = line.find_first_not_of(" \t");
        // Unlike load(), a line that does not parse is no error here: it is copied through
        // unchanged, as are comments and blank lines.
        if (first != std::string::npos && line[first] != '#' && ParseLine(line, entry, reason) &&
            entry.device == device && !found) {
            found = true;
            // The line is rebuilt from the parsed fields in a fixed order, so its own spacing is
            // lost. With next=2 and 7 used blocks it becomes free=0 next=9.
            written << "device=" << entry.device << " mount=" << entry.mount << " media=present free=0 next="
                    << entry.nextBlock + usedBlocks << " out=" << entry.out << "\n";
            continue;
        }
        written << line << "\n";
    }
    in.close();
    if (!found) {
        error = "the recorder " + device + " is no longer in " + path;
        return false;
    }
    // The temporary file sits beside the table, so the rename stays within one folder and readers
    // see either the old table or the new one.
    const std::string temporary = path + ".new";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = written.str();
    std::size_t done = 0;
    // write may take fewer bytes than offered, so each turn continues at done. An error or a zero
    // count leaves done short, which the completeness test below notices.
    while (done < text.size()) {
        const ssize_t put = ::write(descriptor, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    // The data is flushed before the rename, so the table's name is not moved onto contents that
    // have yet to reach the disk.
    const bool complete = done == text.size() && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
