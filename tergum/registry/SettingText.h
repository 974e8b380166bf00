#pragma once

#include <string_view>

namespace tergum {

// The conversions of setting texts to numbers, independent of the process's locale (a Java VM may
// have set one whose decimal separator is a comma).
class SettingText {
public:
    // Leading white space, an optional sign, the longest run of decimal digits; no digit gives 0.
    // Values beyond the int range saturate.
    static int ToInteger(std::string_view text);

    // Leading white space, then the longest prefix forming a decimal floating-point number (optional
    // sign, digits with an optional point, optional exponent); 0.0 when there is none. Magnitudes
    // beyond the double range give an infinity, below it zero.
    static double ToDouble(std::string_view text);

    // True for "true", "1" and "on" without regard to case; false for any other text.
    static bool ToBoolean(std::string_view text);

    // Equality without regard to ASCII case.
    static bool EqualsIgnoringCase(std::string_view a, std::string_view b);
};

} // namespace tergum
