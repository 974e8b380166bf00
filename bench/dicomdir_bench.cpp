// A DICOMDIR of 10 000 image records (one patient, one study, ten series; made with pydicom, its links
// filled with the records' real offsets) through the DICOMDIR containers as the DICOMDIR writer's reading
// side takes it: the file loaded, the basic directory IOD created from it, saved into a new data set and
// written as a Part 10 file. dcmtk's dcmconv reads and writes the same file in the same run (a process per
// run, its start included); the medians and their ratio are printed, with the peak memory of each (ours:
// the process's peak resident size during the first road above what it held before; dcmconv's: its own
// peak resident size). The steps alone follow as benchmarks.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/BenchMedian.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPart10.h"
#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/directory/DirectoryInformationEntity.h"
#include "modulon/directory/DirectoryInformationModule.h"
#include "modulon/directory/DirectoryRecordSequence.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/foundation/TCResult.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kSource[] = "/tmp/qn-dicomdir-bench/DICOMDIR";
const char kOurs[] = "/tmp/qn-dicomdir-bench/ours";
const char kTheirs[] = "/tmp/qn-dicomdir-bench/dcmconv";

void LoadDictionary() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    (void)loaded;
}

// Writes the DICOMDIR with pydicom: written once, read back for where each record landed, its links set to
// those offsets (4-byte values, so nothing moves) and written again. False when pydicom cannot run.
bool MakeDirectory() {
    const char* script =
        "import sys\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.filereader import dcmread\n"
        "from pydicom.sequence import Sequence\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "def record(kind, **keys):\n"
        "    r = Dataset()\n"
        "    r.OffsetOfTheNextDirectoryRecord = 0\n"
        "    r.RecordInUseFlag = 0xFFFF\n"
        "    r.OffsetOfReferencedLowerLevelDirectoryEntity = 0\n"
        "    r.DirectoryRecordType = kind\n"
        "    for k, v in keys.items(): setattr(r, k, v)\n"
        "    return r\n"
        "records, links = [], []\n"
        "records.append(record('PATIENT', SpecificCharacterSet='ISO_IR 100', PatientName='BENCH^DIR', "
        "PatientID='7'))\n"
        "study_uid = generate_uid()\n"
        "records.append(record('STUDY', StudyDate='20240101', StudyTime='120000', StudyDescription='BENCH',\n"
        "    StudyInstanceUID=study_uid, StudyID='1', AccessionNumber='A1'))\n"
        "links.append((0, 'lower', 1))\n"
        "last_series = None\n"
        "for s in range(10):\n"
        "    series = len(records)\n"
        "    records.append(record('SERIES', Modality='MG', SeriesInstanceUID=generate_uid(), SeriesNumber=s "
        "+ 1))\n"
        "    links.append((last_series, 'next', series) if last_series is not None else (1, 'lower', "
        "series))\n"
        "    last_series = series\n"
        "    previous = None\n"
        "    for i in range(1000):\n"
        "        image = len(records)\n"
        "        records.append(record('IMAGE', ReferencedFileID=['DICOM', 'SE%05d' % s, 'IM%06d' % i],\n"
        "            ReferencedSOPClassUIDInFile='1.2.840.10008.5.1.4.1.1.1.2',\n"
        "            ReferencedSOPInstanceUIDInFile=generate_uid(),\n"
        "            ReferencedTransferSyntaxUIDInFile='1.2.840.10008.1.2.1', InstanceNumber=i + 1,\n"
        "            ImageType=['ORIGINAL', 'PRIMARY']))\n"
        "        links.append((previous, 'next', image) if previous is not None else (series, 'lower', "
        "image))\n"
        "        previous = image\n"
        "ds = Dataset()\n"
        "ds.FileSetID = 'BENCH'\n"
        "ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity = 0\n"
        "ds.OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity = 0\n"
        "ds.FileSetConsistencyFlag = 0\n"
        "ds.DirectoryRecordSequence = Sequence(records)\n"
        "ds.file_meta = FileMetaDataset()\n"
        "ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.1.3.10'\n"
        "ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()\n"
        "ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "ds.is_little_endian, ds.is_implicit_VR = True, False\n"
        "ds.preamble = b'\\0' * 128\n"
        "path = sys.argv[1]\n"
        "ds.save_as(path, write_like_original=False)\n"
        "at = [r.seq_item_tell for r in dcmread(path).DirectoryRecordSequence]\n"
        "for source, kind, target in links:\n"
        "    r = records[source]\n"
        "    if kind == 'next': r.OffsetOfTheNextDirectoryRecord = at[target]\n"
        "    else: r.OffsetOfReferencedLowerLevelDirectoryEntity = at[target]\n"
        "ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity = at[0]\n"
        "ds.OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity = at[0]\n"
        "ds.save_as(path, write_like_original=False)\n"
        "print(len(records))\n";
    std::system("mkdir -p /tmp/qn-dicomdir-bench");
    const std::string scriptPath = "/tmp/qn-dicomdir-bench/make.py";
    { std::ofstream(scriptPath) << script; }
    FILE* pipe = popen(("/usr/bin/python3 " + scriptPath + " " + kSource + " 2>&1").c_str(), "r");
    unsigned records = 0;
    const bool made = pipe && std::fscanf(pipe, "%u", &records) == 1;
    if (pipe)
        pclose(pipe);
    std::remove(scriptPath.c_str());
    if (!made) {
        std::printf("pydicom could not make the DICOMDIR: nothing to measure\n");
        return false;
    }
    std::printf("DICOMDIR made with pydicom: %u records (10 000 images), %s\n", records, kSource);
    return true;
}

std::unique_ptr<DICOMDataObject> Load() { return LoadPart10(kSource); }

void Write(DICOMDataObject& dataSet) {
    WritePart10(dataSet, kOurs, RWCString("1.2.840.10008.1.3.10"), RWCString("1.2.840.987654.36.3"));
}

// The whole road: load, create, save into a new data set, write. The number of records read.
unsigned Road() {
    std::unique_ptr<DICOMDataObject> loaded = Load();
    std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
    loaded.reset();
    DICOMDataObject target;
    directory->save(target);
    Write(target);
    return directory->getDirectoryInformationEntity()
        ->getDirectoryInformationModule()
        ->getDirectoryRecordSequenceElement()
        .length();
}

// dcmconv's peak resident size in kB (GNU time), or -1.
long TheirPeakKilobytes() {
    FILE* pipe = popen(
        (std::string("/usr/bin/time -f %M dcmconv ") + kSource + " " + kTheirs + " 2>&1 >/dev/null").c_str(),
        "r");
    long peak = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%ld", &peak) != 1)
            peak = -1;
        pclose(pipe);
    }
    return peak;
}

void Compare() {
    LoadDictionary();
    // Memory of the first road, before any other has left freed memory in the allocator's hands: the
    // resident size that each step adds (the data set read, the containers made from it, the data set
    // they save) and the peak above the start.
    long peak = -1, loadedKb = -1, containersKb = -1, savedKb = -1;
    if (ResetPeak()) {
        const long start = OwnKilobytes("VmRSS");
        std::unique_ptr<DICOMDataObject> loaded = Load();
        const long afterLoad = OwnKilobytes("VmRSS");
        std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
        const long afterCreate = OwnKilobytes("VmRSS");
        loaded.reset();
        const long afterRelease = OwnKilobytes("VmRSS");
        DICOMDataObject target;
        directory->save(target);
        savedKb = OwnKilobytes("VmRSS") - afterRelease;
        Write(target);
        peak = OwnKilobytes("VmHWM") - start;
        loadedKb = afterLoad - start;
        containersKb = afterCreate - afterLoad;
    }
    unsigned records = 0;
    const double ours = Median(7, [&] { records = Road(); });
    const double oursCpu = MedianCpu(7, false, [&] { Road(); });
    DcmconvTimes dcmconv{};
    if (!TimeDcmconv(kSource, kTheirs, 7, dcmconv))
        return;
    const double theirs = dcmconv.wall;
    const double theirsCpu = dcmconv.cpu;
    const long theirPeak = TheirPeakKilobytes();
    std::printf(
        "load + create + save + write, %u records (%lld bytes in, %lld out), medians of 7:\n"
        "  wall: ours %.1f ms, dcmconv (read + write, default options, own process) %.1f ms, ratio %.2f\n"
        "  CPU:  ours %.1f ms, dcmconv %.1f ms, ratio %.2f (dcmconv / ours; above 1 means we are faster)\n",
        records, FileBytes(kSource), FileBytes(kOurs), ours, theirs, theirs / ours, oursCpu, theirsCpu,
        theirsCpu / oursCpu);
    std::printf(
        "memory: ours peak +%ld kB above the process before the road (the data set read %ld kB, the "
        "containers made from it %ld kB, the data set they save %ld kB); dcmconv %ld kB peak (its whole "
        "process)\n\n",
        peak, loadedKb, containersKb, savedKb, theirPeak);
}

void BM_Load(benchmark::State& state) {
    LoadDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(Load());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Create(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> loaded = Load();
    for (auto _ : state) {
        std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
        benchmark::DoNotOptimize(directory.get());
    }
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> loaded = Load();
    std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
    for (auto _ : state) {
        DICOMDataObject target;
        directory->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0004, 0x1220));
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> loaded = Load();
    std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
    for (auto _ : state) {
        BasicDirectoryCompositeIOD copy(*directory);
        benchmark::DoNotOptimize(copy.getDirectoryInformationEntity());
    }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> loaded = Load();
    std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
    DICOMDataObject target;
    directory->save(target);
    for (auto _ : state)
        Write(target);
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!MakeDirectory())
        return 0;
    Compare();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
