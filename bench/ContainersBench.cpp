// Generated containers: a multi-valued text of 100 000 to 400 000 values read, written and printed (the
// values per second stay level when the work grows linearly with the count), and a sequence of coded
// entries read from and written to a data set.
#include <benchmark/benchmark.h>

#include "modulon/codes/ConceptNameCodeSequence.h"
#include "modulon/codes/OperatorIdentificationSequenceItem.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"

#include <memory>
#include <string>

namespace {

void LoadDictionary() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    (void)loaded;
}

// A data set whose Person's Telephone Numbers hold `count` values of five digits.
std::unique_ptr<DICOMDataObject> Numbers(unsigned count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 6);
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += '\\';
        text += std::to_string(10000 + i % 90000);
    }
    auto dataSet = std::make_unique<DICOMDataObject>();
    auto* element = new VR(0x0040, 0x1103, dataSet->GetEndian());
    element->SetData(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), ' ');
    element->SetTypeCode(VR::MakeTypeCode('L', 'O'));
    dataSet->ReplaceVR(element);
    return dataSet;
}

void BM_ReadManyValues(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Numbers(count);
    for (auto _ : state) {
        std::unique_ptr<OperatorIdentificationSequenceItem> item(OperatorIdentificationSequenceItem::create(*source));
        benchmark::DoNotOptimize(item->getPersonTelephoneNumbersElement().entries());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadManyValues)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_WriteManyValues(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    std::unique_ptr<DICOMDataObject> source = Numbers(count);
    std::unique_ptr<OperatorIdentificationSequenceItem> item(OperatorIdentificationSequenceItem::create(*source));
    for (auto _ : state) {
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
    for (auto _ : state)
        benchmark::DoNotOptimize(item->toString(0).length());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PrintManyValues)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// A Concept Name Code Sequence of `count` items of four attributes, read and written back.
void BM_CodeSequenceRoundTrip(benchmark::State& state) {
    LoadDictionary();
    const unsigned count = static_cast<unsigned>(state.range(0));
    DICOMDataObject source;
    {
        ConceptNameCodeSequence sequence;
        for (unsigned i = 0; i < count; ++i) {
            auto* item = new ConceptNameCodeSequenceItem;
            item->setCodeValueElement(RWCString(std::to_string(121000 + i).c_str()));
            item->setCodingSchemeDesignatorElement("DCM");
            item->setCodeMeaningElement("Finding site");
            item->setContextIdentifierElement("CID 244");
            sequence.addItem(item);
        }
        sequence.writeTo(source, MVRFactory<VR>(source), 0x0040, 0xA043);
    }
    for (auto _ : state) {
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

BENCHMARK_MAIN();
