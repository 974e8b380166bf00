// The CD launcher's small text readers: a viewer's "version.txt" and the simulated recorder table, each
// read from a file of the scratch folder holding the input. The first input byte chooses the reader.

#include <unistd.h>

#include <string>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzSupport.h"
#include "launchers/discstart/ViewerVersion.h"
#include "platform/disc/RecorderTable.h"

namespace {

std::string gRoot;

void Initialize() {
    fuzz::Init();
    gRoot = fuzz::MakeTargetFolder("discstart");
}

void Run(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    const std::string file = gRoot + "/input";
    if (!fuzz::WriteFile(file, data + 1, size - 1))
        return;
    if (data[0] & 1) {
        RecorderTable table;
        std::string error;
        if (table.load(file, error))
            for (const RecorderEntry& entry : table.entries())
                table.findByDevice(entry.device);
    } else {
        ViewerVersion version, other;
        version.read(file);
        version.newerThan(other);
        other.newerThan(version);
    }
    unlink(file.c_str());
}

} // namespace

QN_FUZZ_ENTRY(discstart, Initialize, Run)
