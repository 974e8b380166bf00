/*
 * Gathers files for a disc in memory and records them as an image, following the entries of a
 * recorder table. After Open, the caller picks a recorder and the Joliet format, adds storages
 * with AddData, and calls RecordDisc, which writes the merged tree through IsoImageWriter and
 * marks the table. The disc master owns the state they share: the table path, the active format
 * and recorder, the last error and the progress sinks. The table is loaded again for media queries
 * and for recording, so these see its current content rather than that of Open.
 */
#include "platform/disc/DiscMaster.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/disc/DiscNames.h"
#include "platform/disc/IsoImageWriter.h"

namespace {

// Recorders opened exclusively in this process, by device.
struct OpenRecorders {
    std::mutex lock;
    // Guarded by lock. Two DiscRecorder objects can stand for one device, as each enumeration
    // makes new ones, so exclusiveness is kept by device and not by object.
    std::set<std::string> devices;
};

OpenRecorders& TheOpenRecorders() {
    // Allocated once and not deleted, so a recorder destroyed while the process ends can still
    // take its device out of the set.
    static OpenRecorders* const open = new OpenRecorders();
    return *open;
}

std::int32_t Clamp(std::uint64_t value) {
    // Progress sinks take signed 32-bit counts; 0x80000000 becomes 0x7FFFFFFF here instead of
    // turning negative.
    return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(value);
}

std::uint32_t Clamp32(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// The first name in the tree that a Joliet directory refuses, with the reason.
bool FindBadName(const DiscStorage::Node& node, const std::string& where, std::string& error) {
    // Goes depth first and stops at the first bad name. The error text is set only when the result
    // is true, and where grows by one name a level, so the message shows the full path.
    for (const DiscStorage::Node& child : node.children) {
        if (const char* problem = disc_names::JolietNameProblem(child.name)) {
            error = "\"" + where + "/" + child.name + "\" cannot be on the disc: " + problem;
            return true;
        }
        if (child.folder && FindBadName(child, where + "/" + child.name, error))
            return true;
    }
    return false;
}

std::size_t CountEntries(const DiscStorage::Node& node) {
    // Folders count as entries themselves: a folder holding two files gives 1 + 2 = 3. AddData
    // uses this as the total of its progress.
    std::size_t count = node.children.size();
    for (const DiscStorage::Node& child : node.children)
        if (child.folder)
            count += CountEntries(child);
    return count;
}

} // namespace

DiscRecorder::DiscRecorder(std::string tablePath, RecorderEntry entry)
    : itsTablePath(std::move(tablePath)), itsEntry(std::move(entry)) {}

DiscRecorder::~DiscRecorder() { Close(); }

DiscResult DiscRecorder::GetPath(std::string& path) const {
    path = itsEntry.device;
    return disc_result::kOk;
}

DiscResult DiscRecorder::OpenExclusive() {
    if (itsOpen)
        return disc_result::kAlreadyOpen;
    std::lock_guard<std::mutex> hold(TheOpenRecorders().lock);
    // The insert both tests and claims the device under the lock, so of two objects for one device
    // only one succeeds.
    if (!TheOpenRecorders().devices.insert(itsEntry.device).second)
        return disc_result::kAlreadyOpen;
    itsOpen = true;
    return disc_result::kOk;
}

DiscResult DiscRecorder::QueryMediaInfo(std::uint8_t& sessions, std::uint8_t& lastTrack, std::uint32_t& startAddress,
                                        std::uint32_t& nextWritable, std::uint32_t& freeBlocks) {
    // The results are zeroed before any check, so a failed call leaves no old values in them.
    // startAddress stays 0 on success as well.
    sessions = lastTrack = 0;
    startAddress = nextWritable = freeBlocks = 0;
    if (!itsOpen)
        return disc_result::kNotOpened;
    RecorderTable table;
    std::string error;
    if (!table.load(itsTablePath, error))
        return disc_result::kDeviceInvalid;
    const RecorderEntry* now = table.findByDevice(itsEntry.device);
    if (!now)
        return disc_result::kDeviceInvalid;
    itsEntry = *now;
    if (!now->present)
        return disc_result::kMediumNotPresent;
    // A next block other than 0 means that something has been written, which is reported as one
    // session with one track. With nextBlock 5000 the call gives sessions 1, lastTrack 1 and
    // nextWritable 5000; a blank medium gives 0 for all three.
    sessions = now->nextBlock ? 1 : 0;
    lastTrack = sessions;
    nextWritable = Clamp32(now->nextBlock);
    freeBlocks = Clamp32(now->freeBlocks);
    return disc_result::kOk;
}

DiscResult DiscRecorder::Close() {
    // Keeps an object that never got the device from erasing another object's claim, for instance
    // when it is destroyed after a failed OpenExclusive.
    if (!itsOpen)
        return disc_result::kOk;
    std::lock_guard<std::mutex> hold(TheOpenRecorders().lock);
    TheOpenRecorders().devices.erase(itsEntry.device);
    itsOpen = false;
    return disc_result::kOk;
}

DiscResult RecorderEnumerator::Reset() {
    itsNext = 0;
    return disc_result::kOk;
}

DiscResult RecorderEnumerator::Next(std::shared_ptr<DiscRecorder>& recorder) {
    recorder.reset();
    // The end is kFalse with a null recorder. Reset starts again with the same recorder objects,
    // not with new ones.
    if (itsNext >= itsRecorders.size())
        return disc_result::kFalse;
    recorder = itsRecorders[itsNext++];
    return disc_result::kOk;
}

DiscResult JolietDiscMaster::AddData(const DiscStorage& storage, bool overwrite) {
    DiscStorage::Node added;
    std::string error;
    const DiscResult snapped = storage.snapshot(added, error);
    if (disc_result::Failed(snapped))
        return itsMaster->fail(snapped, error);
    // Names are checked before anything is merged or any progress is sent, so a refused storage
    // leaves the disc's content as it was.
    if (FindBadName(added, storage.path(), error))
        return itsMaster->fail(disc_result::kBadName, error);

    const auto total = static_cast<std::int32_t>(std::min<std::size_t>(CountEntries(added), 0x7FFFFFFF));
    std::int32_t done = 0;
    itsMaster->notifyAdd(0, total);
    // The merge works on a copy, which replaces itsRoot only after it has succeeded; a clash
    // halfway through leaves the earlier content whole.
    DiscStorage::Node merged = itsRoot;
    std::string clash;
    // Merges one folder's entries into another; false on a clash.
    struct Merge {
        JolietDiscMaster* self;
        bool overwrite;
        std::int32_t& done;
        std::int32_t total;
        std::string& clash;
        bool operator()(DiscStorage::Node& into, DiscStorage::Node& from, const std::string& where) {
            for (DiscStorage::Node& child : from.children) {
                // The search also meets entries merged a moment ago from the same folder, so two
                // added names that differ only in case clash too.
                auto same = std::find_if(into.children.begin(), into.children.end(), [&](const DiscStorage::Node& n) {
                    return disc_names::SameIgnoringCase(n.name, child.name);
                });
                if (same == into.children.end() && child.folder) {
                    // A new folder is filled entry by entry, so that names within it are checked as well.
                    DiscStorage::Node folder;
                    folder.name = child.name;
                    folder.folder = true;
                    folder.modified = child.modified;
                    into.children.push_back(std::move(folder));
                    ++done;
                    // The reference to the new folder stays valid during the recursion, which adds
                    // to that folder's own children and not to this list.
                    if (!(*this)(into.children.back(), child, where + "/" + child.name))
                        return false;
                    continue;
                } else if (same == into.children.end()) {
                    ++done;
                    into.children.push_back(std::move(child));
                } else if (same->folder && child.folder) {
                    // Two folders of one name are joined whatever overwrite says; the existing one
                    // keeps its name and its date. Only the entries inside can clash.
                    ++done;
                    if (!(*this)(*same, child, where + "/" + child.name))
                        return false;
                    continue;
                } else if (overwrite) {
                    // Reached when at least one of the two is a file. The existing entry is
                    // replaced with all it holds. The child's entries are counted before the move,
                    // which would empty them, so that done keeps pace with total.
                    done += 1 + (child.folder ? static_cast<std::int32_t>(CountEntries(child)) : 0);
                    *same = std::move(child);
                } else {
                    clash = where + "/" + child.name;
                    return false;
                }
                self->itsMaster->notifyAdd(std::min(done, total), total);
            }
            return true;
        }
    };
    if (!Merge{this, overwrite, done, total, clash}(merged, added, "")) {
        return itsMaster->fail(disc_result::kFileExists,
                               "\"" + clash + "\" of " + storage.path() + " is on the disc already");
    }
    itsRoot = std::move(merged);
    itsMaster->notifyAdd(total, total);
    return disc_result::kOk;
}

DiscResult DiscMaster::create(std::shared_ptr<DiscMaster>& master) {
    master.reset(new DiscMaster());
    return disc_result::kOk;
}

DiscMaster::~DiscMaster() {
    for (auto& sink : itsSinks)
        sink.second->Release();
}

DiscResult DiscMaster::fail(DiscResult result, const std::string& why) {
    // The Joliet format reports its failures through here as well, so the text of the last one is
    // found in one place. Successful calls do not clear it.
    itsLastError = why;
    return result;
}

DiscResult DiscMaster::Open() {
    if (itsOpen)
        return fail(disc_result::kAlreadyOpen, "the disc master is open already");
    itsTablePath = RecorderTable::path();
    std::string error;
    if (!itsTable.load(itsTablePath, error))
        return fail(disc_result::kDeviceInvalid, error);
    itsOpen = true;
    return disc_result::kOk;
}

DiscResult DiscMaster::Close() {
    // Drops the format with the content added so far, and the recorder. Progress sinks stay
    // advised until ProgressUnadvise or the destructor.
    itsJoliet.reset();
    itsRecorder.reset();
    itsOpen = false;
    return disc_result::kOk;
}

DiscResult DiscMaster::ProgressAdvise(DiscProgressEvents* events, std::uintptr_t& cookie) {
    cookie = 0;
    if (!events)
        return disc_result::kPointer;
    // This reference is paired with the Release in ProgressUnadvise or in the destructor.
    events->AddRef();
    cookie = itsNextCookie++;
    itsSinks.emplace_back(cookie, events);
    return disc_result::kOk;
}

DiscResult DiscMaster::ProgressUnadvise(std::uintptr_t cookie) {
    for (auto at = itsSinks.begin(); at != itsSinks.end(); ++at) {
        if (at->first == cookie) {
            // The pointer is copied out because erase destroys the element. Release comes last,
            // when the list no longer holds the sink, and the loop ends at once since erase
            // invalidates its iterator.
            DiscProgressEvents* events = at->second;
            itsSinks.erase(at);
            events->Release();
            return disc_result::kOk;
        }
    }
    return disc_result::kInvalidArgument;
}

DiscResult DiscMaster::EnumDiscRecorders(std::shared_ptr<RecorderEnumerator>& enumerator) {
    enumerator.reset();
    if (!itsOpen)
        return fail(disc_result::kNotOpened, "the disc master is not open");
    std::vector<std::shared_ptr<DiscRecorder>> recorders;
    // Lists the recorders as the table had them at Open. Each object gets the table's path too, so
    // that it can look up its medium afresh later.
    for (const RecorderEntry& entry : itsTable.entries())
        recorders.push_back(std::make_shared<DiscRecorder>(itsTablePath, entry));
    enumerator = std::make_shared<RecorderEnumerator>(std::move(recorders));
    return disc_result::kOk;
}

DiscResult DiscMaster::SetActiveDiscMasterFormat(std::shared_ptr<JolietDiscMaster>& joliet) {
    joliet.reset();
    if (!itsOpen)
        return fail(disc_result::kNotOpened, "the disc master is not open");
    // Repeated calls give the same object until Close, so asking for the format again does not
    // lose what was added.
    if (!itsJoliet)
        itsJoliet = std::make_shared<JolietDiscMaster>(*this);
    joliet = itsJoliet;
    return disc_result::kOk;
}

DiscResult DiscMaster::SetActiveDiscRecorder(const std::shared_ptr<DiscRecorder>& recorder) {
    if (!itsOpen)
        return fail(disc_result::kNotOpened, "the disc master is not open");
    if (!recorder)
        return fail(disc_result::kInvalidArgument, "no recorder");
    itsRecorder = recorder;
    return disc_result::kOk;
}

DiscResult DiscMaster::ClearFormatContent() {
    // Only the tree is emptied; the format object stays active and callers' pointers to it remain
    // usable.
    if (itsJoliet)
        itsJoliet->itsRoot = DiscStorage::Node();
    return disc_result::kOk;
}

void DiscMaster::notifyAdd(std::int32_t done, std::int32_t total) {
    for (auto& sink : itsSinks)
        sink.second->NotifyAddProgress(done, total);
}

void DiscMaster::notifyBlocks(std::int32_t done, std::int32_t total) {
    for (auto& sink : itsSinks)
        sink.second->NotifyBlockProgress(done, total);
}

DiscResult DiscMaster::RecordDisc(bool simulate, bool /*ejectAfterBurn: the simulated tray has no door*/) {
    // Cleared before the checks, so after a failed start no image of an earlier recording is taken
    // for the new one.
    itsLastImage.clear();
    if (!itsOpen)
        return fail(disc_result::kNotOpened, "the disc master is not open");
    if (!itsJoliet || !itsRecorder)
        return fail(disc_result::kNoActiveFormat, "no active format or recorder");
    RecorderTable table;
    std::string error;
    if (!table.load(itsTablePath, error))
        return fail(disc_result::kDeviceInvalid, error);
    // The entry points into the local table, which must therefore live until markWritten has used
    // the device name.
    const RecorderEntry* entry = table.findByDevice(itsRecorder->entry().device);
    if (!entry)
        return fail(disc_result::kDeviceInvalid, "the recorder " + itsRecorder->entry().device + " is gone");
    if (!entry->present)
        return fail(disc_result::kMediumNotPresent, "there is no medium in " + entry->device);
    const std::uint64_t freeBlocks = entry->freeBlocks;
    // Failures before this point send the sinks nothing. From here on, each return is preceded by
    // NotifyBurnComplete with the result.
    for (auto& sink : itsSinks)
        sink.second->NotifyPreparingBurn(0);
    std::string image;
    std::uint64_t blocks = 0;
    // The first callback tells the writer whether the needed blocks fit the medium: with 1000
    // free, 1000 is accepted and 1001 is not. The second passes progress on to the sinks.
    const DiscResult written = IsoImageWriter::write(
        itsJoliet->itsRoot, entry->out, [&](std::uint64_t needed) { return needed <= freeBlocks; },
        [&](std::uint64_t done, std::uint64_t total) { notifyBlocks(Clamp(done), Clamp(total)); }, image, blocks,
        error);
    if (disc_result::Failed(written)) {
        for (auto& sink : itsSinks)
            sink.second->NotifyBurnComplete(written);
        return fail(written, error);
    }
    for (auto& sink : itsSinks) {
        sink.second->NotifyTrackProgress(1, 1);
        sink.second->NotifyClosingDisc(0);
    }
    // A simulated run writes the full image and then deletes it, and leaves the table unmarked, so
    // the medium's free blocks do not change.
    if (simulate) {
        ::unlink(image.c_str());
    } else {
        itsLastImage = image;
        if (!RecorderTable::markWritten(itsTablePath, entry->device, blocks, error)) {
            for (auto& sink : itsSinks)
                sink.second->NotifyBurnComplete(disc_result::kWriteFault);
            return fail(disc_result::kWriteFault, error);
        }
    }
    // Reached only on success, simulated or not, so another recording needs AddData again. After a
    // failure the tree is kept and RecordDisc can be called once more.
    ClearFormatContent();
    for (auto& sink : itsSinks)
        sink.second->NotifyBurnComplete(disc_result::kOk);
    return disc_result::kOk;
}
