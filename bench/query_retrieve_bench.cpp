// Query and retrieve against dcmtk, whole process against whole process: dcmtk's movescu and findscu are
// timed against our providers and against dcmqrscp in the same run, interleaved, on the same files.
//   1. C-MOVE of 200 images of 0.5 MB (512 x 512 x 16 bits) to the same storescp --ignore.
//   2. C-FIND of every study: over 500 studies (the most dcmqrscp's index keeps) with both providers, and
//      over 10 000 studies with ours.
//   3. The memory of our provider across 1000 C-FIND associations.
// dcmtk runs with TCP_NODELAY=1 (its best setting). Prints medians of 5 runs and the ratios (dcmtk / ours:
// above 1 means ours is faster).

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "bench/BenchMedian.h"
#include "bench/DcmtkSetting.h"
#include "tagcore/toolkit/TCKInitializer.h"
#include "tests/interop/dimse/DcmtkPeer.h"
#include "tests/interop/queryretrieve/QueryRetrievePeers.h"
#include "tests/interop/queryretrieve/QueryRetrieveSupport.h"
#include "tests/support/ShellCommand.h"

using namespace qr_support;

namespace {

// Study Instance UID that both C-MOVE requests name. The generated image files have to carry it,
// or neither provider has anything to send.
const std::string kMoveStudy = "1.2.826.0.1.3680043.2.1143.7.1";

// Resident memory of this whole process, taken from the VmRSS line: strtol skips the blanks and
// stops at the unit, so "VmRSS:   5120 kB" gives 5120. The result is -1 when no such line can be
// read.
long RssKilobytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// One timed run through the shell, so that the caller decides how runs take turns. The command's
// own output is dropped; a non-zero exit status is printed to stderr and the time is returned all
// the same.
double TimeCommand(const std::string& command) {
    return Median(1, [&] {
        const auto run = test_support::RunCommand(command + " >/dev/null 2>&1");
        if (run.status != 0)
            std::fprintf(stderr, "failed (%d): %s\n", run.status, command.c_str());
    });
}

// Interleaved medians of two commands.
void Compare(const char* what, const std::string& ours, const std::string& theirs) {
    std::vector<double> a, b;
    // Ours and theirs alternate within each round, so a slow spell of the machine falls on both
    // and not on one side only.
    for (int i = 0; i < 5; ++i) {
        a.push_back(TimeCommand(ours));
        b.push_back(TimeCommand(theirs));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Index 2 of five sorted times is the median. With 200 ms for ours and 300 ms for dcmqrscp the
    // ratio prints as 1.50.
    std::printf("%-44s ours %8.1f ms   dcmqrscp %8.1f ms   ratio %.2f\n", what, a[2], b[2], b[2] / a[2]);
}

} // namespace

int main() {
    TCKInitializer::SetDataDictionary(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    TCKInitializer::SetUIDDictionary(RWCString(QN_SOURCE_DIR "/data/uiddict.txt"));
    TCKInitializer::SetEnableReverseDNSLookup(0);
    // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the process;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // mkdtemp overwrites the six X in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/qr-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    const std::string images = folder + "/images", studies = folder + "/studies";
    test_support::RunCommand("mkdir -p '" + images + "' '" + studies + "'");
    const std::string generator = "/usr/bin/python3 " QN_SOURCE_DIR "/bench/query_retrieve_bench_files.py ";
    test_support::RunCommand(generator + "'" + images + "' 200 1");
    test_support::RunCommand(generator + "'" + studies + "' 500 0");
    std::vector<std::string> imageFiles, studyFiles;
    // Numbers are padded with zeros to five digits: 7 gives f00007.dcm and 200 gives f00200.dcm.
    // The count must agree with the one passed to the generator above.
    for (int i = 1; i <= 200; ++i)
        imageFiles.push_back(images + "/f" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i) + ".dcm");
    for (int i = 1; i <= 500; ++i)
        studyFiles.push_back(studies + "/f" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i) + ".dcm");

    bench_dcmtk::DcmtkNoDelay noDelay(true);
    {
        // 1. C-MOVE.
        dimse_interop::Storescp destination({"--ignore"});
        Dcmqrscp archive(imageFiles, {{"STORESCP", destination.Port()}});
        RecordStore store;
        for (const std::string& file : imageFiles)
            store.AddFile(file);
        StoreRetrieve<StudyRootRetrieve> retrieve(&store);
        // The key must equal the -aem title in the movescu command below, since a C-MOVE request
        // carries only the title of its destination, not a host or port.
        retrieve.destinations["STORESCP"] = {"127.0.0.1", destination.Port(), "QRSCP"};
        // The handler holds retrieve by reference. The provider is declared after it and is
        // therefore destroyed before it.
        ThreadedAcceptor provider([&](PDU_Service& association) { ServeCommands(association, {}, &retrieve); });
        if (!destination.Started() || !archive.Started()) {
            std::fprintf(stderr, "dcmtk peers did not start\n");
            return 1;
        }
        // The port is left off the end, so the two commands differ only in the provider they
        // reach.
        const std::string move = "movescu -S -aet MOVESCU -aec QRSCP -aem STORESCP -k QueryRetrieveLevel=STUDY -k "
                                 "StudyInstanceUID=" + kMoveStudy + " 127.0.0.1 ";
        Compare("C-MOVE 200 x 0.5 MB to storescp --ignore", move + provider.PortText(), move + archive.Port());
    }
    {
        // 2. C-FIND.
        Dcmqrscp archive(studyFiles, {});
        RecordStore store, large;
        for (const std::string& file : studyFiles)
            store.AddFile(file);
        // These records are built in memory, without files. Every study UID is distinct, while i %
        // 100 spreads the studies over 100 patients: P7 owns records 7, 107 and so on up to 9907,
        // 100 studies in all.
        for (int i = 0; i < 10000; ++i) {
            Record record;
            record.attributes.reset(new DICOMDataObject(TCEndian::LittleEndian));
            Fill(*record.attributes, {{0x0008, 0x0018, "1.2.826.0.1.3680043.2.1143.9." + std::to_string(i + 1)},
                                      {0x0010, 0x0010, "Bench^" + std::to_string(i % 100)},
                                      {0x0010, 0x0020, "P" + std::to_string(i % 100)},
                                      {0x0020, 0x000D, "1.2.826.0.1.3680043.2.1143.7." + std::to_string(i + 1)}});
            large.records.push_back(std::move(record));
        }
        StoreQuery<StudyRootQuery> query(&store), largeQuery(&large);
        ThreadedAcceptor provider([&](PDU_Service& association) { ServeCommands(association, {&query}, nullptr); });
        ThreadedAcceptor largeProvider(
            [&](PDU_Service& association) { ServeCommands(association, {&largeQuery}, nullptr); });
        // Keys given without a value match everything in DICOM and ask for the attribute back, so
        // each study yields one answer.
        const std::string find = "findscu -S -aet FINDSCU -aec QRSCP -k QueryRetrieveLevel=STUDY -k StudyInstanceUID "
                                 "-k PatientID -k PatientName 127.0.0.1 ";
        Compare("C-FIND of 500 studies", find + provider.PortText(), find + archive.Port());
        std::vector<double> times;
        for (int i = 0; i < 5; ++i)
            times.push_back(TimeCommand(find + largeProvider.PortText()));
        std::sort(times.begin(), times.end());
        std::printf("%-44s ours %8.1f ms\n", "C-FIND of 10 000 studies", times[2]);

        // 3. Memory across associations.
        long after100 = 0;
        // Each pass opens, uses and closes an association of its own, against the provider with
        // 500 studies. The reading after 100 passes is the baseline: first-use allocations are
        // mostly behind it, so growth up to 1000 points to memory kept per association.
        for (int i = 1; i <= 1000; ++i) {
            PDU_Service association(SocketDULStreamFactory::GetInstance());
            // The UID is the Study Root Query/Retrieve Information Model - FIND, which has to be
            // proposed before a study-level query can be sent.
            Associate(association, provider.PortText(), "FINDSCU", "QRSCP", {"1.2.840.10008.5.1.4.1.2.2.1"});
            QueryClient<StudyRootQuery> client;
            DICOMDataObject identifier(TCEndian::LittleEndian);
            Fill(identifier, {{0x0008, 0x0052, "STUDY"}, {0x0010, 0x0020, "P7"}, {0x0020, 0x000D, ""}});
            client.Write(association, identifier);
            association.Close();
            if (i == 100)
                after100 = RssKilobytes();
        }
        std::printf("%-44s after 100: %ld kB, after 1000: %ld kB\n", "RSS across 1000 C-FIND associations", after100,
                    RssKilobytes());
    }
    // The folder goes only after the blocks above have closed, when the peers and stores that use
    // its files are destroyed.
    test_support::RunCommand("rm -rf '" + folder + "'");
    return 0;
}
