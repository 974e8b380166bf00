#pragma once

#include <string>
#include <string_view>

namespace tergum {

// How the working image is split into tissue and background.
enum class ThresholdType { Otsu = 0, MinPlus1 = 1, MinPlus5 = 2, MinEntropy = 3, Default = 4, Custom = 5, NotFound = 6 };

// What is done with bright collimator bands along the borders; only Remove removes them.
enum class ShutterBehaviour { Remove = 0, Ignore = 1, Default = 2, NotFound = 3 };

// The per-manufacturer threshold and shutter behaviour. A manufacturer's sub-key of the settings key
// ("Software\Lumeta\Tergum\<manufacturer text>") may hold the text values Threshold ("Otsu",
// "MinPlus1", "MinPlus5", "MinEntropy", "Default", "Custom", any case), Shutter ("Remove", "Ignore",
// "Default") and CustomThresholdValue (a decimal offset); the sub-key is opened, read and closed for
// every lookup. A missing or unknown text gives the built-in row for the manufacturer text, found by
// whole-text comparison without regard to case:
//
//   NoMatch (any other text)   not found     not found
//   Fischer, GE, Konica, Lorad minimum entropy  ignore
//   Fuji                       minimum entropy  remove
class ManufacturerProfile {
public:
    // The text of a value in the manufacturer's sub-key; empty on any failure.
    static std::string Lookup(std::string_view manufacturer, std::string_view valueName);

    // For exactly this manufacturer text.
    static ThresholdType Threshold(std::string_view manufacturer);
    static ShutterBehaviour Shutter(std::string_view manufacturer);
    // Always for the whole text: leading white space, optional sign, digits; 0 without a number.
    static int CustomThresholdOffset(std::string_view manufacturer);

    // For an image's manufacturer (null counts as the empty text): the whole text first, then, when
    // that gives "not found", the text's first word.
    static ThresholdType ResolveThreshold(const char* manufacturer);
    static ShutterBehaviour ResolveShutter(const char* manufacturer);

    // The text from its first non-blank character to the next blank; the whole text when it holds
    // only blanks.
    static std::string FirstWord(std::string_view manufacturer);

    // The log name of a threshold type ("TgmThreshOtsu" ...).
    static const char* Name(ThresholdType type);
};

} // namespace tergum
