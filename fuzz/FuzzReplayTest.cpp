// Every committed input of every fuzz target (seeds and the inputs of past findings, fuzz/corpus/<target>/)
// run once through the target's code in the test build, so that a fixed fault stays fixed under the test
// build's sanitizers as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzEntry.h"

namespace {

// A folder that cannot be opened gives an empty list, the same as an empty folder, and the test
// then fails instead of passing with nothing run.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    // readdir promises no order; sorting by path makes each run replay the inputs in the same
    // sequence.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzCorpusReplay : public testing::TestWithParam<const char*> {};

TEST_P(FuzzCorpusReplay, EveryCommittedInputRunsClean) {
    size_t count = 0;
    const fuzz::Entry* entries = fuzz::Entries(count);
    // Both names are C strings, so one side becomes a std::string to compare the text and not the
    // addresses.
    const fuzz::Entry* entry = std::find_if(entries, entries + count, [](const fuzz::Entry& e) {
        return std::string(e.name) == GetParam();
    });
    ASSERT_NE(entry, entries + count) << "no fuzz target " << GetParam();
    // Must come before the first input: the targets share one process, and a target's set-up also
    // sets the allocation allowance that RunBounded applies.
    entry->initialize();
    const std::vector<std::string> files = FilesIn(std::string(QN_SOURCE_DIR) + "/fuzz/corpus/" + GetParam());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::RunBounded(entry->run, data.data(), data.size());
    }
}

// A registered target that is not listed here is not replayed.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusReplay,
                         testing::Values("part10", "dataset", "dictionary", "pdu", "message", "codestream", "acceptance",
                                         "containers", "render", "render_annotations", "lut", "overlay", "edges", "gsps", "tergum", "tergum_settings", "cadsr",
                                         "zip", "dicomdir", "discstart", "services", "providers"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
