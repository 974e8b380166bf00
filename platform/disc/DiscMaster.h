#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/disc/DiscResult.h"
#include "platform/disc/DiscStorage.h"
#include "platform/disc/RecorderTable.h"

// The disc mastering service over the simulated recorders of RecorderTable: a disc master that opens the
// table, lists its recorders, takes storages for a Joliet disc and records them as an ISO 9660 + Joliet image
// into the recorder's output folder, telling the progress sinks on the calling thread.

// What a progress sink may be asked for.
enum class DiscInterface { Unknown, ProgressEvents, Other };

// The progress sink the disc master calls while data is added and recorded. Reference counted: the disc
// master holds a reference while the sink is advised.
class DiscProgressEvents {
public:
    virtual DiscResult QueryInterface(DiscInterface which, void** object) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual DiscResult QueryCancel(bool* cancel) = 0;
    virtual DiscResult NotifyPnPActivity() = 0;
    virtual DiscResult NotifyAddProgress(std::int32_t done, std::int32_t total) = 0;
    virtual DiscResult NotifyBlockProgress(std::int32_t done, std::int32_t total) = 0;
    virtual DiscResult NotifyTrackProgress(std::int32_t current, std::int32_t total) = 0;
    virtual DiscResult NotifyPreparingBurn(std::int32_t seconds) = 0;
    virtual DiscResult NotifyClosingDisc(std::int32_t seconds) = 0;
    virtual DiscResult NotifyBurnComplete(DiscResult status) = 0;
    virtual DiscResult NotifyEraseComplete(DiscResult status) = 0;

protected:
    virtual ~DiscProgressEvents() = default;
};

// One recorder of the table.
class DiscRecorder {
public:
    DiscRecorder(std::string tablePath, RecorderEntry entry);
    ~DiscRecorder();

    // The recorder's device path ("/dev/sr0").
    DiscResult GetPath(std::string& path) const;
    // Opens the recorder for this caller alone; kAlreadyOpen when it is open already.
    DiscResult OpenExclusive();
    // The medium as the table says now; kMediumNotPresent without one; kNotOpened when not open.
    DiscResult QueryMediaInfo(std::uint8_t& sessions, std::uint8_t& lastTrack, std::uint32_t& startAddress,
                              std::uint32_t& nextWritable, std::uint32_t& freeBlocks);
    DiscResult Close();

    const RecorderEntry& entry() const { return itsEntry; }
    const std::string& tablePath() const { return itsTablePath; }

private:
    std::string itsTablePath;
    RecorderEntry itsEntry;
    bool itsOpen = false;
};

class RecorderEnumerator {
public:
    explicit RecorderEnumerator(std::vector<std::shared_ptr<DiscRecorder>> recorders)
        : itsRecorders(std::move(recorders)) {}
    DiscResult Reset();
    // The next recorder: kOk, or kFalse with none when there are no more.
    DiscResult Next(std::shared_ptr<DiscRecorder>& recorder);

private:
    std::vector<std::shared_ptr<DiscRecorder>> itsRecorders;
    std::size_t itsNext = 0;
};

class DiscMaster;

// The Joliet format of a disc master: what AddData took, merged at the disc's root.
class JolietDiscMaster {
public:
    explicit JolietDiscMaster(DiscMaster& master) : itsMaster(&master) {}
    // Puts the storage's contents at the root of the disc. A name the disc cannot hold fails with kBadName;
    // a file whose name is taken already (without regard to case), or a folder named like a file, fails
    // with kFileExists unless overwriting (a folder named like a folder is merged). Nothing of a storage
    // that fails is kept.
    DiscResult AddData(const DiscStorage& storage, bool overwrite);

private:
    friend class DiscMaster;
    DiscMaster* itsMaster;
    DiscStorage::Node itsRoot{};
};

class DiscMaster {
public:
    static DiscResult create(std::shared_ptr<DiscMaster>& master);
    ~DiscMaster();

    // Reads the recorder table; a table that cannot be read or is malformed fails (lastError says why).
    DiscResult Open();
    DiscResult Close();
    DiscResult ProgressAdvise(DiscProgressEvents* events, std::uintptr_t& cookie);
    DiscResult ProgressUnadvise(std::uintptr_t cookie);
    DiscResult EnumDiscRecorders(std::shared_ptr<RecorderEnumerator>& enumerator);
    DiscResult SetActiveDiscMasterFormat(std::shared_ptr<JolietDiscMaster>& joliet);
    DiscResult SetActiveDiscRecorder(const std::shared_ptr<DiscRecorder>& recorder);
    // Records what the Joliet format holds onto the active recorder's medium, then empties the format.
    DiscResult RecordDisc(bool simulate, bool ejectAfterBurn);
    DiscResult ClearFormatContent();

    // Why the last call failed, for the log.
    const std::string& lastError() const { return itsLastError; }
    // Where the last recording put its image.
    const std::string& lastImage() const { return itsLastImage; }

private:
    friend class JolietDiscMaster;
    DiscMaster() = default;
    DiscResult fail(DiscResult result, const std::string& why);
    void notifyAdd(std::int32_t done, std::int32_t total);
    void notifyBlocks(std::int32_t done, std::int32_t total);

    bool itsOpen = false;
    std::string itsTablePath;
    RecorderTable itsTable;
    std::vector<std::pair<std::uintptr_t, DiscProgressEvents*>> itsSinks;
    std::uintptr_t itsNextCookie = 1;
    std::shared_ptr<JolietDiscMaster> itsJoliet;
    std::shared_ptr<DiscRecorder> itsRecorder;
    std::string itsLastError;
    std::string itsLastImage;
};
