#pragma once

// Whether the Visual Studio 2008 run-time libraries are installed: one of the three products of the list
// for the system's kind is in the installed state.
class Vs2008Runtime {
public:
    // sixtyFourBitList: ask the products of the 64-bit packages, else those of the 32-bit ones.
    static bool installed(bool sixtyFourBitList);
};
