/*
 * Drives the toolkit's readers and writers over input bytes, keeps the list of targets and bounds
 * the memory that one input may take. A target's code typically reads an object, passes it to
 * Walk, which touches each value and dumps it as text, and may encode it again with WriteBack into
 * a stream that keeps nothing. RunBounded wraps such a run: it resets the counters, lets the
 * allocator hooks count while the target works, then compares the peak with a bound that grows
 * with the input. The dictionaries, the log sink, the registry and the counters are state of the
 * whole process.
 */
#include "fuzz/FuzzSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sanitizer/common_interface_defs.h>
#include <vector>

#include "fuzz/FuzzEntry.h"

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragment.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10MemoryInputStream.h"
#include "tagcore/foundation/DICOMObjectDumper.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/NullOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace fuzz {
namespace {

// Takes every character and keeps none, so that log and dump formatting runs in full.
class DiscardingBuffer : public std::streambuf {
protected:
    // No put area is set, so single characters arrive here. not_eof never answers end of file,
    // which the stream would take as a failed write and stop formatting.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Declared before gSink, which holds its address: construction follows this order and destruction
// reverses it.
DiscardingBuffer gDiscard;
std::ostream gSink(&gDiscard);
// The volatile store makes the sums observable; without it the compiler could drop the loops in
// Touch, and the sanitizers would not see the values being read.
volatile unsigned gChecksum;

unsigned Touch(const unsigned char* data, unsigned length) {
    unsigned sum = 0;
    if (data)
        for (unsigned i = 0; i < length; ++i)
            sum += data[i];
    return sum;
}

void WalkObject(const DICOMObject& object, unsigned depth);

// Recurses through WalkObject for each sequence item, so nested sequences are walked to their full
// depth.
void WalkElement(VR& element, unsigned depth) {
    unsigned sum = Touch(element.GetData(), element.GetLength());
    sum += static_cast<unsigned>(element.GetTypeCodeAsString().length());
    if (SequenceVR* sequence = element.GetAsSequenceVR()) {
        if (const RWTPtrOrderedVector<DICOMDataObject>* items = sequence->GetSequenceArray())
            for (size_t i = 0; i < items->entries(); ++i)
                if ((*items)[i])
                    WalkObject(*(*items)[i], depth + 1);
    }
    if (EncapsulatedPixelVR* pixels = element.GetAsEncapsulatedPixelVR()) {
        if (const RWTPtrOrderedVector<PixelDataFragment>* fragments = pixels->GetFragments())
            for (size_t i = 0; i < fragments->entries(); ++i) {
                PixelDataFragment* fragment = (*fragments)[i];
                if (fragment && fragment->CanGetData())
                    sum += Touch(fragment->GetData(), fragment->GetLength());
            }
        sum += static_cast<unsigned>(pixels->GetFrameCount());
        sum += pixels->GetBasicItemOffsetTableLength();
        // The frame table comes last: when it throws, the fragments have already been touched, and
        // the sum gathered so far still reaches gChecksum.
        try {
            const RWTValOrderedVector<int>& starts = pixels->GetFrameStartIndices();
            for (size_t frame = 0; frame < starts.entries(); ++frame)
                sum += pixels->GetFragmentCount(static_cast<unsigned>(frame));
        } catch (const EncapsulatedPixelVR::EncapsulationException&) {
            // An offset table that does not fit the fragments.
        }
    }
    gChecksum = gChecksum + sum;
}

void WalkObject(const DICOMObject& object, unsigned depth) {
    DICOMObjectIterator iterator(object, ExplicitAllGroups);
    for (VR* element = iterator.First(); element; element = iterator.Next())
        WalkElement(*element, depth);
}

} // namespace

void Init() {
    // Stands before the check of done so that each call restores the default. In a process that
    // runs several targets, a larger allowance set by an earlier one would otherwise stay in
    // force.
    SetAllocationAllowance(kAllocationAllowance);
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string data = std::string(QN_SOURCE_DIR) + "/data/";
    TCKInitializer::SetDataDictionary(RWCString((data + "datadict.txt").c_str()));
    TCKInitializer::SetUIDDictionary(RWCString((data + "uiddict.txt").c_str()));
    RWTValOrderedVector<RWCString> privateDictionaries;
    privateDictionaries.append(RWCString((data + "QUORIN0.dct").c_str()));
    TCKInitializer::SetDefaultPrivateDataDictionaryList(privateDictionaries);
    gTCErrorLog.On(gSink);
    DICOMObjectDumper::SetDefaultStream(gSink);
}

void Walk(const DICOMObject& object) {
    WalkObject(object, 0);
    DICOMObjectDumper dumper;
    dumper.SetStream(gSink);
    try {
        dumper.Dump(object);
    } catch (const EncapsulatedPixelVR::EncapsulationException&) {
        // The dumper passes on an offset table that does not fit the fragments, as documented.
    }
}

void WriteBack(DICOMObject& object, const TransferSyntaxType& type) {
    NullOutputStream sink;
    try {
        // Created inside the try, so a refusal while making the writer is handled like one while
        // saving. The writer is destroyed before the sink it was given.
        std::unique_ptr<OutputTransferSyntax> writer(type.CreateOutputTransferSyntax(sink));
        writer->SaveDICOMObject(object);
    } catch (const StreamIOException&) {
        // Refused: e.g. encapsulated pixel data under a syntax that cannot carry it.
    }
}

void ReadWalkWriteBack(InputStream& stream, const TransferSyntaxType& type) {
    DICOMDataObject object(type.GetEndian());
    {
        // The block ends the reader's life before the object is walked and written. Nothing is
        // caught here, so after a refusal neither Walk nor WriteBack runs.
        std::unique_ptr<InputTransferSyntax> reader(type.CreateInputTransferSyntax(stream));
        reader->SetDataDictionary(object.GetDataDictionary());
        while (VR* element = reader->NextVR())
            object.PushReading(element);
    }
    Walk(object);
    WriteBack(object, type);
    if (const TransferSyntaxType* explicitLE = Syntax("1.2.840.10008.1.2.1"))
        WriteBack(object, *explicitLE);
}

void ReadMessages(PDU_Service& service, bool writeBackDataSets) {
    // The cap limits the work one input can cause. A command without a data set uses up a round
    // too, and a failed read ends the loop.
    for (int messages = 0; messages < 16; ++messages) {
        DICOMCommandObject command;
        if (!service.ReadCommand(command))
            break;
        Walk(command);
        // In DICOM, 0x0101 in Command Data Set Type (0000,0800) means that no data set follows;
        // with another value the next bytes are read as one.
        unsigned short dataSetType = 0x0101;
        command.GetUINT16(MAttributeTag(0x0000, 0x0800), dataSetType);
        if (dataSetType == 0x0101)
            continue;
        DICOMDataObject dataSet;
        if (!service.Read(dataSet))
            break;
        Walk(dataSet);
        if (writeBackDataSets)
            if (const TransferSyntaxType* explicitLE = Syntax("1.2.840.10008.1.2.1"))
                WriteBack(dataSet, *explicitLE);
    }
}

const TransferSyntaxType* Syntax(const char* uid) {
    return TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString(uid));
}

const TransferSyntaxType* UncompressedSyntax(unsigned char selector) {
    static const char* const kUncompressed[] = {"1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2"};
    // The modulo makes every selector byte valid: 5 gives index 2, explicit big endian.
    return Syntax(kUncompressed[selector % 3]);
}

void ReadDataSet(const uint8_t* data, size_t size, const TransferSyntaxType& type, DICOMDataObject& object) {
    // Keeps the cast to unsigned int below from cutting off a larger size; such input leaves the
    // object as it was.
    if (size > 0x7FFFFFFF)
        return;
    try {
        MemoryInputStream stream(data, static_cast<unsigned int>(size));
        std::unique_ptr<InputTransferSyntax> reader(type.CreateInputTransferSyntax(stream));
        reader->SetDataDictionary(object.GetDataDictionary());
        while (VR* element = reader->NextVR())
            object.PushReading(element);
    } catch (const StreamIOException&) {
        // Refused: the elements read before stay.
    }
}

bool LoadPart10(const uint8_t* data, size_t size, DICOMDataObject& object) {
    if (size > 0x7FFFFFFF)
        return false;
    try {
        const unsigned char* bytes = data;
        Part10MemoryInputStream stream(static_cast<unsigned int>(size), bytes, 1, 1);
        // The data set's syntax is known only from the stream, so the reader is made after it. A
        // UID that the registry does not know is refused before any element is read.
        const TransferSyntaxType* type = Syntax(stream.GetTransferSyntaxUID().data());
        if (!type)
            return false;
        std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(static_cast<InputStream&>(stream)));
        reader->SetDataDictionary(object.GetDataDictionary());
        int elements = 0;
        while (VR* element = reader->NextVR()) {
            // Element number 0x0000 is a group length, which carries no content: (0008,0000) is
            // not counted, (0008,0016) is. A data set of group lengths alone is thus reported to
            // FinishDataSet as having no elements.
            if (element->GetElement() != 0x0000)
                ++elements;
            object.PushReading(element);
        }
        // Inside the try as well, so a refusal of the data set's end also answers false, although
        // the object has been filled by then.
        stream.FinishDataSet(object, *reader, elements != 0);
        return true;
    } catch (const StreamIOException&) {
        return false;
    }
}

} // namespace fuzz

namespace fuzz {
namespace {
// Built on first use, so Register also works during static initialization, whatever order the
// source files are initialized in.
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

bool Register(const Entry& entry) {
    Registry().push_back(entry);
    return true;
}

// The pointer leads into the registry's vector: a later Register may move the entries and leave it
// dangling.
const Entry* Entries(size_t& count) {
    count = Registry().size();
    return Registry().data();
}

} // namespace fuzz

// ---- The allocation bound ----------------------------------------------------------------------------

// Of the sanitizer's allocator interface (clang's and g++'s run times both have them; g++ ships no header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}

namespace fuzz {
namespace {

// Atomic because the hooks run on whichever thread allocates or frees.
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};
std::atomic<bool> gCounting{false};
long long gAllowance = kAllocationAllowance;
// QN_FUZZ_ALLOCATION_TRACE=<bytes>: the stack of every single allocation of at least that many bytes.
size_t gTraceAbove = 0;

void CountMalloc(const volatile void*, size_t size) {
    if (!gCounting.load(std::memory_order_relaxed))
        return;
    if (gTraceAbove != 0 && size >= gTraceAbove) {
        std::fprintf(stderr, "allocation of %zu bytes:\n", size);
        __sanitizer_print_stack_trace();
    }
    // fetch_add answers the value before the addition, so the size is added once more: from 100
    // live bytes, an allocation of 50 gives 150.
    const long long live = gLive.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                           static_cast<long long>(size);
    long long peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends once this thread has
    // stored its figure or another has stored one at least as high. The peak therefore only rises
    // during a run.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void CountFree(const volatile void* pointer) {
    if (!gCounting.load(std::memory_order_relaxed) || !pointer)
        return;
    // The hook receives only the pointer, so the allocator is asked for the size. Freeing a block
    // from before the run can take gLive below zero, which the signed type can hold.
    gLive.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(pointer)),
                    std::memory_order_relaxed);
}

} // namespace

// RunBounded reads the value only after the target has returned, so it applies to every following
// check until it is set again.
void SetAllocationAllowance(long long bytes) {
    gAllowance = bytes;
}

void RunBounded(TestOneInputFunction run, const uint8_t* data, size_t size) {
    // Installed once per process and never removed; outside a run gCounting makes the hooks return
    // at once. If the installation fails, counting stays off and the peak stays 0.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
    static const bool report = std::getenv("QN_FUZZ_ALLOCATION_REPORT") != nullptr;
    if (const char* trace = std::getenv("QN_FUZZ_ALLOCATION_TRACE"))
        gTraceAbove = static_cast<size_t>(std::strtoull(trace, nullptr, 10));
    // Both counters are cleared before counting starts, so each input is measured alone and memory
    // held from earlier does not count against it.
    gLive = 0;
    gPeak = 0;
    gCounting = installed;
    run(data, size);
    gCounting = false;
    const long long peak = gPeak.load();
    // The allowance covers what a target needs whatever its input. With a factor of 8 and the
    // 8388608 bytes of kTergumAllowance, an input of 1000 bytes may hold 8396608 at once.
    const long long bound = kAllocationFactor * static_cast<long long>(size) + gAllowance;
    if (report)
        std::fprintf(stderr, "allocation peak %lld bytes for %zu input bytes\n", peak, size);
    if (peak > bound) {
        std::fprintf(stderr,
                     "==ALLOCATION BOUND== the reader held %lld bytes at once for an input of %zu bytes "
                     "(bound %lld)\n",
                     peak, size, bound);
        // Aborting makes the excess a crash, which ends a fuzzing run and the replay test alike;
        // the figures are printed first.
        std::abort();
    }
}

} // namespace fuzz
