#pragma once

#include <vector>

// The standard sRGB colour profile (ICC version 2.1, display class, D50 media white, the sRGB primaries adapted
// to D50 and the sRGB transfer curve sampled at 1024 points): what a colour presentation state declares when it
// knows of no other profile. Made once; the bytes never change.
const std::vector<unsigned char>& SRGBProfile();
