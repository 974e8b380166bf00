#pragma once

// A scratch folder of the fuzz process for the targets whose readers take a file or a folder: made once
// (below $TMPDIR or /tmp), removed with everything in it when the process ends.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The process's scratch folder (made on the first call).
const std::string& ScratchFolder();

// Makes the target's own folder <scratch>/<name> (the replay test runs every target in one process) and
// answers its path.
std::string MakeTargetFolder(const char* name);

// Writes the bytes into the file (replacing it); false when it cannot be written.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Removes the path and, when it is a folder, everything below it; symbolic links are removed, never followed.
void RemoveTree(const std::string& path);

} // namespace fuzz
