// A data object handed out as the DICOM bridge hands one to Java, used the way the natives use it by eight
// threads while the main thread frees it, round after round: its elements and sequence items lent and read
// through their handles (one of them replaced over and over by another thread meanwhile); elements Java made
// taken over by the object and handed back, each read through a hold taken before the take-over; objects that
// keep it alive while they borrow its bytes, as a decoded-pixel record keeps its data object. Every value read
// is the one written; from the free on nothing is lent, kept alive or taken over from the object, and its
// handle is refused, which each thread checks while a hold of its own keeps the freed object's memory (so that
// no new object can have been given its address). Nothing freed is read (AddressSanitizer in the test build,
// ThreadSanitizer through tools/tsan_tests.sh), nothing is left behind, and the registry holds as many handles
// after the rounds as before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/HandleRegistry.h"

namespace {

constexpr unsigned kObjectKinds = HandleRegistry::DataObject | HandleRegistry::SequenceItem;
constexpr unsigned kPixelBytes = 4096;
constexpr int kItems = 3;
const std::string kName = "Doe^John";

VR* TextElement(unsigned short group, unsigned short element, const std::string& text) {
    auto* made = new VR(group, element, TCEndian::LittleEndian);
    made->SetTypeCode(VR::MakeTypeCode('L', 'O'));
    made->SetData(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), ' ');
    return made;
}

std::uint8_t PixelByte(unsigned i) { return static_cast<std::uint8_t>(i * 7 + 3); }

bool PixelsRight(const std::uint8_t* bytes, unsigned length) {
    if (!bytes || length != kPixelBytes)
        return false;
    for (unsigned i = 0; i < length; ++i) {
        if (bytes[i] != PixelByte(i))
            return false;
    }
    return true;
}

bool TextIs(const VR* element, const std::string& text) {
    return element && element->GetLength() == text.size() &&
           std::string(reinterpret_cast<const char*>(element->GetData()), element->GetLength()) == text;
}

std::string ItemUID(int i) { return "1.2.3" + std::to_string(i); }

// The object of a round, handed out as the bridge hands out the objects it makes: a name, 4 KiB of pixel data
// and a sequence of items, each with a UID.
DICOMDataObject* MakeObject() {
    auto* object = new DICOMDataObject();
    object->Push(TextElement(0x0010, 0x0010, kName));
    object->Push(TextElement(0x0010, 0x0020, "ID"));
    auto* pixels = new VR(0x7FE0, 0x0010, TCEndian::LittleEndian);
    pixels->SetTypeCode(VR::MakeTypeCode('O', 'B'));
    std::vector<unsigned char> bytes(kPixelBytes);
    for (unsigned i = 0; i < kPixelBytes; ++i)
        bytes[i] = PixelByte(i);
    pixels->SetData(bytes.data(), kPixelBytes, 0);
    object->Push(pixels);
    auto* sequence = new SequenceVR(0x0008, 0x1140, TCEndian::LittleEndian);
    for (int i = 0; i < kItems; ++i) {
        auto* item = new DICOMDataObject();
        item->Push(TextElement(0x0008, 0x1155, ItemUID(i)));
        sequence->AddSequenceItem(item);
    }
    object->Push(sequence);
    object->HandOut(HandleRegistry::DataObject);
    return object;
}

// What borrows the object's pixel bytes beyond a call, as a decoded-pixel record does.
struct Borrower {
    const std::uint8_t* bytes;
    unsigned length;
};

void DeleteBorrower(void* borrower) { delete static_cast<Borrower*>(borrower); }

enum Kind { kLend, kLendItems, kAdopt, kKeepAlive, kRead, kReplace, kKinds };

// One round as one thread sees it: calls on the object, each holding it, until the object is refused. No data
// object is made while a round runs, so that an address given again meanwhile names no object of its kinds.
class Caller {
public:
    Caller(int theThread, const std::atomic<bool>& theFreed, std::atomic<long>& theWrong, std::atomic<long>& theDone)
        : itsThread(theThread), itsFreed(theFreed), itsWrong(theWrong), itsDone(theDone) {}

    void Run(DICOMDataObject* object) {
        while (Call(object))
            ++itsDone;
    }

private:
    void Wrong() { ++itsWrong; }

    // One call, which does its work a few times over while it holds the object, as a long call does (so that
    // frees fall inside calls); false once the object is refused.
    bool Call(DICOMDataObject* object) {
        HandleRegistry::Hold held = HandleRegistry::Find(object, kObjectKinds);
        if (!held)
            return false;
        DICOMDataObject& data = *static_cast<DICOMDataObject*>(held.get());
        for (int step = 0; step < 4 && held; ++step) {
            // Seen freed before the step does its work: nothing may be handed out from the object now.
            const bool freedBefore = itsFreed.load();
            bool handedOut = false;
            switch (static_cast<Kind>(itsThread % kKinds)) {
            case kLend:
                handedOut = LendAndRead(data);
                break;
            case kLendItems:
                handedOut = LendAndReadItems(data);
                break;
            case kAdopt:
                handedOut = AdoptReadAndHandBack(object, held);
                break;
            case kKeepAlive:
                handedOut = KeepAliveAndRead(data, held);
                break;
            case kRead:
                Read(data);
                break;
            default:
                Replace(data);
                break;
            }
            if (freedBefore && handedOut)
                Wrong();
            if (held)
                CheckRefusedOnceFreed(object);
        }
        return true;
    }

    // Refused from the free on: called while the call's hold keeps the freed object's memory.
    void CheckRefusedOnceFreed(const DICOMDataObject* object) {
        if (itsFreed.load() && HandleRegistry::Has(object, kObjectKinds))
            Wrong();
    }

    // nativeGetVR, then the lent element read through its handle; and the element another thread replaces over
    // and over, lent (it must never be handed out once replaced) but not read.
    bool LendAndRead(DICOMDataObject& data) {
        VR* replaced = nullptr;
        if (!data.LendVR(HandleRegistry::Element, [&] { return data.GetVR(0x0010, 0x0020); }, replaced))
            return false;
        VR* lent = nullptr;
        if (!data.LendVR(HandleRegistry::Element, [&] { return data.GetVR(0x0010, 0x0010); }, lent))
            return true;
        HandleRegistry::Hold element = HandleRegistry::Find(lent, HandleRegistry::Element);
        if (element ? !TextIs(static_cast<VR*>(element.get()), kName) : HandleRegistry::Has(&data, kObjectKinds))
            Wrong();
        return true;
    }

    // nativeGetSequenceAttribute, then each item read through its handle.
    bool LendAndReadItems(DICOMDataObject& data) {
        std::vector<DICOMDataObject*> items;
        if (!data.LendItems(HandleRegistry::SequenceItem, [&] { return data.GetVR(0x0008, 0x1140); }, items))
            return false;
        if (items.size() != kItems)
            Wrong();
        for (std::size_t i = 0; i < items.size(); ++i) {
            HandleRegistry::Hold item = HandleRegistry::Find(items[i], HandleRegistry::SequenceItem);
            if (!item) {
                if (HandleRegistry::Has(&data, kObjectKinds))
                    Wrong();
                continue;
            }
            RWCString uid;
            if (!static_cast<DICOMDataObject*>(item.get())->GetString(0x0008, 0x1155, uid) ||
                std::string(uid.data()) != ItemUID(static_cast<int>(i)))
                Wrong();
        }
        return true;
    }

    // An element Java made (VRProxy.nativeCreateInstance), held by a call, taken over by the object
    // (nativeReplaceVR) and read through that hold once the taking call is done, then given back in a later call
    // (nativeRemoveVR) and freed by Java. Each thread has its own tag, which no other thread touches.
    bool AdoptReadAndHandBack(DICOMDataObject* object, HandleRegistry::Hold& held) {
        const auto tag = static_cast<unsigned short>(0x1000 + itsThread);
        const std::string text = "thread" + std::to_string(itsThread) + "x";
        VR* made = TextElement(0x0018, tag, text);
        made->HandOut(HandleRegistry::Element);
        HandleRegistry::Hold reading = HandleRegistry::Find(made, HandleRegistry::Element);
        DICOMDataObject& data = *static_cast<DICOMDataObject*>(held.get());
        const bool adopted = HandleRegistry::Adopt(made, HandleRegistry::Element, &data);
        if (adopted)
            data.ReplaceVR(made);
        // Refused only for a freed object.
        if (!adopted && HandleRegistry::Has(object, kObjectKinds))
            Wrong();
        CheckRefusedOnceFreed(object);
        // The taking call is done: only the reader's hold, taken before, may keep the element now.
        held = HandleRegistry::Hold();
        if (!reading || !TextIs(static_cast<VR*>(reading.get()), text))
            Wrong();
        reading = HandleRegistry::Hold();
        if (!adopted) {
            if (!HandleRegistry::Free(made, HandleRegistry::Element))
                Wrong();
            return false;
        }
        HandleRegistry::Hold again = HandleRegistry::Find(object, kObjectKinds);
        if (!again)
            return true; // freed: the element goes with the object
        VR* removed = static_cast<DICOMDataObject*>(again.get())->RemoveVR(0x0018, tag);
        if (removed != made) {
            Wrong();
            return true;
        }
        if (removed->IsHandedOut())
            removed->HandOut(HandleRegistry::Element);
        if (!HandleRegistry::Free(made, HandleRegistry::Element))
            Wrong();
        return true;
    }

    // A record made from the object in one call borrows its pixel bytes and keeps it alive; later calls read the
    // bytes through the record, and Java frees the record.
    bool KeepAliveAndRead(DICOMDataObject& data, HandleRegistry::Hold& held) {
        const VR* pixels = data.GetVR(0x7FE0, 0x0010);
        auto borrower = std::make_unique<Borrower>(Borrower{pixels ? pixels->GetData() : nullptr,
                                                            pixels ? pixels->GetLength() : 0u});
        if (!HandleRegistry::AddOwned(borrower.get(), HandleRegistry::Record, borrower.get(), &DeleteBorrower, false,
                                      &data))
            return false;
        Borrower* record = borrower.release();
        CheckRefusedOnceFreed(&data);
        held = HandleRegistry::Hold();
        HandleRegistry::Hold later = HandleRegistry::Find(record, HandleRegistry::Record);
        if (!later || !PixelsRight(record->bytes, record->length))
            Wrong();
        later = HandleRegistry::Hold();
        if (!HandleRegistry::Free(record, HandleRegistry::Record))
            Wrong();
        return true;
    }

    // An element replaced (as nativeApplyModifications does) while other threads lend it.
    void Replace(DICOMDataObject& data) {
        data.ReplaceVR(TextElement(0x0010, 0x0020, "ID" + std::to_string(++itsReplaced)));
    }

    // The typed getters.
    void Read(DICOMDataObject& data) {
        RWCString name;
        const VR* pixels = data.GetVR(0x7FE0, 0x0010);
        if (!data.GetString(0x0010, 0x0010, name) || std::string(name.data()) != kName || !pixels ||
            !PixelsRight(pixels->GetData(), pixels->GetLength()))
            Wrong();
    }

    const int itsThread;
    int itsReplaced = 0;
    const std::atomic<bool>& itsFreed;
    std::atomic<long>& itsWrong;
    std::atomic<long>& itsDone;
};

} // namespace

TEST(HandleLendingThreadTest, EightThreadsLendReadHandBackKeepAndAdoptWhileOneFrees) {
    constexpr int kThreads = 8, kRounds = 400;
    const unsigned long registered = HandleRegistry::Count();
    std::atomic<DICOMDataObject*> object{nullptr};
    std::atomic<bool> freed{false};
    std::atomic<int> started{0}, finished{0};
    std::atomic<long> wrong{0}, calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Caller caller(t, freed, wrong, calls);
            for (int round = 1; round <= kRounds; ++round) {
                while (started.load() < round)
                    std::this_thread::yield();
                caller.Run(object.load());
                ++finished;
            }
        });
    }
    std::mt19937 random(91);
    for (int round = 1; round <= kRounds; ++round) {
        DICOMDataObject* made = MakeObject();
        object = made;
        freed = false;
        finished = 0;
        ++started;
        // The free falls anywhere in the threads' calls: from before the first to well into them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 400);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        EXPECT_TRUE(HandleRegistry::Free(made, HandleRegistry::DataObject));
        freed = true;
        while (finished.load() < kThreads)
            std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(calls.load(), kRounds);
    EXPECT_EQ(HandleRegistry::Count(), registered);
}
