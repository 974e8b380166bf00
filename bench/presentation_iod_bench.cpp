// A grayscale softcopy presentation state of 10 000 annotation items (each with its referenced image, a text
// object and a polyline) and a VOI LUT of 65536 entries (made with pydicom) through the grayscale IOD as the
// viewer loads and saves one: the file loaded, the IOD created from it, saved into a new data set and written
// as a Part 10 file. dcmtk's dcmconv reads and writes the same file in the same run (a process per run, its
// start included); the medians of both and their ratio are printed, wall clock and CPU. The steps alone
// follow as benchmarks.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/BenchMedian.h"
#include "bench/BenchPart10.h"
#include "bench/BenchPython.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/foundation/TCResult.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Load and the dcmconv run read this one file. Every repetition writes its result to the same path
// again, so a run leaves a single output per converter, whatever the number of iterations.
const char kSource[] = "/tmp/qn-presentation-bench/gsps.dcm";
const char kOurs[] = "/tmp/qn-presentation-bench/ours.dcm";
const char kTheirs[] = "/tmp/qn-presentation-bench/dcmconv.dcm";

// The function-local static makes the load happen on the first call only; later calls just test
// that it is done. Every benchmark can therefore call this before its loop at no real cost. The &&
// adds the private catalogue only once the standard dictionary has loaded.
void LoadDictionaries() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")) &&
        PrivateDataDictionaryCatalog::AddToDefaultCatalog(RWCString(QN_SOURCE_DIR "/data/QUORIN0.dct"));
    (void)loaded;
}

// Writes the state with pydicom. False when pydicom cannot run.
bool MakeState() {
    // The script takes the output path as its first argument and prints the item count, which
    // comes back in items. Item i anchors its text at (i % 512, i // 512), so item 1000 sits at
    // (488, 1). All references name the same image. The leading 0 in LUTDescriptor stands for
    // 65536 entries, a count too large for its 16-bit field; the table data is then 65536 * 2 =
    // 131072 bytes.
    const char* script =
        "import sys\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.sequence import Sequence\n"
        "from pydicom.uid import ExplicitVRLittleEndian\n"
        "GSPS = '1.2.840.10008.5.1.4.1.1.11.1'\n"
        "IMAGE = '1.2.826.0.1.3680043.2.1125.37.99.1'\n"
        "def ref():\n"
        "    r = Dataset(); r.ReferencedSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
        "    r.ReferencedSOPInstanceUID = IMAGE; return r\n"
        "ds = Dataset()\n"
        "ds.SpecificCharacterSet = 'ISO_IR 100'\n"
        "ds.SOPClassUID = GSPS; ds.SOPInstanceUID = '1.2.826.0.1.3680043.2.1125.37.99.2'\n"
        "ds.StudyDate = '20240301'; ds.StudyTime = '101500'; ds.AccessionNumber = ''; ds.Modality = 'PR'\n"
        "ds.Manufacturer = 'QUORIN'; ds.ReferringPhysicianName = ''\n"
        "s = Dataset(); s.SeriesInstanceUID = '1.2.826.0.1.3680043.2.1125.37.99.3'; s.ReferencedImageSequence = Sequence([ref()])\n"
        "ds.ReferencedSeriesSequence = Sequence([s])\n"
        "ds.PatientName = 'DOE^JANE'; ds.PatientID = 'P1'; ds.PatientBirthDate = ''; ds.PatientSex = 'F'\n"
        "ds.StudyInstanceUID = '1.2.826.0.1.3680043.2.1125.37.99.4'; ds.SeriesInstanceUID = '1.2.826.0.1.3680043.2.1125.37.99.5'\n"
        "ds.StudyID = 'S1'; ds.SeriesNumber = 1; ds.InstanceNumber = 1\n"
        "annotations = []\n"
        "for i in range(10000):\n"
        "    a = Dataset(); a.ReferencedImageSequence = Sequence([ref()]); a.GraphicLayer = 'ANNOTATIONS'\n"
        "    t = Dataset(); t.AnchorPointAnnotationUnits = 'PIXEL'; t.UnformattedTextValue = 'Note %d' % i\n"
        "    t.AnchorPoint = [float(i % 512), float(i // 512)]; t.AnchorPointVisibility = 'Y'\n"
        "    a.TextObjectSequence = Sequence([t])\n"
        "    g = Dataset(); g.GraphicAnnotationUnits = 'PIXEL'; g.GraphicDimensions = 2; g.NumberOfGraphicPoints = 2\n"
        "    g.GraphicData = [1.0, 2.0, 30.5, 40.25]; g.GraphicType = 'POLYLINE'; g.GraphicFilled = 'N'\n"
        "    a.GraphicObjectSequence = Sequence([g])\n"
        "    annotations.append(a)\n"
        "ds.GraphicAnnotationSequence = Sequence(annotations)\n"
        "lut = Dataset(); lut.LUTDescriptor = [0, 0, 16]; lut.LUTExplanation = 'LINEAR'\n"
        "lut['LUTData'] = pydicom_element = __import__('pydicom').dataelem.DataElement(0x00283006, 'OW',\n"
        "    b''.join(v.to_bytes(2, 'little') for v in range(65536)))\n"
        "voi = Dataset(); voi.ReferencedImageSequence = Sequence([ref()]); voi.VOILUTSequence = Sequence([lut])\n"
        "ds.SoftcopyVOILUTSequence = Sequence([voi])\n"
        "layer = Dataset(); layer.GraphicLayer = 'ANNOTATIONS'; layer.GraphicLayerOrder = 1\n"
        "ds.GraphicLayerSequence = Sequence([layer])\n"
        "ds.ContentLabel = 'BENCH'; ds.ContentDescription = ''; ds.PresentationCreationDate = '20240301'\n"
        "ds.PresentationCreationTime = '101500'; ds.ContentCreatorName = ''\n"
        "ds.PresentationLUTShape = 'IDENTITY'\n"
        "ds.file_meta = FileMetaDataset(); ds.file_meta.MediaStorageSOPClassUID = GSPS\n"
        "ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
        "ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "ds.is_little_endian = True; ds.is_implicit_VR = False\n"
        "ds.save_as(sys.argv[1], write_like_original=False)\n"
        "print(len(annotations))\n";
    // The directory has to exist before the script saves into it; -p accepts one left by an
    // earlier run.
    std::system("mkdir -p /tmp/qn-presentation-bench");
    double items = 0;
    if (!RunPython("presentation-bench", script, kSource, {&items})) {
        std::printf("pydicom could not make the presentation state: nothing to measure\n");
        return false;
    }
    std::printf("GSPS made with pydicom: %.0f annotation items, a VOI LUT of 65536 entries, %s\n", items, kSource);
    return true;
}

// Parses the file anew on each call and hands ownership to the caller, so no run works on a data
// set that another has already used.
std::unique_ptr<DICOMDataObject> Load() { return LoadPart10(kSource); }

void Write(DICOMDataObject& dataSet) { WritePart10(dataSet, kOurs); }

// The whole road: load, create, save into a new data set, write.
void Road() {
    std::unique_ptr<DICOMDataObject> loaded = Load();
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> state(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(*loaded));
    // The source data set is freed before the save, so the state must hold by itself everything
    // that save needs. The cost of freeing it counts as part of the road.
    loaded.reset();
    DICOMDataObject target;
    state->save(target);
    Write(target);
}

void Compare() {
    // Loaded ahead of the timed runs, so that the first repetition does not carry the cost of
    // reading the dictionaries.
    LoadDictionaries();
    const double ours = Median(7, Road);
    // CPU time comes from a second series of runs, so the wall and CPU medians need not belong to
    // the same run.
    const double oursCpu = MedianCpu(7, false, Road);
    DcmconvTimes dcmconv{};
    // Without dcmconv times there is no ratio to print; the comparison ends here, and main still
    // goes on to the single steps.
    if (!TimeDcmconv(kSource, kTheirs, 7, dcmconv))
        return;
    const double theirs = dcmconv.wall;
    const double theirsCpu = dcmconv.cpu;
    // A ratio below 1 means this library is faster: 50 ms against 100 ms prints 0.50. The size of
    // the written file can be read here because the runs of Road above have produced it.
    std::printf("load + create + save + write of %lld bytes (written: %lld): ours %.1f ms, dcmconv %.1f ms "
                "(ours / dcmconv = %.2f); CPU ours %.1f ms, dcmconv %.1f ms (ours / dcmconv = %.2f)\n",
                FileBytes(kSource), FileBytes(kOurs), ours, theirs, ours / theirs, oursCpu, theirsCpu, oursCpu / theirsCpu);
}

void BM_Load(benchmark::State& state) {
    LoadDictionaries();
    // The returned pointer is a temporary that dies at the end of this statement, so the time
    // covers freeing the data set as well as loading it.
    for (auto _ : state)
        benchmark::DoNotOptimize(Load());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Create(benchmark::State& state) {
    LoadDictionaries();
    std::unique_ptr<DICOMDataObject> loaded = Load();
    for (auto _ : state) {
        // All iterations build from the same data set, so create must leave it fit for the next
        // one. The IOD is destroyed inside the loop and its release is timed too.
        std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod(
            GrayscaleSoftcopyPresentationStateCompositeIOD::create(*loaded));
        benchmark::DoNotOptimize(iod.get());
    }
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    LoadDictionaries();
    std::unique_ptr<DICOMDataObject> loaded = Load();
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(*loaded));
    for (auto _ : state) {
        // A new target for each iteration makes every save fill an empty data set rather than
        // replace existing entries; building and destroying it are part of the figure.
        DICOMDataObject target;
        iod->save(target);
        benchmark::DoNotOptimize(target.Entries());
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The file must exist before Compare and the benchmarks, which all load it. When it cannot be
    // made, the program ends with 0, so a machine without pydicom does not report a failure.
    if (!MakeState())
        return 0;
    Compare();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
