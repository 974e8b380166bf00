/*
 * Turns the image's manufacturer profile into one threshold in two stages. The profile's type
 * first either fixes the value or picks a histogram method; then the device and image kind, a
 * setting and the caller's forced type may replace that pick. A histogram method still standing
 * after this overwrites whatever value was set before, and the result is raised to at least 1.
 */
#include "tergum/anatomy/ThresholdSelection.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "tergum/anatomy/HistogramThresholds.h"
#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/registry/SettingText.h"
#include "tergum/settings/Settings.h"

namespace tergum {

namespace {

// None means that no histogram method runs, so the value set in the switch, or passed in by the
// caller, stands.
enum class Method { None, Otsu, MinimumEntropy };

} // namespace

ThresholdType ThresholdSelection::SetThresholdBehaviour(const TgmImage& image, const Image16& working, int& value,
                                                        ThresholdType forced) {
    ThresholdType type = ManufacturerProfile::ResolveThreshold(image.manufacturer);
    Diagnostics::Log(1, "TGMEngine::SetThresholdBehaviour(): threshold type: %s", ManufacturerProfile::Name(type));
    const int minimum = HistogramThresholds::Minimum(working);

    Method method = Method::None;
    switch (type) {
    case ThresholdType::Otsu:
        method = Method::Otsu;
        break;
    case ThresholdType::MinPlus1:
        break;
    case ThresholdType::MinPlus5:
        value = minimum + 5;
        break;
    case ThresholdType::Custom: {
        const std::string_view manufacturer = image.manufacturer != nullptr ? image.manufacturer : "";
        // Summed in long long and then clamped, so that a large offset cannot overflow an int. A
        // minimum of 100 with an offset of -300 gives -200, which is raised to 1 before the
        // return.
        const long long custom = static_cast<long long>(minimum) + ManufacturerProfile::CustomThresholdOffset(manufacturer);
        value = static_cast<int>(std::clamp<long long>(custom, INT_MIN, INT_MAX));
        break;
    }
    case ThresholdType::MinEntropy:
    case ThresholdType::Default:
    case ThresholdType::NotFound:
        method = Method::MinimumEntropy;
        break;
    default:
        Diagnostics::Log(0, "Threshold Search Caused a Crash -- This Should Never Happen!!!");
        method = Method::MinimumEntropy;
        break;
    }
    const std::string firstWord = ManufacturerProfile::FirstWord(image.manufacturer != nullptr ? image.manufacturer : "");
    // From here on the later test wins: ForceOtsu turns even a fixed value into an Otsu search,
    // and a forced minimum entropy replaces that in turn. Any other forced type leaves the choice
    // alone.
    if (SettingText::EqualsIgnoringCase(firstWord, "Fischer") && image.imageType == TgmOriginal)
        method = Method::Otsu;
    if (Settings::Get(BooleanSetting::ForceOtsu))
        method = Method::Otsu;
    if (forced == ThresholdType::Otsu)
        method = Method::Otsu;
    else if (forced == ThresholdType::MinEntropy)
        method = Method::MinimumEntropy;
    Diagnostics::Log(1, "TGMEngine::SetThresholdBehaviour(): useMinEntropy=%d useOtsu=%d",
                     method == Method::MinimumEntropy ? 1 : 0, method == Method::Otsu ? 1 : 0);

    if (method == Method::MinimumEntropy) {
        value = HistogramThresholds::MinimumEntropy(working);
        type = ThresholdType::MinEntropy;
    } else if (method == Method::Otsu) {
        const HistogramThresholds::Histogram histogram = HistogramThresholds::Of(working);
        // The range ends at the last bin, size - 1; an empty histogram yields 0, which becomes 1
        // below.
        value = histogram.empty() ? 0 : HistogramThresholds::Otsu(histogram, 0, static_cast<int>(histogram.size()) - 1);
        type = ThresholdType::Otsu;
    }
    if (value < 1)
        value = 1;
    Diagnostics::Log(1, "TGMEngine::SetThresholdBehaviour(): thresholdValue=%d", value);
    return type;
}

} // namespace tergum
