/*
 * Reads the detector's tuning values from one settings key that the whole process shares, and puts
 * a default in place of what is missing or out of bounds. Get finds the row for its enumerator,
 * reads the text under the lock in KeyState, converts it through SettingText and, for integers,
 * checks the result against the row. OpenKey has to come before stored values can be seen; after
 * CloseKey reads give defaults again.
 */
#include "tergum/settings/Settings.h"

#include <climits>
#include <mutex>
#include <string>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/registry/SettingText.h"
#include "tergum/registry/SettingsKey.h"

namespace tergum {

namespace {

// Both bounds are themselves allowed values. A row with INT_MIN as its minimum and no maximum
// given accepts every int. Each fallback lies within its own row's bounds, so Get can return it
// unchecked.
struct IntegerEntry {
    IntegerSetting setting;
    const char* name;
    int fallback;
    int minimum;           // below it the default is used
    int maximum = INT_MAX; // above it too
};

// The padding and the dilation frame the working masks: 2 x (padding + dilation + 2) pixels on every side.
// Beyond these bounds a frame would be larger than any working image and its arithmetic would overflow.
constexpr int kLargestFrameSetting = 255;

// A row's position is its enumerator's value, because Entry indexes the table without searching. A
// new setting needs its enumerator and its row at the same place.
constexpr IntegerEntry kIntegers[] = {
    {IntegerSetting::ImageSize, "ImageSize", 256, 1},
    {IntegerSetting::DetectionStrategy, "DetectionStrategy", 2, INT_MIN},
    {IntegerSetting::GeneralPaddingSize, "GetGeneralPaddingSize", 5, 0, kLargestFrameSetting},
    {IntegerSetting::ConnectedComponentsDilationFactor, "ConnectedComponentsDilationFactor", 0, -kLargestFrameSetting,
     kLargestFrameSetting},
    {IntegerSetting::CurveFilterLenFactor, "CurveFilterLenFactor", 10, 1},
    {IntegerSetting::CurveFilterMaxLen, "CurveFilterMaxLen", 200, INT_MIN},
    {IntegerSetting::NippleFilterFactor, "NippleFilterFactor", 2, 1},
    {IntegerSetting::OpenCurvatureFilterFactor, "OpenCurvatureFilterFactor", 8, 1},
    {IntegerSetting::MinNippleSizeFactor, "MinNippleSizeFactor", 50, 1},
    {IntegerSetting::MaxNippleSizeFactor, "MaxNippleSizeFactor", 5, 1},
    {IntegerSetting::NippleDetectionStrategy, "NippleDetectionStrategy", 0, INT_MIN},
};

struct DoubleEntry {
    DoubleSetting setting;
    const char* name;
    double fallback;
};

// These rows carry no bounds: Get returns whatever number the stored text converts to.
constexpr DoubleEntry kDoubles[] = {
    {DoubleSetting::LargeBreastBtmClipFactor, "LargeBreastBtmClipFactor", 0.5},
    {DoubleSetting::LargeEmptyAreaFactor, "LargeEmptyAreaFactor", 0.2},
    {DoubleSetting::BorderBufferSize, "BorderBufferSize", 0.1},
    {DoubleSetting::MinNippleSmoothness, "MinNippleSmoothness", 1.02},
    {DoubleSetting::NippleUniqueness, "NippleUniqueness", 0.6},
    {DoubleSetting::MaxNippleBaseSize, "MaxNippleBaseSize", 0.2},
    {DoubleSetting::MinNippleBaseSize, "MinNippleBaseSize", 0.05},
    {DoubleSetting::MinNippleProtrusion, "MinNippleProtrusion", 1.05},
    {DoubleSetting::MaxNippleProtrusion, "MaxNippleProtrusion", 3.0},
    {DoubleSetting::MinNippleBaseCorner, "MinNippleBaseCorner", -120.0},
    {DoubleSetting::MaxNippleBaseCorner, "MaxNippleBaseCorner", 10.0},
    {DoubleSetting::MaxNippleBaseCorner2, "MaxNippleBaseCorner2", -10.0},
    {DoubleSetting::MinNippleBaseVicinityAngle, "MinNippleBaseVicinityAngle", -10.0},
    {DoubleSetting::MaxNippleBaseVicinityAngle, "MaxNippleBaseVicinityAngle", 90.0},
    {DoubleSetting::NippleBaseAngleDifference, "NippleBaseAngleDifference", 10.0},
    {DoubleSetting::MaxNippleCircularRatio, "MaxNippleCircularRatio", 1.1},
    {DoubleSetting::MinNippleCircularRatio, "MinNippleCircularRatio", 0.11},
};

// Evaluated at compile time, so a row that is swapped or inserted at the wrong place stops the
// build instead of giving one setting another's name and default.
constexpr bool TablesFollowTheEnumerations() {
    for (int i = 0; i < static_cast<int>(sizeof kIntegers / sizeof kIntegers[0]); ++i) {
        if (static_cast<int>(kIntegers[i].setting) != i)
            return false;
    }
    for (int i = 0; i < static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]); ++i) {
        if (static_cast<int>(kDoubles[i].setting) != i)
            return false;
    }
    return true;
}
static_assert(TablesFollowTheEnumerations(), "a settings table row is out of place");
// The loops above cannot notice rows missing at the end, so the sizes are checked too. Both checks
// name the last enumerator; one added after it has to be named here instead.
static_assert(sizeof kIntegers / sizeof kIntegers[0] == static_cast<int>(IntegerSetting::NippleDetectionStrategy) + 1);
static_assert(sizeof kDoubles / sizeof kDoubles[0] == static_cast<int>(DoubleSetting::MinNippleCircularRatio) + 1);

// The lock goes with the key: opening, closing, asking and reading all hold it, so a read cannot
// meet a key that another thread is closing.
struct KeyState {
    std::mutex lock;
    SettingsKey key;
};

KeyState& TheKey() {
    // Made at the first call, which C++ guarantees to happen once even with several threads, so
    // code that runs while the library loads does not depend on the order of static
    // initialisation.
    static KeyState state;
    return state;
}

// The value's text as the detector reads it; false means "use the default".
bool ReadValueText(const char* name, std::string& text) {
    KeyState& state = TheKey();
    // Held for one read; the conversion works on the caller's own string afterwards. Two settings
    // read in a row may therefore straddle a change of the stored values.
    std::lock_guard<std::mutex> guard(state.lock);
    return state.key.ReadText(name, text);
}

// There is no range check, so setting must be a declared enumerator.
const IntegerEntry& Entry(IntegerSetting setting) { return kIntegers[static_cast<int>(setting)]; }
const DoubleEntry& Entry(DoubleSetting setting) { return kDoubles[static_cast<int>(setting)]; }

} // namespace

void Settings::OpenKey() {
    KeyState& state = TheKey();
    std::lock_guard<std::mutex> guard(state.lock);
    // The result is not passed on: if the key does not open, KeyOpen tells and the reads give
    // defaults.
    state.key.Open(kTergumKeyPath);
}

void Settings::CloseKey() {
    KeyState& state = TheKey();
    std::lock_guard<std::mutex> guard(state.lock);
    state.key.Close();
}

bool Settings::KeyOpen() {
    KeyState& state = TheKey();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.key.IsOpen();
}

int Settings::ReadInteger(const char* name, int fallback) {
    std::string text;
    return ReadValueText(name, text) ? SettingText::ToInteger(text) : fallback;
}

double Settings::ReadDouble(const char* name, double fallback) {
    std::string text;
    return ReadValueText(name, text) ? SettingText::ToDouble(text) : fallback;
}

bool Settings::ReadBoolean(const char* name, bool fallback) {
    std::string text;
    return ReadValueText(name, text) ? SettingText::ToBoolean(text) : fallback;
}

int Settings::Get(IntegerSetting setting) {
    const IntegerEntry& entry = Entry(setting);
    const int value = ReadInteger(entry.name, entry.fallback);
    // This also catches text that is no number: "abc" under ImageSize converts to 0, lies below 1
    // and gives 256. Under CurveFilterMaxLen the same text is accepted as 0, because its row has
    // no lower bound.
    if (value < entry.minimum) {
        Diagnostics::Log(1, "Setting %s = %d is below %d; its default %d is used", entry.name, value,
                         entry.minimum, entry.fallback);
        return entry.fallback;
    }
    // A padding of 255 is still taken, while 300 gives the default 5.
    if (value > entry.maximum) {
        Diagnostics::Log(1, "Setting %s = %d is above %d; its default %d is used", entry.name, value,
                         entry.maximum, entry.fallback);
        return entry.fallback;
    }
    return value;
}

double Settings::Get(DoubleSetting setting) {
    const DoubleEntry& entry = Entry(setting);
    return ReadDouble(entry.name, entry.fallback);
}

bool Settings::Get(BooleanSetting setting) { return ReadBoolean(Name(setting), Default(setting)); }

const char* Settings::Name(IntegerSetting setting) { return Entry(setting).name; }
const char* Settings::Name(DoubleSetting setting) { return Entry(setting).name; }
// ForceOtsu is the one enumerator, so neither the name nor the default depends on the argument.
const char* Settings::Name(BooleanSetting) { return "ForceOtsu"; }
int Settings::Default(IntegerSetting setting) { return Entry(setting).fallback; }
double Settings::Default(DoubleSetting setting) { return Entry(setting).fallback; }
bool Settings::Default(BooleanSetting) { return false; }

} // namespace tergum
