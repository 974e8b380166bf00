#pragma once

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <string>

// What the drawing layer can tell about itself, for tests and logs: the installed face that stands for a
// font, and how many objects are alive.
class GDI_API GdiDiagnostics {
public:
    struct Face {
        std::string family; // e.g. "Liberation Sans"
        std::string style;  // e.g. "Bold"
        std::string file;
        bool emboldened = false; // bold made from a regular face
    };
    // False for a handle that is not a font.
    static bool face(HFONT font, Face& face);
    // Objects made and not yet deleted (device contexts included, stock objects not).
    static std::size_t liveObjects();
};
