#pragma once

namespace tergum {

// The detector's general tuning values, in the settings key.
enum class IntegerSetting {
    ImageSize,
    DetectionStrategy,
    GeneralPaddingSize, // stored as "GetGeneralPaddingSize"
    ConnectedComponentsDilationFactor,
    CurveFilterLenFactor,
    CurveFilterMaxLen,
    NippleFilterFactor,
    OpenCurvatureFilterFactor,
    MinNippleSizeFactor,
    MaxNippleSizeFactor,
    NippleDetectionStrategy,
};

enum class DoubleSetting {
    LargeBreastBtmClipFactor,
    LargeEmptyAreaFactor,
    BorderBufferSize,
    MinNippleSmoothness,
    NippleUniqueness,
    MaxNippleBaseSize,
    MinNippleBaseSize,
    MinNippleProtrusion,
    MaxNippleProtrusion,
    MinNippleBaseCorner,
    MaxNippleBaseCorner,
    MaxNippleBaseCorner2,
    MinNippleBaseVicinityAngle,
    MaxNippleBaseVicinityAngle,
    NippleBaseAngleDifference,
    MaxNippleCircularRatio,
    MinNippleCircularRatio,
};

enum class BooleanSetting { ForceOtsu };

// The settings key ("Software\Lumeta\Tergum") and its general values. The key is opened once, when
// the library loads, and closed when it unloads; every value is read again at each use, so a changed
// value takes effect at the next detection. A value reads as its default when the key is not open, the
// value is missing, is not text, or does not fit in 260 bytes; a present text converts as
// SettingText does, so an empty or non-numeric text reads as 0.
//
// Integer values the detector divides by (ImageSize and the filter and size factors) must be at least
// 1, the padding 0 to 255 and the dilation factor -255 to 255 (they frame the working masks): a value
// outside that falls back to its default, with a log line.
class Settings {
public:
    static void OpenKey();
    static void CloseKey();
    static bool KeyOpen();

    static int ReadInteger(const char* name, int fallback);
    static double ReadDouble(const char* name, double fallback);
    static bool ReadBoolean(const char* name, bool fallback);

    static int Get(IntegerSetting setting);
    static double Get(DoubleSetting setting);
    static bool Get(BooleanSetting setting);

    static const char* Name(IntegerSetting setting);
    static const char* Name(DoubleSetting setting);
    static const char* Name(BooleanSetting setting);
    static int Default(IntegerSetting setting);
    static double Default(DoubleSetting setting);
    static bool Default(BooleanSetting setting);
};

} // namespace tergum
