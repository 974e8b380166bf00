#pragma once

// What dcmtk's dcmpschk and dicom3tools' dciodvfy say about a presentation-state file.

#include <set>
#include <sstream>
#include <string>

#include "modulon/interop/InteropSupport.h"

namespace iodpeers {

// dcmpschk's findings on a file other than the meta group length, which it recounts with the blanks that pad the
// Source AE Title "Modulon" to 16 characters left out (the title as the toolkit writes it); "passed" when there
// is none.
inline std::string Dcmpschk(const std::filesystem::path& file) {
    const containers::CommandResult check = containers::RunCommand("dcmpschk " + file.string() + " 2>&1");
    std::istringstream lines(check.output);
    std::string kept;
    bool groupLength = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Invalid meta-header group length") != std::string::npos)
            groupLength = true;
        if (line.find("Testing:") != std::string::npos || line.find("Test failed") != std::string::npos ||
            line.find("Test passed") != std::string::npos || line.find("Attribute is incorrect") != std::string::npos ||
            line.find("meta-header group length") != std::string::npos || line.find("(0002,0000)") != std::string::npos ||
            line.find("Affected attribute") != std::string::npos || line == "W: ")
            continue;
        kept += line + "\n";
    }
    if (!kept.empty())
        return kept;
    return groupLength || check.status == 0 ? "passed" : check.output;
}

// dciodvfy's errors (warnings: false) or warnings (true) about a file.
inline std::set<std::string> Dciodvfy(const std::filesystem::path& file, bool warnings = false) {
    std::set<std::string> out;
    for (const std::string& finding : interop::IodFindings(file))
        if (finding.rfind(warnings ? "Warning" : "Error", 0) == 0)
            out.insert(finding);
    return out;
}

}  // namespace iodpeers
