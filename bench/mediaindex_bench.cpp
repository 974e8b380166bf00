// The DICOMDIR library's export and read-back of 10 000 instances (one patient, study and series; small
// Secondary Capture files without pixel data, made with pydicom): the records built as the library builds
// them from the Java description (each file's header opened for its transfer syntax), linked, measured,
// saved twice and written (CreateDicomDir), then read back (GetReferencedFiles). dcmtk's dcmmkdir builds a
// DICOMDIR of the same files in the same run, and dcmdump lists its referenced files: its whole process
// against our in-process work, so the ratio favours dcmtk by its process start. dcmmkdir's time grows
// faster than linearly with the number of files (minutes at 10 000), so the interleaved medians are taken
// on the first 2 000 files, and the 10 000 are timed once each. Ratio above 1 means we are faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "mediaindex/DicomDir.h"
#include "mediaindex/DicomDirData.h"
#include "mediaindex/DicomDirRequest.h"
#include "mediaindex/DicomDirResult.h"
#include "modulon/directory/DirectoryRecordSequenceItem.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/files/Part10FileInputStream.h"

namespace fs = std::filesystem;

namespace {

const int kInstances = 10000;
const fs::path kRoot = fs::temp_directory_path() / "qn-mediaindex-bench";
const fs::path kOurs = kRoot / "ours";
const fs::path kTheirs = kRoot / "theirs";
const fs::path kTheirs2000 = kRoot / "theirs-2000";

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Prepare() {
    if (!MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")))
        return false;
    const std::string from = (kOurs / "DICOM").string();
    if (!fs::exists(kOurs / "DICOM" / "S009" / "I09999")) {
        fs::remove_all(kRoot);
        const std::string make = "/usr/bin/python3 " QN_SOURCE_DIR "/bench/mediaindex_files.py " + kOurs.string() +
                                 " " + std::to_string(kInstances);
        if (std::system(make.c_str()) != 0)
            return false;
    }
    if (!fs::exists(kTheirs / "DICOM" / "S009" / "I09999")) {
        fs::create_directories(kTheirs);
        if (std::system(("cp -r " + from + " " + kTheirs.string()).c_str()) != 0)
            return false;
    }
    if (!fs::exists(kTheirs2000 / "DICOM" / "S001" / "I01999")) {
        fs::create_directories(kTheirs2000 / "DICOM");
        if (std::system(("cp -r " + from + "/S000 " + from + "/S001 " + (kTheirs2000 / "DICOM").string()).c_str()) != 0)
            return false;
    }
    return true;
}

RWTValOrderedVector<RWCString> One(const std::string& text) {
    RWTValOrderedVector<RWCString> values;
    values.append(RWCString(text.c_str()));
    return values;
}

DirectoryRecordSequenceItem* Record(const DicomDirData& data, const char* type) {
    auto* record = new DirectoryRecordSequenceItem;
    data.AddCommonAttributes(record, type);
    return record;
}

// The records as the library builds them from the viewer's description, with each file's transfer syntax.
void BuildRecords(DicomDirData& data, int instances) {
    DirectoryRecordSequenceItem* patient = Record(data, "PATIENT");
    patient->setPatientNameElement("BENCH^DIR");
    patient->setPatientIDElement("B1");
    data.AddRecord(patient);
    DirectoryRecordSequenceItem* study = Record(data, "STUDY");
    study->setStudyInstanceUIDElement("1.2.826.0.1.3680043.66.9.0.1");
    data.AddRecord(study);
    DirectoryRecordSequenceItem* series = Record(data, "SERIES");
    series->setSeriesInstanceUIDElement("1.2.826.0.1.3680043.66.9.0.2");
    series->setModalityElement("OT");
    data.AddRecord(series);
    char name[64];
    for (int k = 0; k < instances; ++k) {
        std::snprintf(name, sizeof name, "DICOM/S%03d/I%05d", k / 1000, k);
        DirectoryRecordSequenceItem* image = Record(data, "IMAGE");
        std::string id = name;
        for (char& c : id)
            if (c == '/')
                c = '\\';
        image->setReferencedFileIDElement(One(id));
        image->setReferencedSOPClassUIDInFileElement("1.2.840.10008.5.1.4.1.1.7");
        image->setReferencedSOPInstanceUIDInFileElement(
            RWCString(("1.2.826.0.1.3680043.66.9." + std::to_string(k + 1)).c_str()));
        image->setInstanceNumberElement(k + 1);
        Part10FileInputStream file(RWCString((kOurs / name).c_str()), 1, 1);
        image->setReferencedTransferSyntaxUIDInFileElement(file.GetTransferSyntaxUID());
        file.Close();
        data.AddRecord(image);
    }
}

double OursWrite(int instances) {
    const auto start = std::chrono::steady_clock::now();
    DicomDirData data;
    BuildRecords(data, instances);
    DicomDirRequest request;
    request.SetDDRLocation(kOurs.string());
    DicomDirResult result;
    DicomDir().CreateDicomDir(&data, &request, &result);
    if (result.GetResultCode() != 0)
        std::fprintf(stderr, "write failed: %d\n", static_cast<int>(result.GetResultCode()));
    return Seconds(start);
}

double OursRead(size_t& files) {
    const auto start = std::chrono::steady_clock::now();
    DicomDirRequest request;
    request.SetDDRLocation(kOurs.string());
    DicomDirResult result;
    DicomDir().GetReferencedFiles(&request, &result, "");
    files = result.GetReferencedFiles().size();
    return Seconds(start);
}

double Run(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

void Compare(int instances, const fs::path& theirs, int runs) {
    std::vector<double> ourWrites, ourReads, theirWrites, theirReads;
    size_t files = 0;
    for (int run = 0; run < runs; ++run) {
        ourWrites.push_back(OursWrite(instances));
        theirWrites.push_back(Run("cd " + theirs.string() + " && rm -f DICOMDIR && dcmmkdir -q +r DICOM"));
        ourReads.push_back(OursRead(files));
        theirReads.push_back(Run("dcmdump -q +P 0004,1500 " + (theirs / "DICOMDIR").string() + " > /dev/null"));
    }
    const double ow = MedianOf(ourWrites), tw = MedianOf(theirWrites);
    const double orr = MedianOf(ourReads), tr = MedianOf(theirReads);
    std::printf("DICOMDIR of %d instances (%ju bytes ours, %ju dcmmkdir's), medians of %d interleaved runs:\n"
                "  write: ours %.1f ms (records with each header's transfer syntax, link, offsets, save, write), "
                "dcmmkdir %.1f ms (own process), ratio %.2f\n"
                "  read:  ours %.1f ms (%zu files), dcmdump +P 0004,1500 %.1f ms (own process), ratio %.2f\n\n",
                instances, static_cast<uintmax_t>(fs::file_size(kOurs / "DICOMDIR")),
                static_cast<uintmax_t>(fs::file_size(theirs / "DICOMDIR")), runs, ow * 1e3, tw * 1e3, tw / ow, orr * 1e3,
                files, tr * 1e3, tr / orr);
}

void BM_CreateDicomDir(benchmark::State& state) {
    for (auto _ : state)
        OursWrite(kInstances);
}
BENCHMARK(BM_CreateDicomDir)->Unit(benchmark::kMillisecond);

void BM_GetReferencedFiles(benchmark::State& state) {
    size_t files = 0;
    for (auto _ : state)
        OursRead(files);
}
BENCHMARK(BM_GetReferencedFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!Prepare()) {
        std::fprintf(stderr, "mediaindex_bench: could not prepare the files under %s\n", kRoot.c_str());
        return 1;
    }
    Compare(2000, kTheirs2000, 5);
    Compare(kInstances, kTheirs, 1);
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
