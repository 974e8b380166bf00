#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <algorithm>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/ShellCommand.h"

// Small helpers for tests that run independent tools on files.
namespace interop {

using Bytes = std::vector<unsigned char>;

// Standard output of a shell command (its standard error is dropped).
inline std::string Run(const std::string& command) { return test_support::RunCommand(command + " 2>/dev/null").output; }

// Exit status of a shell command, its output dropped.
inline int Status(const std::string& command) { return test_support::Shell(command); }

inline Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& name, const Bytes& data) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A folder of its own under the build folder, made on first use.
inline std::string WorkDir(const std::string& name) {
    std::string dir = std::string(QN_BINARY_DIR) + "/interop-dumper/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

// A folder of the running test's own (tests may run at the same time in separate processes).
inline std::string TestDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return WorkDir(std::string(info->test_suite_name()) + "." + info->name());
}

inline std::string BaseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

inline std::string Helper() {
    return std::string("/usr/bin/python3 ") + QN_SOURCE_DIR + "/tests/interop/dumper/codestreams.py";
}

inline std::string PydicomFile(const std::string& name) {
    return "/usr/lib/python3/dist-packages/pydicom/data/" + name;
}

// An 8-bit binary PGM as dcm2pnm +op and dcmp2pgm write it: width, height and the pixels row by row (empty
// when the file is not one).
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

inline Picture ReadPgm(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    std::string head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 64)));
    std::istringstream in(head);
    std::string magic;
    int maximum = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maximum;
    EXPECT_EQ(magic, "P5") << path;
    EXPECT_EQ(maximum, 255) << path;
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    if (in && bytes.size() >= start + count)
        picture.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                              bytes.begin() + static_cast<std::ptrdiff_t>(start + count));
    return picture;
}

} // namespace interop
