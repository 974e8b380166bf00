#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tergum {

// Value types, numbered as the registry numbers them: only text values are read as settings; a
// double-word value exists so that a value of the wrong type can be stored and seen to be ignored.
enum class SettingType : std::uint32_t { Text = 1, Dword = 4 };

// A tree of keys holding typed values, standing in for the registry under the local machine.
//
// Key paths are backslash-separated ("Software\Lumeta\Tergum\GE"); key paths and value names compare
// without regard to ASCII case, as the registry compares them. A key exists when it was declared or
// when a key below it was. A text value's bytes end with its terminating NUL, as the registry
// stores them, so a 259-character text takes 260 bytes.
//
// The text form, read by Parse, is a file of sections:
//
//     # a comment (also ';')
//     [Software\Lumeta\Tergum]
//     ImageSize = sz:128
//     Debug = dword:00000003
//
// "sz:" takes the rest of the line verbatim (leading and trailing blanks included, a final CR
// dropped); "dword:" takes one to eight hexadecimal digits. A repeated section adds to the key; a
// repeated value replaces the earlier one. Lines that do not parse are skipped and reported.
class SettingsStore {
public:
    struct Value {
        SettingType type = SettingType::Text;
        std::string bytes;
    };

    // The parsed store; each skipped line is described in problems (line number and reason).
    static SettingsStore Parse(std::string_view text, std::vector<std::string>* problems);

    // False when the path is not a valid key path (an empty or over-long component).
    bool SetText(std::string_view keyPath, std::string_view name, std::string_view text);
    bool SetDword(std::string_view keyPath, std::string_view name, std::uint32_t value);

    bool HasKey(std::string_view keyPath) const;
    // The value, or null when the key or the value does not exist.
    const Value* Find(std::string_view keyPath, std::string_view name) const;

    // The folded form of a key path, empty when the path is not valid: components of 1 to 255
    // characters separated by single backslashes.
    static std::string FoldKeyPath(std::string_view keyPath);

private:
    bool Set(std::string_view keyPath, std::string_view name, Value value);

    std::map<std::string, std::map<std::string, Value>> keys_;
};

} // namespace tergum
