// Generated containers: a multi-valued text and a decimal-string Numeric Value of 100 000 to 400 000 values
// read, written and printed (the values per second stay level when the work grows linearly with the
// count), and a sequence of coded entries read from and written to a data set. Before the benchmarks, the
// reading of 400 000 decimal strings is compared with pydicom's (its DS conversion, in its own process,
// the same bytes), and the ratio printed.
#include <benchmark/benchmark.h>

#include "bench/BenchPython.h"
#include "modulon/codes/ConceptNameCodeSequence.h"
#include "modulon/codes/ContentItemModifierSequenceItem.h"
#include "modulon/codes/OperatorIdentificationSequenceItem.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The static is initialised on the first call only, so each benchmark can call this ahead of its
// timed loop, whichever of them the command line selects.
void LoadDictionary() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    (void)loaded;
}

// A data set whose Person's Telephone Numbers hold `count` values of five digits.
std::unique_ptr<DICOMDataObject> Numbers(unsigned count) {
    // Each value takes five digits and the values are joined by backslashes, so the text is 6 *
    // count - 1 bytes: 599999 for 100000 values. That is odd, which is why SetData is given a
    // space to pad with.
    std::string text;
    text.reserve(static_cast<size_t>(count) * 6);
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += '\\';
        // Stays within 10000 to 99999, so the width never changes; from i = 90000 on the values
        // repeat.
        text += std::to_string(10000 + i % 90000);
    }
    auto dataSet = std::make_unique<DICOMDataObject>();
    auto* element = new VR(0x0040, 0x1103, dataSet->GetEndian());
    element->SetData(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), ' ');
    element->SetTypeCode(VR::MakeTypeCode('L', 'O'));
    // The data set takes over the element made with new; nothing here deletes it.
    dataSet->ReplaceVR(element);
    return dataSet;
}

void BM_ReadManyValues(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Numbers(count);
    for (auto _ : state) {
        // The item is built from the data set and destroyed in each iteration, so the timing
        // covers its whole life. Asking for the entries keeps the result in use.
        std::unique_ptr<OperatorIdentificationSequenceItem> item(OperatorIdentificationSequenceItem::create(*source));
        benchmark::DoNotOptimize(item->getPersonTelephoneNumbersElement().entries());
    }
    // Counts values rather than iterations, so the rates reported for the three sizes can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadManyValues)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_WriteManyValues(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Numbers(count);
    // Reading the item happens once, ahead of the loop, so that only saving is timed.
    std::unique_ptr<OperatorIdentificationSequenceItem> item(OperatorIdentificationSequenceItem::create(*source));
    for (auto _ : state) {
        // A new target each time: a reused one would already hold the element and save would have
        // to replace it. Its destruction is timed as well.
        DICOMDataObject target;
        item->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0040, 0x1103));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WriteManyValues)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_PrintManyValues(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Numbers(count);
    std::unique_ptr<OperatorIdentificationSequenceItem> item(OperatorIdentificationSequenceItem::create(*source));
    // The length of the returned text is used so that the compiler cannot drop the call; building
    // and freeing the string are both timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(item->toString(0).length());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PrintManyValues)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// The text of `count` decimal strings of six to twelve characters, padded to even length.
std::string DecimalText(unsigned count) {
    std::string text;
    // Ten characters per value, separator included, is a little above the average length, which
    // spares the string repeated growth.
    text.reserve(static_cast<size_t>(count) * 10);
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += '\\';
        // The cast to int comes before the subtraction because unsigned arithmetic would wrap: i =
        // 0 would give 4294966296 instead of -1000. The fraction has three digits, 125 to 999. So
        // i = 0 gives -1000.125E-3 once the exponent is added, and i = 1000 gives 0.250.
        text += std::to_string(static_cast<int>(i % 2000) - 1000) + "." + std::to_string(125 + i % 875);
        // One value in seven carries an exponent, so the parser's exponent path is measured too.
        if (i % 7 == 0)
            text += "E-3";
    }
    // Padded here rather than left to SetData, because the same text is also written to a file for
    // pydicom and both sides must get the same bytes.
    if (text.size() % 2)
        text += ' ';
    return text;
}

// A data set whose Numeric Value holds `count` decimal strings.
std::unique_ptr<DICOMDataObject> Decimals(unsigned count) {
    const std::string text = DecimalText(count);
    auto dataSet = std::make_unique<DICOMDataObject>();
    auto* element = new VR(0x0040, 0xA30A, dataSet->GetEndian());
    element->SetData(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), ' ');
    element->SetTypeCode(VR::MakeTypeCode('D', 'S'));
    dataSet->ReplaceVR(element);
    return dataSet;
}

void BM_ReadDecimals(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Decimals(count);
    for (auto _ : state) {
        // Creates a new item per iteration, so no parsed values carry over from the one before.
        std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(*source));
        benchmark::DoNotOptimize(item->getNumericValueElementLength());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadDecimals)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_WriteDecimals(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Decimals(count);
    std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(*source));
    for (auto _ : state) {
        // As with the texts, an empty target per iteration; the item and its parsed values are
        // shared by all iterations.
        DICOMDataObject target;
        item->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0040, 0xA30A));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WriteDecimals)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_PrintDecimals(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Decimals(count);
    std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(*source));
    for (auto _ : state)
        benchmark::DoNotOptimize(item->toString(0).length());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PrintDecimals)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Reading 400 000 decimal strings: ours (the content item's create) against pydicom's DS conversion of
// the same bytes, each the median of five runs.
void CompareDecimalsWithPydicom() {
    const unsigned count = 400000;
    const std::string path = "/tmp/qn-containers-bench-decimals.txt";
    {
        // The stream is a temporary, closed at the end of the statement, so the data is on file
        // before the script opens it.
        std::ofstream(path, std::ios::binary) << DecimalText(count);
    }
    // The script times the conversion alone, without the interpreter's start or the file read, and
    // prints the middle of five sorted times in seconds, then the number of values: the two fields
    // RunPythonTiming scans for.
    const char* script =
        "import sys, time\n"
        "from pydicom.values import convert_DS_string\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "times = []\n"
        "for _ in range(5):\n"
        "    start = time.perf_counter()\n"
        "    values = convert_DS_string(data, True)\n"
        "    times.append(time.perf_counter() - start)\n"
        "times.sort()\n"
        "print(times[2], len(values))\n";
    double theirs = 0;
    unsigned theirCount = 0;
    // Without a figure from pydicom there is nothing to compare, so our side is not run at all.
    if (!RunPythonTiming("containers-bench-decimals", script, path, theirs, theirCount))
        return;
    LoadDictionary();
    std::unique_ptr<DICOMDataObject> source = Decimals(count);
    std::vector<double> times;
    unsigned ourCount = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ContentItemModifierSequenceItem> item(ContentItemModifierSequenceItem::create(*source));
        // The clock stops before the values are counted and before the item is destroyed, so
        // neither is part of our figure.
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ourCount = item->getNumericValueElementLength();
    }
    std::sort(times.begin(), times.end());
    // Both times are in seconds and are scaled to ms for printing: 0.5 s against 0.05 s prints
    // 500.0 ms, 50.0 ms and ratio 10.0. The two counts show whether both sides read the same
    // number of values.
    std::printf("decimal strings read: %u values, ours %.1f ms (%u), pydicom %.1f ms (%u), ratio %.1f (pydicom / "
                "ours; above 1 means we are faster)\n\n",
                count, times[2] * 1e3, ourCount, theirs * 1e3, theirCount, theirs / times[2]);
}

// A Concept Name Code Sequence of `count` items of four attributes, read and written back.
void BM_CodeSequenceRoundTrip(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    DICOMDataObject source;
    {
        // The scope destroys the sequence that built the source, so the timed loop starts from the
        // data set alone.
        ConceptNameCodeSequence sequence;
        for (unsigned i = 0; i < count; ++i) {
            auto* item = new ConceptNameCodeSequenceItem;
            // For 1000 items the codes run from 121000 to 121999, so each item differs while all
            // codes keep six digits.
            item->setCodeValueElement(RWCString(std::to_string(121000 + i).c_str()));
            item->setCodingSchemeDesignatorElement("DCM");
            item->setCodeMeaningElement("Finding site");
            item->setContextIdentifierElement("CID 244");
            sequence.addItem(item);
        }
        // The factory is made from the same data set the sequence is written to; the loop below
        // pairs them the same way for its target.
        sequence.writeTo(source, MVRFactory<VR>(source), 0x0040, 0xA043);
    }
    for (auto _ : state) {
        // Sequence and target are both new in each iteration, so one pass covers reading the
        // items, writing them and freeing both copies.
        ConceptNameCodeSequence sequence;
        sequence.readFrom(source, 0x0040, 0xA043);
        DICOMDataObject target;
        sequence.writeTo(target, MVRFactory<VR>(target), 0x0040, 0xA043);
        benchmark::DoNotOptimize(target.GetVR(0x0040, 0xA043));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CodeSequenceRoundTrip)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Runs ahead of the option check, so the comparison is printed whatever the command line
    // selects, even when an unknown option then ends the program with 1.
    CompareDecimalsWithPydicom();
    // Initialize takes the options it knows out of argv; what remains is what the next check
    // reports.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
