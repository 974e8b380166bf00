// Seeded mutations of real presentation states and DICOMDIRs (dcmpsmk's states, the color and pseudo-color
// fixtures in three encodings, pydicom's DICOMDIRs): values cut short, length fields rewritten in the encoded
// bytes and read back by the toolkit, value representations turned to UN, sequences replaced by OB, items
// duplicated. Every mutant goes through create, save, toString and a copy of the three presentation-state IODs
// and the basic directory IOD (2 500 mutants, 10 000 IOD runs); the test build's AddressSanitizer and UBSan
// judge every read, leak and block.
#include <gtest/gtest.h>

#include "modulon/interop/InteropSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "modulon/tests/PresentationStateExercise.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/OutputStream.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace interop;

namespace {

class PresentationStateMutation : public InteropTest {
protected:
    static void SetUpTestSuite() {
        InteropTest::SetUpTestSuite();
        LoadPrivateDictionary();
    }
};

// Every element of the data set and of its items at any depth, with the data set that holds it.
void Collect(DICOMObject& owner, std::vector<std::pair<DICOMObject*, VR*>>& out) {
    DICOMObjectIterator walk(owner, ExplicitGroups0To2);
    std::vector<VR*> here;
    for (VR* element = walk.First(); element; element = walk.Next())
        if (element->GetElement() != 0x0000)
            here.push_back(element);
    for (VR* element : here) {
        out.emplace_back(&owner, element);
        if (SequenceVR* sequence = element->GetAsSequenceVR())
            if (sequence->GetSequenceArray())
                for (DICOMDataObject* item : *sequence->GetSequenceArray())
                    Collect(*item, out);
    }
}

// The bytes a writer gives.
class BytesOutputStream : public OutputStream {
public:
    void Write(const unsigned char* data, unsigned int count) override { itsBytes.append(reinterpret_cast<const char*>(data), count); }
    void Flush() override {}
    unsigned int GetStreamPosition() const override { return static_cast<unsigned int>(itsBytes.size()); }
    std::string itsBytes;
};

// The data set encoded in explicit VR little endian, one length field rewritten (2-byte lengths of short
// value representations, 4-byte ones of the long forms, sequences and items included), and read back as far
// as the toolkit's reader takes it.
std::unique_ptr<DICOMDataObject> WithLengthChanged(DICOMDataObject& dataSet, std::mt19937& random) {
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString("1.2.840.10008.1.2.1"));
    BytesOutputStream encoded;
    try {
        std::unique_ptr<OutputTransferSyntax> writer(type->CreateOutputTransferSyntax(encoded));
        writer->SaveDICOMObject(dataSet);
    } catch (const StreamIOException&) {
        return nullptr;
    }
    std::string& bytes = encoded.itsBytes;
    // Element headers: an even group, a value representation of two capitals; items (FFFE,E000).
    std::vector<std::pair<size_t, unsigned>> lengths;  // offset of a length field, its size
    for (size_t at = 0; at + 12 <= bytes.size(); at += 2) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        if (b[0] == 0xFE && b[1] == 0xFF && b[2] == 0x00 && b[3] == 0xE0)
            lengths.emplace_back(at + 4, 4);
        else if (b[4] >= 'A' && b[4] <= 'Z' && b[5] >= 'A' && b[5] <= 'Z' && (b[0] & 1) == 0) {
            const std::string vr(reinterpret_cast<const char*>(b + 4), 2);
            const bool longForm = vr == "OB" || vr == "OW" || vr == "OF" || vr == "SQ" || vr == "UN" || vr == "UT";
            lengths.emplace_back(longForm ? at + 8 : at + 6, longForm ? 4 : 2);
        }
    }
    if (lengths.empty())
        return nullptr;
    const auto [offset, size] = lengths[random() % lengths.size()];
    unsigned old = 0;
    std::memcpy(&old, bytes.data() + offset, size);
    const unsigned choices[] = {0, old + 1, old ? old - 1 : 1, old * 2 + 2, 0xFFFFFFFFu, static_cast<unsigned>(random())};
    unsigned length = choices[random() % 6];
    std::memcpy(&bytes[offset], &length, size);

    auto read = std::make_unique<DICOMDataObject>();
    try {
        MemoryInputStream stream(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
        std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(stream));
        reader->SetDataDictionary(read->GetDataDictionary());
        while (VR* element = reader->NextVR())
            read->PushReading(element);
    } catch (const StreamIOException&) {
        // What was read before the refusal stays, as a partial data set.
    }
    return read;
}

// One mutation of one element of the data set (or of its encoding); null when the data set stays as it was.
std::unique_ptr<DICOMDataObject> Mutate(const DICOMDataObject& source, std::mt19937& random) {
    auto mutant = std::make_unique<DICOMDataObject>(source);
    std::vector<std::pair<DICOMObject*, VR*>> elements;
    Collect(*mutant, elements);
    if (elements.empty())
        return mutant;
    auto [owner, element] = elements[random() % elements.size()];
    SequenceVR* sequence = element->GetAsSequenceVR();
    switch (random() % 5) {
    case 0: {  // the value cut short, to any length below its own (odd ones too)
        const unsigned length = element->GetLength();
        if (sequence || !element->GetData() || length == 0 || length == VR::UndefinedLength)
            break;
        const unsigned kept = static_cast<unsigned>(random() % length);
        auto* cut = new VR(element->GetGroup(), element->GetElement(), element->GetEndian());
        cut->SetTypeCode(element->GetTypeCode());
        if (kept != 0) {
            cut->SetData(element->GetData(), kept, '\0');
            cut->SetLength(kept);
        }
        owner->ReplaceVR(cut);
        break;
    }
    case 1:  // a length field of the encoding rewritten
        return WithLengthChanged(*mutant, random);
    case 2:  // read as UN
        if (!sequence)
            element->SetTypeCode(VR::MakeTypeCode('U', 'N'));
        break;
    case 3:  // a sequence replaced by bytes that look like an item
        if (sequence) {
            auto* bytes = new VR(element->GetGroup(), element->GetElement(), element->GetEndian());
            const unsigned char item[] = {0xFE, 0xFF, 0x00, 0xE0, 0x10, 0x00};
            bytes->SetData(item, sizeof item, '\0');
            bytes->SetTypeCode(VR::MakeTypeCode('O', 'B'));
            owner->ReplaceVR(bytes);
        }
        break;
    default:  // an item duplicated
        if (sequence && sequence->GetSequenceArray() && !sequence->GetSequenceArray()->isEmpty()) {
            const auto& items = *sequence->GetSequenceArray();
            sequence->AddSequenceItem(new DICOMDataObject(*items[random() % items.entries()]));
        }
        break;
    }
    return mutant;
}

TEST_F(PresentationStateMutation, TenThousandIODRunsOverMutantsNeitherCrashNorLeakNorReadPastAnElement) {
    const fs::path dir = Dir();
    std::vector<fs::path> files;
    for (const auto& [name, options, image] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"ct", "", "CT_small.dcm"}, {"mr", "+Vw", "MR_small.dcm"}, {"mr-big", "", "MR_small_bigendian.dcm"}}) {
        files.push_back(dir / (name + ".dcm"));
        Command("dcmpsmk " + options + " " + (fs::path(kPydicom) / image).string() + " " + files.back().string());
    }
    for (const char* fixture : {"color_state.dump", "pseudo_color_state.dump"}) {
        const fs::path own = dir / fixture;
        fs::create_directories(own);
        for (const Encoding& encoding : FixtureEncodings(own, fixture))
            files.push_back(encoding.file);
    }
    files.push_back(fs::path(kPydicom) / "dicomdirtests/DICOMDIR");
    files.push_back(fs::path(kPydicom) / "dicomdirtests/DICOMDIR-bigEnd");
    std::vector<std::unique_ptr<DICOMDataObject>> sources;
    for (const fs::path& file : files)
        sources.push_back(Load(file));

    std::mt19937 random(37);
    int mutants = 0;
    for (int round = 0; round < 2500; ++round) {
        std::unique_ptr<DICOMDataObject> mutant = Mutate(*sources[round % sources.size()], random);
        for (int more = static_cast<int>(random() % 3); mutant && more > 0; --more)
            mutant = Mutate(*mutant, random);
        if (!mutant)
            continue;
        exercise::PresentationStates(*mutant, false);
        ++mutants;
    }
    EXPECT_GT(mutants, 2250);
}

}  // namespace
