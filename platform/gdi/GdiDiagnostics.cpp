/*
 * Looks up fonts and object counts in the shared handle table. A font handle leads to its sized
 * face, whose details are copied out; without a face the output stays untouched.
 */
#include "platform/gdi/GdiDiagnostics.h"

#include "platform/gdi/Font.h"
#include "platform/gdi/HandleTable.h"

using namespace gdi;

bool GdiDiagnostics::face(HFONT handle, Face& out) {
    auto font = HandleTable::instance().find<Font>(handle, ObjectKind::Font);
    auto sized = font ? font->face() : nullptr;
    if (!sized)
        return false;
    out.family = sized->family;
    out.style = sized->style;
    out.file = sized->file;
    out.emboldened = sized->emboldened;
    return true;
}

std::size_t GdiDiagnostics::liveObjects() { return HandleTable::instance().liveObjects(); }
