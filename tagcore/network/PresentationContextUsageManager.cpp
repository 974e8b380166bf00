/*
 * Keeps, for each peer AE title, a history of the abstract and transfer syntax pairs used with it,
 * and builds from it a bounded list of proposals. IncrementUseCount() feeds the history;
 * GetBestProposals() reads it, taking the requested pair first, then frequent pairs, then recent
 * ones. Rejected compressed pairs are kept beside the history and queried separately. The state
 * sits in one shared instance guarded by itsLock. GetBestProposals() calls other locking methods
 * while it holds that lock, so the lock must let its own thread in again.
 */
#include "tagcore/network/PresentationContextUsageManager.h"

#include <chrono>
#include <cstdio>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/PrintableText.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PresentationContextProposals.h"

// The constructor reads UID arrays defined further down; they are constant-initialised, so they
// are filled in before this object is built.
PresentationContextUsageManager PresentationContextUsageManager::itsInstance;

namespace {

// IsCompressed() treats these three as uncompressed; the two little endian ones are also the
// initial defaults.
const char kImplicitLittleEndian[] = "1.2.840.10008.1.2";
const char kExplicitLittleEndian[] = "1.2.840.10008.1.2.1";
const char kExplicitBigEndian[] = "1.2.840.10008.1.2.2";

uint64_t NowInMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

RWCString NameOf(const RWCString& uid) {
    const MUIDDictionaryEntry* entry = MUIDDictionary::itsDefaultUIDDictionary.FindUID(uid);
    return entry ? entry->GetDescription() : RWCString("Unknown");
}

RWCString Number(long long value) { return PDUCodec::Decimal(value); }

// Builds a one-text list for AddTransferSyntaxList(), which takes it over; any other user must
// free both the text and the list.
PresentationContextProposals::TransferSyntaxList* OneSyntax(const RWCString& uid) {
    std::unique_ptr<PresentationContextProposals::TransferSyntaxList> list(
        new PresentationContextProposals::TransferSyntaxList(1));
    std::unique_ptr<RWCString> text(new RWCString(uid));
    list->append(text.get());
    text.release();
    return list.release();
}

bool Tracing() { return gTCTracer.Trace(TCTrace::TCTracePresentationContextManager) != 0; }

} // namespace

// ---------------------------------------------------------------------------------------------------
// Keys and use entries

PresentationContextUsageManager::ASTSKey::ASTSKey(const RWCString& abstractSyntax, const RWCString& transferSyntax)
    : itsAbstractSyntax(abstractSyntax), itsTransferSyntax(transferSyntax),
      itsHash(abstractSyntax.hash() * 7u + transferSyntax.hash()) {}

RWCString PresentationContextUsageManager::ASTSKey::ToString() const {
    RWCString text("AS = ");
    text += PrintableText::Escape(itsAbstractSyntax);
    text += " (";
    text += NameOf(itsAbstractSyntax);
    text += ") TS = ";
    text += PrintableText::Escape(itsTransferSyntax);
    text += " (";
    text += NameOf(itsTransferSyntax);
    text += ")";
    return text;
}

PresentationContextUsageManager::ASTSFreqEntry::ASTSFreqEntry(const ASTSKey& key, uint32_t useCount,
                                                              uint64_t lastUseTime)
    : itsKey(key), itsUseCount(useCount), itsLastUseTime(lastUseTime) {}

RWCString PresentationContextUsageManager::ASTSFreqEntry::ToString(uint64_t now) const {
    char age[48];
    // The times are unsigned wall-clock values, so they become doubles before the subtraction;
    // otherwise a clock set back would wrap to a huge age. A now of 10500 and a last use of 9000
    // print as 1.500, the reverse as -1.500.
    const double seconds = (static_cast<double>(now) - static_cast<double>(itsLastUseTime)) / 1000.0;
    std::snprintf(age, sizeof age, "%.3f", seconds);
    RWCString text("Key: ");
    text += itsKey.ToString();
    text += "\nUse Count = ";
    text += Number(itsUseCount);
    text += "\nLast Use = ";
    text += Number(static_cast<long long>(itsLastUseTime));
    text += " (";
    text += age;
    text += " seconds ago)";
    return text;
}

// Sorts the least used pair first, which is why GetBestProposals() walks the vector from its end.
// Equal counts are ordered by the two UIDs, so different pairs do not tie and a search by this
// order finds the entry meant. An entry's count must not change while it is in the vector.
bool PresentationContextUsageManager::FrequencyOrder::operator()(const ASTSFreqEntry& a, const ASTSFreqEntry& b) const {
    if (a.GetUseCount() != b.GetUseCount())
        return a.GetUseCount() < b.GetUseCount();
    const int byAbstract = a.GetKey().GetAbstractSyntax().compareTo(b.GetKey().GetAbstractSyntax());
    if (byAbstract != 0)
        return byAbstract < 0;
    return a.GetKey().GetTransferSyntax().compareTo(b.GetKey().GetTransferSyntax()) < 0;
}

// ---------------------------------------------------------------------------------------------------
// One peer

PresentationContextUsageManager::PCUMAETitleEntry::PCUMAETitleEntry(const RWCString& aeTitle)
    : itsAETitle(aeTitle), itsEntriesByFrequency(64), itsKeyIndex(64), itsRejectedContexts(64) {}

PresentationContextUsageManager::PCUMAETitleEntry::~PCUMAETitleEntry() {
    // The index and the last-use list hold the same pointers as the frequency vector, which alone
    // owns the entries. They are emptied first so that neither refers to a deleted entry.
    itsKeyIndex.clear();
    itsEntriesByLastUseTime.clear();
    itsEntriesByFrequency.clearAndDestroy();
}

// Records one use of a pair. Its entry stands in three containers at once: the key index, the
// vector sorted by use count, and the list with the latest use in front. The caller must hold
// itsLock.
void PresentationContextUsageManager::PCUMAETitleEntry::IncrementUseCountAndTime(const ASTSKey& key, uint64_t now) {
    auto found = itsKeyIndex.find(key);
    if (found == itsKeyIndex.end()) {
        std::unique_ptr<ASTSFreqEntry> entry(new ASTSFreqEntry(key, 1, now));
        // The new entry stays owned here until all three containers have it. If a later insertion
        // throws, the handlers take it out of the earlier ones in reverse order, so none keeps a
        // pointer to the freed entry.
        itsKeyIndex.emplace(key, entry.get());
        try {
            itsEntriesByFrequency.insert(entry.get());
            try {
                itsEntriesByLastUseTime.prepend(entry.get());
            } catch (...) {
                itsEntriesByFrequency.removeReference(entry.get());
                throw;
            }
        } catch (...) {
            itsKeyIndex.erase(key);
            throw;
        }
        entry.release();
        return;
    }

    ASTSFreqEntry* entry = found->second;
    // Out of the sorted vector before the count changes, so that the search still finds it.
    const bool inFrequency = itsEntriesByFrequency.removeReference(entry) != nullptr;
    const bool inLastUse = itsEntriesByLastUseTime.removeReference(entry) != nullptr;
    // An entry missing from either container is logged, and the code below then puts it into both
    // again.
    if (!inFrequency || !inLastUse) {
        gTCErrorLog << startentry << "PresentationContextUsageManager::PCUMAETitleEntry::IncrementUseCountAndTime(AE Title = "
                    << PrintableText::Escape(itsAETitle) << "):";
        if (!inFrequency)
            gTCErrorLog << "Error: Can't locate entry in itsEntriesByFrequency: " << entry->ToString(now);
        if (!inLastUse)
            gTCErrorLog << "Error: Can't locate entry in itsEntriesByLastUseTime: " << entry->ToString(now);
        gTCErrorLog << endentry;
    }
    entry->CountUse(now);
    // The higher count can change its place: an entry going from 4 uses to 5 moves past the others
    // that have 4. Prepending then makes it the most recent.
    itsEntriesByFrequency.insert(entry);
    itsEntriesByLastUseTime.prepend(entry);
}

// The same now serves all entries, so their ages can be compared. The first section runs from the
// least to the most used pair, the second from the latest use to the earliest.
RWCString PresentationContextUsageManager::PCUMAETitleEntry::ToString(uint64_t now) const {
    RWCString text("AE Title = ");
    text += PrintableText::Escape(itsAETitle);
    text += "\nEntries (";
    text += Number(static_cast<long long>(itsEntriesByFrequency.entries()));
    text += ") by Frequency:\n";
    for (size_t i = 0; i < itsEntriesByFrequency.entries(); ++i) {
        if (i != 0)
            text += "\n\n";
        text += "By Frequency Entry ";
        text += Number(static_cast<long long>(i));
        text += ":\n";
        text += itsEntriesByFrequency(i)->ToString(now);
    }
    text += "\nEntries (";
    text += Number(static_cast<long long>(itsEntriesByLastUseTime.entries()));
    text += ") by Last Use Time (MRU first):\n";
    size_t i = 0;
    for (const ASTSFreqEntry* entry : itsEntriesByLastUseTime) {
        if (i != 0)
            text += "\n\n";
        text += "By Last Use Entry ";
        text += Number(static_cast<long long>(i++));
        text += ":\n";
        text += entry->ToString(now);
    }
    text += "\n\nRejected contexts (";
    text += Number(static_cast<long long>(itsRejectedContexts.size()));
    text += "):\n";
    i = 0;
    for (const ASTSKey& key : itsRejectedContexts) {
        if (i != 0)
            text += "\n";
        text += "Rejected Context Entry ";
        text += Number(static_cast<long long>(i++));
        text += ":\n";
        text += key.ToString();
    }
    // Each pair has one entry in all three containers, so this number equals the two entry counts
    // above while they agree.
    text += "\n\nIndex by Abstract Syntax and Transfer Syntax contains ";
    text += Number(static_cast<long long>(itsKeyIndex.size()));
    text += " entries\n";
    return text;
}

// ---------------------------------------------------------------------------------------------------
// The manager

PresentationContextUsageManager::PresentationContextUsageManager() : itsEntries(64), itsRecentUseTime(0) {
    // Explicit stands first because AddDefaultTransferSyntaxes() offers the defaults in this
    // order.
    itsDefaultUncompressedTransferSyntaxes.append(RWCString(kExplicitLittleEndian));
    itsDefaultUncompressedTransferSyntaxes.append(RWCString(kImplicitLittleEndian));
}

PresentationContextUsageManager::~PresentationContextUsageManager() = default;

PresentationContextUsageManager& PresentationContextUsageManager::GetInstance() { return itsInstance; }

unsigned PresentationContextUsageManager::HashAETitleEntry(const PCUMAETitleEntry& entry) {
    return entry.GetAETitle().hash();
}

unsigned PresentationContextUsageManager::HashASTSKey(const ASTSKey& key) { return key.GetHash(); }

PresentationContextUsageManager::PCUMAETitleEntry*
PresentationContextUsageManager::FindEntry(const RWCString& aeTitle) const {
    // Takes no lock: the caller must hold itsLock. An unknown title gives null and adds nothing.
    auto found = itsEntries.find(aeTitle);
    return found == itsEntries.end() ? nullptr : found->second.get();
}

PresentationContextUsageManager::PCUMAETitleEntry&
PresentationContextUsageManager::FindOrAddEntry(const RWCString& aeTitle) {
    // The subscript makes an empty slot for a new title, which the null test then fills. The
    // caller must hold itsLock here too.
    std::unique_ptr<PCUMAETitleEntry>& slot = itsEntries[aeTitle];
    if (!slot)
        slot.reset(new PCUMAETitleEntry(aeTitle));
    return *slot;
}

void PresentationContextUsageManager::IncrementUseCount(const RWCString& aeTitle, const RWCString& abstractSyntax,
                                                        const RWCString& transferSyntax) {
    // The texts are copied and hashed before the lock is taken. The time is read under it, so
    // entries are prepended in the order of their times unless the clock is set back.
    const ASTSKey key(abstractSyntax, transferSyntax);
    MutexWhileInScope hold(itsLock);
    FindOrAddEntry(aeTitle).IncrementUseCountAndTime(key, NowInMilliseconds());
}

int PresentationContextUsageManager::IsCompressed(const RWCString& transferSyntax) {
    // Anything but these three UIDs counts as compressed, including unknown ones and the deflated
    // explicit syntax.
    return transferSyntax == kImplicitLittleEndian || transferSyntax == kExplicitLittleEndian ||
                   transferSyntax == kExplicitBigEndian
               ? 0
               : 1;
}

unsigned PresentationContextUsageManager::CountPresentationContexts(const ProposalsList& list) {
    unsigned count = 0;
    for (const PresentationContextProposals* proposals : list)
        count += proposals->GetPresentationContextCount();
    return count;
}

unsigned PresentationContextUsageManager::CountAddableDefaultTransferSyntaxes(
    const RWCString& transferSyntax, const PresentationContextProposals& proposals) const {
    MutexWhileInScope hold(itsLock);
    unsigned count = 0;
    for (size_t i = 0; i < itsDefaultUncompressedTransferSyntaxes.entries(); ++i) {
        const RWCString& syntax = itsDefaultUncompressedTransferSyntaxes(i);
        // A default is left out when it is the given syntax or when some list of the proposals has
        // it. With the two initial defaults, a compressed syntax and proposals without lists, the
        // result is 2.
        if (!(syntax == transferSyntax) && !proposals.ContainsTransferSyntax(syntax))
            ++count;
    }
    return count;
}

unsigned PresentationContextUsageManager::AddDefaultTransferSyntaxes(const RWCString& transferSyntax,
                                                                     PresentationContextProposals& proposals) const {
    MutexWhileInScope hold(itsLock);
    unsigned count = 0;
    for (size_t i = 0; i < itsDefaultUncompressedTransferSyntaxes.entries(); ++i) {
        const RWCString& syntax = itsDefaultUncompressedTransferSyntaxes(i);
        if (syntax == transferSyntax)
            continue;
        // Each default gets a list, and so a presentation context, of its own, which the peer can
        // accept or reject separately.
        proposals.AddTransferSyntaxList(OneSyntax(syntax));
        ++count;
    }
    return count;
}

void PresentationContextUsageManager::GetDefaultUncompressedTransferSyntaxes(
    RWTValOrderedVector<RWCString>& syntaxes) const {
    // The caller gets a copy made under the lock, not a view of a vector that another thread may
    // replace.
    MutexWhileInScope hold(itsLock);
    syntaxes = itsDefaultUncompressedTransferSyntaxes;
}

void PresentationContextUsageManager::SetDefaultUncompressedTransferSyntaxes(
    const RWTValOrderedVector<RWCString>& syntaxes) {
    // The copy is made before locking, so the lock covers only the move. After an empty vector is
    // set, no defaults are added to proposals.
    RWTValOrderedVector<RWCString> copy(syntaxes);
    MutexWhileInScope hold(itsLock);
    itsDefaultUncompressedTransferSyntaxes = std::move(copy);
}

int PresentationContextUsageManager::FindPresentationContextProposals(const ProposalsDictionary& dictionary,
                                                                      const RWCString& abstractSyntax,
                                                                      const RWCString& transferSyntax,
                                                                      PresentationContextProposals*& proposals) {
    // The lookup goes by the text behind the key pointer. proposals is set even when the result is
    // 0: null means the abstract syntax is new, non-null that it is there without this transfer
    // syntax. GetBestProposals() relies on the difference.
    proposals = dictionary.findValue(&abstractSyntax);
    return proposals && proposals->ContainsTransferSyntax(transferSyntax) ? 1 : 0;
}

// Fills the list in three passes, with maxCount limiting the presentation contexts, those already
// in the list included. The new proposals pass to the list's owner. Rejected contexts are not
// consulted.
void PresentationContextUsageManager::GetBestProposals(ProposalsList& list, int maxCount, const RWCString& aeTitle,
                                                       const RWCString& abstractSyntax,
                                                       const RWCString& transferSyntax) const {
    MutexWhileInScope hold(itsLock);
    const char* const where = "PresentationContextUsageManager::GetBestProposals(): ";
    long long contextCount = CountPresentationContexts(list);

    // The proposals made by this call, by abstract syntax; the keys are owned here.
    ProposalsDictionary added(&RWCString::hash, 64);
    std::vector<std::unique_ptr<RWCString>> keys;
    // The dictionary keeps pointers to its keys, so each key is a heap string that stays put when
    // the vector grows. The proposals are released only after the list holds them.
    auto appendNew = [&](std::unique_ptr<PresentationContextProposals>& proposals) {
        keys.emplace_back(new RWCString(proposals->GetAbstractSyntax()));
        list.append(proposals.get());
        added.insertKeyAndValue(keys.back().get(), proposals.release());
    };

    // The pair asked for comes first, whatever the history says.
    std::unique_ptr<PresentationContextProposals> first(new PresentationContextProposals(abstractSyntax));
    first->AddTransferSyntaxList(OneSyntax(transferSyntax));
    const unsigned defaults = AddDefaultTransferSyntaxes(transferSyntax, *first);
    // The pair and its defaults go in together or not at all. With an empty list, the two initial
    // defaults and a compressed syntax, 3 contexts are needed, so a maxCount of 2 adds nothing;
    // explicit little endian needs only 2 and fits.
    if (contextCount + 1 + defaults > maxCount) {
        if (Tracing())
            gTCTracer << startinfoentry << where << "Return list is full. Returning: " << list.entries() << endentry;
        return;
    }
    appendNew(first);
    contextCount += 1 + defaults;

    const PCUMAETitleEntry* entry = FindEntry(aeTitle);
    if (!entry) {
        if (Tracing())
            gTCTracer << startinfoentry << where << "No proposals found for specified AE Title. Returning: "
                      << list.entries() << endentry;
        return;
    }

    // Proposes one remembered pair. Returns false when it would take the list beyond maxCount (the whole
    // operation ends then); cost is 0 when the pair is proposed already.
    auto propose = [&](const ASTSFreqEntry& element, long long& cost, const char* how) -> bool {
        cost = 0;
        const RWCString& as = element.GetKey().GetAbstractSyntax();
        const RWCString& ts = element.GetKey().GetTransferSyntax();
        PresentationContextProposals* target = nullptr;
        if (FindPresentationContextProposals(added, as, ts, target))
            return true;
        std::unique_ptr<PresentationContextProposals> fresh;
        // A target found for the same abstract syntax gets a further list instead of a second
        // proposals object.
        if (!target) {
            fresh.reset(new PresentationContextProposals(as));
            target = fresh.get();
        }
        // One context for the pair plus one for each default the target lacks: with two defaults,
        // 3 for a compressed pair in fresh proposals, 1 when the target has both. The test comes
        // before any change, so a refused pair leaves the target as it was.
        const long long price = 1 + CountAddableDefaultTransferSyntaxes(ts, *target);
        if (contextCount + price > maxCount) {
            if (Tracing())
                gTCTracer << startinfoentry << where << "Return list is full. Returning: " << list.entries()
                          << endentry;
            return false;
        }
        cost = price;
        target->AddTransferSyntaxList(OneSyntax(ts));
        contextCount += 1 + AddDefaultTransferSyntaxes(ts, *target);
        if (fresh)
            appendNew(fresh);
        if (Tracing())
            gTCTracer << startinfoentry << where << how << "\n" << element.ToString(NowInMilliseconds()) << endentry;
        return true;
    };

    // About half of what is left goes to the most frequently used pairs ...
    long long remaining = maxCount - contextCount;
    // With maxCount 128 and 3 contexts used, remaining is 125 and this share is 62. It is checked
    // between pairs, so a pair costing 3 may still go in with 1 left; the excess comes off the
    // share for recent pairs.
    long long frequencyBudget = remaining / 2;
    const auto& byFrequency = entry->itsEntriesByFrequency;
    // Starts at the end, where the highest counts are. Testing i before the decrement ends the
    // loop after index 0, although i is unsigned.
    for (size_t i = byFrequency.entries(); i-- > 0;) {
        if (frequencyBudget <= 0)
            break;
        long long cost = 0;
        if (!propose(*byFrequency(i), cost, "Added proposal by frequency:"))
            return;
        frequencyBudget -= cost;
        remaining -= cost;
    }

    // ... and the rest to the most recently used ones.
    for (const ASTSFreqEntry* element : entry->itsEntriesByLastUseTime) {
        if (remaining <= 0)
            return;
        long long cost = 0;
        // Pairs already taken by frequency cost 0, so the walk passes on to older ones without
        // using up the rest.
        if (!propose(*element, cost, "Added proposal by last use time:"))
            return;
        remaining -= cost;
    }
}

void PresentationContextUsageManager::AddRejectedContext(const RWCString& aeTitle, const RWCString& abstractSyntax,
                                                         const RWCString& transferSyntax) {
    // Only compressed syntaxes are recorded, so an uncompressed one is never reported as rejected.
    if (!IsCompressed(transferSyntax))
        return;
    const ASTSKey key(abstractSyntax, transferSyntax);
    MutexWhileInScope hold(itsLock);
    // Adds the peer if it is new, even when no use has been counted for it.
    FindOrAddEntry(aeTitle).itsRejectedContexts.insert(key);
    if (Tracing())
        gTCTracer << startinfoentry << "PresentationContextUsageManager::AddRejectedContext(AE Title = "
                  << PrintableText::Escape(aeTitle) << "): " << key.ToString() << endentry;
}

void PresentationContextUsageManager::RemoveRejectedContext(const RWCString& aeTitle, const RWCString& abstractSyntax,
                                                            const RWCString& transferSyntax) {
    if (!IsCompressed(transferSyntax))
        return;
    const ASTSKey key(abstractSyntax, transferSyntax);
    MutexWhileInScope hold(itsLock);
    // Looks up without adding, so that clearing a rejection does not create a peer.
    PCUMAETitleEntry* entry = FindEntry(aeTitle);
    if (!entry) {
        if (Tracing())
            gTCTracer << startinfoentry << "PresentationContextUsageManager::RemoveRejectedContext(AE Title = "
                      << PrintableText::Escape(aeTitle) << "): no entry for AE Title"
                      << " (therefore nothing to remove)" << endentry;
        return;
    }
    entry->itsRejectedContexts.erase(key);
}

int PresentationContextUsageManager::IsRejectedContext(const RWCString& aeTitle, const RWCString& abstractSyntax,
                                                       const RWCString& transferSyntax) const {
    if (!IsCompressed(transferSyntax))
        return 0;
    const ASTSKey key(abstractSyntax, transferSyntax);
    MutexWhileInScope hold(itsLock);
    const PCUMAETitleEntry* entry = FindEntry(aeTitle);
    // An unknown peer and a pair that was not recorded both give 0.
    return entry && entry->itsRejectedContexts.count(key) != 0 ? 1 : 0;
}

int PresentationContextUsageManager::GetRecentUseTime() const {
    MutexWhileInScope hold(itsLock);
    return itsRecentUseTime;
}

void PresentationContextUsageManager::SetRecentUseTime(int value) {
    MutexWhileInScope hold(itsLock);
    itsRecentUseTime = value;
}

RWCString PresentationContextUsageManager::ToString() const {
    MutexWhileInScope hold(itsLock);
    // Read once, so that the ages of all peers refer to the same moment.
    const uint64_t now = NowInMilliseconds();
    RWCString text("Presentation Context Usage Manager Contents (");
    text += Number(static_cast<long long>(itsEntries.size()));
    text += " entries):\n";
    bool firstEntry = true;
    for (const auto& slot : itsEntries) {
        if (!firstEntry)
            text += "\n";
        firstEntry = false;
        text += slot.second->ToString(now);
    }
    return text;
}
