/*
 * Chooses the threshold type and shutter behaviour for a manufacturer text from two sources: a
 * recognised text in the settings wins, and otherwise the built-in table answers. Threshold and
 * Shutter each make one such choice through Lookup and RowFor; the Resolve methods call them for
 * the whole text and, on NotFound, once more for its first word. Nothing is kept between calls.
 */
#include "tergum/settings/ManufacturerProfile.h"

#include "tergum/registry/SettingText.h"
#include "tergum/registry/SettingsKey.h"

namespace tergum {

namespace {

struct TableRow {
    const char* key;
    ThresholdType threshold;
    ShutterBehaviour shutter;
};

// The first row has to stay first, since RowFor falls back to it. It is also the one row that
// gives NotFound, which is what sends the Resolve methods on to the first word.
constexpr TableRow kRows[] = {
    {"NoMatch", ThresholdType::NotFound, ShutterBehaviour::NotFound},
    {"Fischer", ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
    {"Fuji", ThresholdType::MinEntropy, ShutterBehaviour::Remove},
    {"GE", ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
    {"Konica", ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
    {"Lorad", ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
};

const TableRow& RowFor(std::string_view manufacturer) {
    for (const TableRow& row : kRows) {
        if (SettingText::EqualsIgnoringCase(manufacturer, row.key))
            return row;
    }
    return kRows[0];
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::string ManufacturerProfile::Lookup(std::string_view manufacturer, std::string_view valueName) {
    // The text is appended as it stands. An empty one leaves a trailing backslash, which
    // SettingsStore does not accept as a key path.
    std::string path(kTergumKeyPath);
    path += '\\';
    path += manufacturer;
    SettingsKey key;
    std::string text;
    // Clearing makes every failure look the same to the callers, whatever a failed read left in
    // text.
    if (!key.Open(path) || !key.ReadText(valueName, text))
        text.clear();
    key.Close();
    return text;
}

ThresholdType ManufacturerProfile::Threshold(std::string_view manufacturer) {
    // NotFound has no text here, so a setting cannot select it; it comes from the table alone.
    static constexpr struct {
        const char* text;
        ThresholdType type;
    } kTexts[] = {{"Otsu", ThresholdType::Otsu},           {"MinPlus1", ThresholdType::MinPlus1},
                  {"MinPlus5", ThresholdType::MinPlus5},   {"MinEntropy", ThresholdType::MinEntropy},
                  {"Default", ThresholdType::Default},     {"Custom", ThresholdType::Custom}};
    const std::string text = Lookup(manufacturer, "Threshold");
    for (const auto& entry : kTexts) {
        if (SettingText::EqualsIgnoringCase(text, entry.text))
            return entry.type;
    }
    return RowFor(manufacturer).threshold;
}

ShutterBehaviour ManufacturerProfile::Shutter(std::string_view manufacturer) {
    const std::string text = Lookup(manufacturer, "Shutter");
    if (SettingText::EqualsIgnoringCase(text, "Remove"))
        return ShutterBehaviour::Remove;
    if (SettingText::EqualsIgnoringCase(text, "Ignore"))
        return ShutterBehaviour::Ignore;
    // This is an answer in its own right: ResolveShutter stops at it and does not try the first
    // word.
    if (SettingText::EqualsIgnoringCase(text, "Default"))
        return ShutterBehaviour::Default;
    return RowFor(manufacturer).shutter;
}

int ManufacturerProfile::CustomThresholdOffset(std::string_view manufacturer) {
    return SettingText::ToInteger(Lookup(manufacturer, "CustomThresholdValue"));
}

std::string ManufacturerProfile::FirstWord(std::string_view manufacturer) {
    std::size_t start = 0;
    while (start < manufacturer.size() && IsBlank(manufacturer[start]))
        ++start;
    if (start == manufacturer.size())
        return std::string(manufacturer);
    // For "  GE Medical" start is 2 and end becomes 4, which gives "GE".
    std::size_t end = start;
    while (end < manufacturer.size() && !IsBlank(manufacturer[end]))
        ++end;
    return std::string(manufacturer.substr(start, end - start));
}

ThresholdType ManufacturerProfile::ResolveThreshold(const char* manufacturer) {
    // A string_view must not be built from a null pointer, so null is replaced first.
    const std::string_view text = manufacturer != nullptr ? manufacturer : "";
    const ThresholdType whole = Threshold(text);
    // With no settings stored, "GE Medical" matches no row and gives NotFound, then "GE" gives
    // MinEntropy. The temporary string from FirstWord lives until the call has returned, so the
    // view of it stays valid.
    return whole != ThresholdType::NotFound ? whole : Threshold(FirstWord(text));
}

ShutterBehaviour ManufacturerProfile::ResolveShutter(const char* manufacturer) {
    const std::string_view text = manufacturer != nullptr ? manufacturer : "";
    const ShutterBehaviour whole = Shutter(text);
    return whole != ShutterBehaviour::NotFound ? whole : Shutter(FirstWord(text));
}

const char* ManufacturerProfile::Name(ThresholdType type) {
    switch (type) {
    case ThresholdType::Otsu:
        return "TgmThreshOtsu";
    case ThresholdType::MinPlus1:
        return "TgmThreshMinP1";
    case ThresholdType::MinPlus5:
        return "TgmThreshMinP5";
    case ThresholdType::MinEntropy:
        return "TgmThreshMinEntropy";
    case ThresholdType::Default:
        return "TgmThreshDefault";
    case ThresholdType::Custom:
        return "TgmThreshCustom";
    // Shares the return below with a value outside the enumeration.
    case ThresholdType::NotFound:
        break;
    }
    return "TgmThreshNotFound";
}

} // namespace tergum
