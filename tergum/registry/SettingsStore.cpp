/*
 * Turns settings text into a map from folded key path to folded value name to typed bytes, and
 * answers lookups in it. Parse cuts the text into lines and stores through SetText and SetDword,
 * which both end in Set; HasKey and Find read the same map. Paths pass through FoldKeyPath and
 * names through Fold both when stored and when looked up, and the two sides have to stay alike for
 * a lookup to hit.
 */
#include "tergum/registry/SettingsStore.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace tergum {

namespace {

constexpr std::size_t kMaxKeyComponent = 255;
constexpr std::size_t kMaxValueName = 16383;
// A twenty-first problem adds one closing entry and later ones add nothing, so one Parse call
// appends at most 21 entries.
constexpr std::size_t kMaxProblems = 20;
constexpr std::string_view kMachinePrefix = "hkey_local_machine\\";

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only text is folded, so prefix must be given in lower case: "SZ:12" starts with "sz:", but a
// prefix with a capital in it would match nothing.
bool StartsWithFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldChar(text[i]) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

// Folding a folded path changes nothing, so Parse can hand its folded section back to SetText and
// SetDword.
std::string SettingsStore::FoldKeyPath(std::string_view keyPath) {
    if (keyPath.empty())
        return {};
    std::size_t componentLength = 0;
    for (char c : keyPath) {
        if (c == '\\') {
            if (componentLength == 0)
                return {};
            componentLength = 0;
        } else if (++componentLength > kMaxKeyComponent) {
            return {};
        }
    }
    // A trailing backslash gets through the loop and leaves 0 here; leading and doubled ones were
    // caught inside it.
    if (componentLength == 0)
        return {};
    return Fold(keyPath);
}

bool SettingsStore::Set(std::string_view keyPath, std::string_view name, Value value) {
    const std::string key = FoldKeyPath(keyPath);
    if (key.empty() || name.size() > kMaxValueName)
        return false;
    // Runs after both checks, so a refused value leaves no empty key behind.
    keys_[key][Fold(name)] = std::move(value);
    return true;
}

bool SettingsStore::SetText(std::string_view keyPath, std::string_view name, std::string_view text) {
    Value value{SettingType::Text, std::string(text)};
    value.bytes.push_back('\0');
    return Set(keyPath, name, std::move(value));
}

bool SettingsStore::SetDword(std::string_view keyPath, std::string_view name, std::uint32_t number) {
    Value value{SettingType::Dword, std::string(4, '\0')};
    // Lowest byte first whatever the host's byte order: 0x0102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        value.bytes[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFFu);
    return Set(keyPath, name, std::move(value));
}

bool SettingsStore::HasKey(std::string_view keyPath) const {
    const std::string key = FoldKeyPath(keyPath);
    if (key.empty())
        return false;
    if (keys_.count(key) != 0)
        return true;
    // The added backslash keeps neighbours apart: below "a\b" lies "a\b\c" but not "a\bc". Keys
    // with this prefix stand together in the sorted map, so looking at the first candidate is
    // enough.
    const std::string below = key + '\\';
    const auto next = keys_.lower_bound(below);
    return next != keys_.end() && next->first.compare(0, below.size(), below) == 0;
}

// An invalid path folds to the empty string, which is not stored as a key, and so ends in null.
// The pointer leads into the map and must not outlive the store.
const SettingsStore::Value* SettingsStore::Find(std::string_view keyPath, std::string_view name) const {
    const auto key = keys_.find(FoldKeyPath(keyPath));
    if (key == keys_.end())
        return nullptr;
    const auto value = key->second.find(Fold(name));
    return value == key->second.end() ? nullptr : &value->second;
}

SettingsStore SettingsStore::Parse(std::string_view text, std::vector<std::string>* problems) {
    SettingsStore store;
    std::size_t problemCount = 0;
    auto problem = [&](std::size_t line, const char* reason) {
        ++problemCount;
        if (problems == nullptr)
            return;
        if (problemCount <= kMaxProblems)
            problems->push_back("line " + std::to_string(line) + ": " + reason);
        else if (problemCount == kMaxProblems + 1)
            problems->push_back("further lines skipped");
    };

    // Left in place, the UTF-8 byte order mark would hide the opening bracket of a header on the
    // first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::string section; // folded key path of the current section; empty outside a valid one
    bool inSection = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline end is npos, and end + 1 would wrap to 0 and keep the loop from
        // ending.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        // Tells what kind of line this is; a value is cut from line itself, so that the trailing
        // blanks of a text survive.
        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';')
            continue;

        if (trimmed.front() == '[') {
            // Cleared before the checks, so that values after a bad header are reported instead of
            // landing in the section before it.
            inSection = false;
            if (trimmed.size() < 2 || trimmed.back() != ']') {
                problem(lineNumber, "section header without a closing bracket");
                continue;
            }
            std::string_view path = trimmed.substr(1, trimmed.size() - 2);
            if (StartsWithFolded(path, kMachinePrefix))
                path.remove_prefix(kMachinePrefix.size());
            section = FoldKeyPath(path);
            if (section.empty()) {
                problem(lineNumber, "section header is not a key path");
                continue;
            }
            store.keys_[section]; // a declared key exists even without values
            inSection = true;
            continue;
        }

        // The first sign splits the line, so "A = sz:b=c" gives the name "A" and the text "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem(lineNumber, "line is neither a section nor a value");
            continue;
        }
        if (!inSection) {
            problem(lineNumber, "value outside a valid section");
            continue;
        }
        const std::string_view name = TrimBlanks(line.substr(0, equals));
        std::string_view data = line.substr(equals + 1);
        while (!data.empty() && IsBlank(data.front()))
            data.remove_prefix(1);
        if (name.empty()) {
            problem(lineNumber, "value without a name");
            continue;
        }
        if (StartsWithFolded(data, "sz:")) {
            data.remove_prefix(3);
            if (data.find('\0') != std::string_view::npos) {
                problem(lineNumber, "text value holds a NUL byte");
                continue;
            }
            // The section is already a valid path, so an over-long name is the one reason left for
            // a refusal.
            if (!store.SetText(section, name, data))
                problem(lineNumber, "value name too long");
        } else if (StartsWithFolded(data, "dword:")) {
            const std::string_view digits = TrimBlanks(data.substr(6));
            std::uint32_t number = 0;
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
            // from_chars stops at the first character that is no hexadecimal digit, so the end
            // check is what refuses "12G" and also "0x10", where it stops at the x. The length
            // check refuses "000000001" although its value would fit.
            if (digits.empty() || digits.size() > 8 || parsed.ec != std::errc() ||
                parsed.ptr != digits.data() + digits.size()) {
                problem(lineNumber, "dword value is not 1 to 8 hexadecimal digits");
                continue;
            }
            if (!store.SetDword(section, name, number))
                problem(lineNumber, "value name too long");
        } else {
            problem(lineNumber, "value without a type (sz: or dword:)");
        }
    }
    return store;
}

} // namespace tergum
