#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "platform/rw/RWTPtrSlist.h"
#include "platform/rw/RWTPtrSortedVector.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

class PresentationContextProposals;

// The process's memory of which (abstract syntax, transfer syntax) pairs were used with each remote
// application entity, and which compressed pairs each one rejected. It builds the proposals for the
// next association with a peer from that memory: the pair asked for first, then the most frequently
// used pairs, then the most recently used ones, each with the default uncompressed transfer syntaxes
// beside it, never more presentation contexts than the caller allows.
//
// Everything lives in memory for the life of the process. There is one instance, itsInstance; any
// thread may call it, and every operation on its tables holds its lock throughout. AE titles and UIDs
// are compared as exact, case-sensitive texts.
class TAGCORE_API PresentationContextUsageManager {
public:
    using ProposalsList = RWTPtrOrderedVector<PresentationContextProposals>;
    // Abstract syntax text -> the proposals for it.
    using ProposalsDictionary = RWTPtrHashDictionary<RWCString, PresentationContextProposals>;

    // An (abstract syntax, transfer syntax) pair with its hash fixed at construction.
    class TAGCORE_API ASTSKey {
    public:
        ASTSKey(const RWCString& abstractSyntax, const RWCString& transferSyntax);
        const RWCString& GetAbstractSyntax() const { return itsAbstractSyntax; }
        const RWCString& GetTransferSyntax() const { return itsTransferSyntax; }
        unsigned GetHash() const { return itsHash; }
        bool operator==(const ASTSKey& other) const {
            return itsAbstractSyntax == other.itsAbstractSyntax && itsTransferSyntax == other.itsTransferSyntax;
        }
        // "AS = <uid> (<name>) TS = <uid> (<name>)", names from the UID dictionary or "Unknown".
        RWCString ToString() const;

    private:
        RWCString itsAbstractSyntax;
        RWCString itsTransferSyntax;
        unsigned itsHash;
    };

    // The use of one pair with one peer: how often and when last (milliseconds since 1970, UTC).
    class TAGCORE_API ASTSFreqEntry {
    public:
        ASTSFreqEntry(const ASTSKey& key, uint32_t useCount, uint64_t lastUseTime);
        const ASTSKey& GetKey() const { return itsKey; }
        uint32_t GetUseCount() const { return itsUseCount; }
        uint64_t GetLastUseTime() const { return itsLastUseTime; }
        void CountUse(uint64_t now) {
            ++itsUseCount;
            itsLastUseTime = now;
        }
        bool operator==(const ASTSFreqEntry& other) const {
            return itsKey == other.itsKey && itsUseCount == other.itsUseCount;
        }
        RWCString ToString(uint64_t now) const;

    private:
        ASTSKey itsKey;
        uint32_t itsUseCount;
        uint64_t itsLastUseTime;
    };

    // Ascending by use count, then abstract syntax, then transfer syntax.
    struct TAGCORE_API FrequencyOrder {
        bool operator()(const ASTSFreqEntry& a, const ASTSFreqEntry& b) const;
    };

    struct KeyHash {
        size_t operator()(const ASTSKey& key) const { return key.GetHash(); }
    };

    // Everything remembered about one peer. Owns its use entries; each is held once in each ordering.
    class TAGCORE_API PCUMAETitleEntry {
    public:
        explicit PCUMAETitleEntry(const RWCString& aeTitle);
        ~PCUMAETitleEntry();
        PCUMAETitleEntry(const PCUMAETitleEntry&) = delete;
        PCUMAETitleEntry& operator=(const PCUMAETitleEntry&) = delete;

        const RWCString& GetAETitle() const { return itsAETitle; }
        void IncrementUseCountAndTime(const ASTSKey& key, uint64_t now);
        RWCString ToString(uint64_t now) const;

        RWCString itsAETitle;
        RWTPtrSortedVector<ASTSFreqEntry, FrequencyOrder> itsEntriesByFrequency;
        // Most recently used first.
        RWTPtrSlist<ASTSFreqEntry> itsEntriesByLastUseTime;
        std::unordered_map<ASTSKey, ASTSFreqEntry*, KeyHash> itsKeyIndex;
        std::unordered_set<ASTSKey, KeyHash> itsRejectedContexts;
    };

    PresentationContextUsageManager();
    ~PresentationContextUsageManager();
    // The one instance is never copied.
    PresentationContextUsageManager(const PresentationContextUsageManager&) = delete;
    PresentationContextUsageManager& operator=(const PresentationContextUsageManager&) = delete;

    // Counts one use of the pair with the peer, now.
    void IncrementUseCount(const RWCString& aeTitle, const RWCString& abstractSyntax,
                           const RWCString& transferSyntax);

    // Appends proposals to the list (the caller owns them with the list): first the pair asked for with
    // the default uncompressed syntaxes, then pairs used with the peer by frequency (about half of what
    // is left) and by recent use. The presentation contexts of the whole list never exceed maxCount.
    void GetBestProposals(ProposalsList& list, int maxCount, const RWCString& aeTitle,
                          const RWCString& abstractSyntax, const RWCString& transferSyntax) const;

    // Rejections of the three uncompressed transfer syntaxes are never recorded.
    void AddRejectedContext(const RWCString& aeTitle, const RWCString& abstractSyntax,
                            const RWCString& transferSyntax);
    void RemoveRejectedContext(const RWCString& aeTitle, const RWCString& abstractSyntax,
                               const RWCString& transferSyntax);
    // 1 when the peer rejected the (compressed) pair; asking leaves no trace of an unknown peer.
    int IsRejectedContext(const RWCString& aeTitle, const RWCString& abstractSyntax,
                          const RWCString& transferSyntax) const;

    // 0 for implicit VR little endian, explicit VR little endian and explicit VR big endian; 1 otherwise.
    static int IsCompressed(const RWCString& transferSyntax);
    // The presentation contexts the list would request.
    static unsigned CountPresentationContexts(const ProposalsList& list);
    // Default uncompressed syntaxes other than transferSyntax that no list of the proposals contains.
    unsigned CountAddableDefaultTransferSyntaxes(const RWCString& transferSyntax,
                                                 const PresentationContextProposals& proposals) const;
    // Adds a one-syntax list for each default uncompressed syntax other than transferSyntax, in order
    // (lists already present are not doubled); returns how many defaults differ from transferSyntax.
    unsigned AddDefaultTransferSyntaxes(const RWCString& transferSyntax, PresentationContextProposals& proposals) const;
    void GetDefaultUncompressedTransferSyntaxes(RWTValOrderedVector<RWCString>& syntaxes) const;
    void SetDefaultUncompressedTransferSyntaxes(const RWTValOrderedVector<RWCString>& syntaxes);

    // The proposals for the abstract syntax go to `proposals` (null when the dictionary has none);
    // 1 when one of their lists contains the transfer syntax.
    static int FindPresentationContextProposals(const ProposalsDictionary& dictionary,
                                                const RWCString& abstractSyntax, const RWCString& transferSyntax,
                                                PresentationContextProposals*& proposals);

    int GetRecentUseTime() const;
    void SetRecentUseTime(int value);

    RWCString ToString() const;

    static PresentationContextUsageManager& GetInstance();
    static unsigned HashAETitleEntry(const PCUMAETitleEntry& entry);
    static unsigned HashASTSKey(const ASTSKey& key);

    static PresentationContextUsageManager itsInstance;

private:
    struct TitleHash {
        size_t operator()(const RWCString& title) const { return title.hash(); }
    };

    PCUMAETitleEntry* FindEntry(const RWCString& aeTitle) const;
    PCUMAETitleEntry& FindOrAddEntry(const RWCString& aeTitle);

    mutable Mutex itsLock;
    std::unordered_map<RWCString, std::unique_ptr<PCUMAETitleEntry>, TitleHash> itsEntries;
    RWTValOrderedVector<RWCString> itsDefaultUncompressedTransferSyntaxes;
    int itsRecentUseTime;
};
