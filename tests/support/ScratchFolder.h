#pragma once

// A folder of the build tree for one test process (CTest runs the cases of a program in parallel), made
// on first use and removed with everything in it when the process ends.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// The process's scratch folder, named after the prefix of its first call and the process id.
inline std::filesystem::path ProcessScratch(const std::string& thePrefix) {
    static const std::filesystem::path dir =
        std::filesystem::path(QN_BINARY_DIR) / (thePrefix + "-" + std::to_string(getpid()));
    static const struct Remover {
        ~Remover() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remover;
    return dir;
}

} // namespace test_support
