// A cluster of 1 000 objects of one series, as the viewer loads a series: each object's study and series
// elements moved into the shared nodes, then every shared element read through each object's typed getters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMCluster.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/element/VR.h"

namespace {

// Objects that agree in all but one UID are attached to a single cluster, and then read back
// through their own getters. The first benchmark times the attaching and needs new objects in each
// iteration, because attaching changes them. The second attaches once, lists the elements found in
// the parent node, and times only the reads.
const int kObjects = 1000;

// The value is kept without padding; Fill brings it to an even length.
struct Text {
    unsigned short group, element;
    const char* vr;
    const char* value;
};

// The study and series elements a mammography image carries, and a few of its own.
const Text kTexts[] = {
    {0x0008, 0x0018, "UI", "1.2.3.4.5.6.7.8.9"}, {0x0008, 0x0020, "DA", "20261217"},
    {0x0008, 0x0021, "DA", "20261217"},           {0x0008, 0x0030, "TM", "101010"},
    {0x0008, 0x0031, "TM", "101011"},             {0x0008, 0x0050, "SH", "A123456"},
    {0x0008, 0x0060, "CS", "MG"},                 {0x0008, 0x0070, "LO", "QUORIN"},
    {0x0008, 0x0080, "LO", "HOSPITAL"},           {0x0008, 0x0090, "PN", "REFERRING^DOCTOR"},
    {0x0008, 0x1030, "LO", "SCREENING"},          {0x0008, 0x103E, "LO", "L CC"},
    {0x0010, 0x0010, "PN", "PATIENT^NAME"},       {0x0010, 0x0020, "LO", "PID0001"},
    {0x0010, 0x0030, "DA", "19600101"},           {0x0010, 0x0040, "CS", "F"},
    {0x0018, 0x0015, "CS", "BREAST"},             {0x0018, 0x1000, "LO", "SN0001"},
    {0x0020, 0x000D, "UI", "1.2.826.0.1.3680043.2.1"}, {0x0020, 0x000E, "UI", "1.2.826.0.1.3680043.2.1.1"},
    {0x0020, 0x0011, "IS", "1"},                  {0x0020, 0x0013, "IS", "1"},
};

void Fill(DICOMDataObject& object, int index) {
    for (const Text& t : kTexts) {
        std::string value = t.value;
        // Gives each object its own instance UID. Index 7 makes "1.2.3.4.5.6.7.8.9.7", 19
        // characters, which the next step pads to 20.
        if (t.group == 0x0008 && t.element == 0x0018)
            value.append(1, '.').append(std::to_string(index));
        // Testing the first letter is enough here because UI is the only type in the table that
        // starts with U. A new entry of type UT, for example, would wrongly get a NUL.
        if (value.size() % 2)
            value += t.vr[0] == 'U' ? '\0' : ' ';
        VR* element = new VR(t.group, t.element, value.c_str(), static_cast<unsigned>(value.size()),
                             TCEndian::LittleEndian);
        element->SetTypeCode(VR::MakeTypeCode(t.vr[0], t.vr[1]));
        object.Push(element);
    }
    for (unsigned short e : {0x0108, 0x0109, 0x0120}) {
        VR* element = new VR(0x0028, e, 2, 1, TCEndian::LittleEndian);
        element->SetTypeCode(VR::MakeTypeCode('S', 'S'));
        // Writes the low byte of the element number into the first, least significant byte: 0x08,
        // 0x09 and 0x20 for the three elements.
        element->GetData()[0] = static_cast<unsigned char>(e);
        object.Push(element);
    }
}

std::vector<std::unique_ptr<DICOMDataObject>> Objects() {
    std::vector<std::unique_ptr<DICOMDataObject>> objects;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<DICOMDataObject>(TCEndian::LittleEndian));
        Fill(*objects.back(), i);
    }
    return objects;
}

// Every object attached to one cluster.
void BM_Normalize(benchmark::State& state) {
    for (auto _ : state) {
        // Building the objects and the empty cluster is kept out of the time, as is destroying
        // them below.
        state.PauseTiming();
        auto objects = Objects();
        auto cluster = std::make_unique<DICOMCluster>();
        state.ResumeTiming();
        for (auto& object : objects)
            benchmark::DoNotOptimize(cluster->Normalize(object->GetNode()));
        state.PauseTiming();
        // The cluster goes before the objects whose nodes were attached to it. The read benchmark
        // keeps the same order by declaring its cluster after the objects.
        cluster.reset();
        objects.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Every shared element read through every object: the strings by GetString, the pixel values by GetINT16.
void BM_ReadShared(benchmark::State& state) {
    auto objects = Objects();
    DICOMCluster cluster;
    for (auto& object : objects)
        cluster.Normalize(object->GetNode());
    std::vector<std::pair<unsigned short, unsigned short>> shared;
    // Has to follow the attaching, which supplies the parent. The objects carry the same elements,
    // so the first one's parent serves for the whole list.
    DICOMNode* series = objects[0]->GetNode()->GetParent();
    // First() and Next() keep their position inside the node, so the tags are copied to a list
    // once and the timed loop does not walk the node.
    for (VR* element = series->First(); element; element = series->Next())
        shared.emplace_back(element->GetGroup(), element->GetElement());
    for (auto _ : state) {
        // Collects the return values and what was read, so that the compiler cannot drop the reads
        // as unused.
        long total = 0;
        for (auto& object : objects)
            for (auto [group, element] : shared) {
                if (group == 0x0028) {
                    short value = 0;
                    total += object->GetINT16(group, element, value) + value;
                } else {
                    RWCString value;
                    total += object->GetString(group, element, value) + static_cast<long>(value.length());
                }
            }
        benchmark::DoNotOptimize(total);
    }
    // An item is one read of one element: ten shared elements would make 10 000 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * kObjects * static_cast<long>(shared.size()));
}

BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadShared)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
