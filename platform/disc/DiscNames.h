#pragma once

#include <string>
#include <vector>

// Names on a disc and in a compound file, as the system that reads them sees them: UTF-16 text taken from
// the UTF-8 file names of this machine, compared without regard to case.
namespace disc_names {

// The UTF-16 form of strict UTF-8 text (no overlong forms, no surrogates, nothing above U+10FFFF); false
// for anything else, with the output left empty.
bool Utf8ToUtf16(const std::string& utf8, std::u16string& utf16);

// Whether two names are the same without regard to case (each UTF-16 unit upper-cased as the invariant
// culture does); names that are not valid UTF-8 are equal only when their bytes are.
bool SameIgnoringCase(const std::string& left, const std::string& right);

// Why a compound file refuses a storage or stream name (null when it takes it): at most 31 UTF-16 units,
// not empty, none of '/', '\', ':' and '!', no control character, valid UTF-8.
const char* CompoundNameProblem(const std::string& name);

// Why a Joliet directory refuses a name (null when it takes it): at most 64 UTF-16 units, not empty, none of
// '*', '/', ':', ';', '?' and '\', no control character, valid UTF-8.
const char* JolietNameProblem(const std::string& name);

// The components of a path: its names between slashes, without empty ones and ".".
std::vector<std::string> PathComponents(const std::string& path);

// Whether the folder's components lead the path's, compared without regard to case.
bool LeadsPath(const std::vector<std::string>& folder, const std::vector<std::string>& path);

} // namespace disc_names
