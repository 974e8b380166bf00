/*
 * Escapes echoed text through HostText with one fixed pair of flags, so callers' messages agree.
 */
#include "launchers/vmhost/LogText.h"

#include "platform/os/HostText.h"

std::string LogText::printable(std::string_view text) {
    return HostText::escaped(text, true, false);
}
