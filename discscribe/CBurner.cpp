/*
 * Drives a disc burn from device setup to cleanup and passes progress on to Java. Initialize opens
 * the disc master, registers the progress sink and fetches the recorder list; IsLocationBurner
 * then selects the recorder that GetDiscInfo and BurnCD require. BurnCD turns folder paths into
 * storages, adds them to the format and records them. Most steps leave their code in itsLastResult
 * for the error log, and failures mostly leave as BRException after being logged. FreeMemory
 * undoes Initialize and also serves the destructor and a repeated Initialize.
 */
#include "discscribe/CBurner.h"

#include <exception>

#include "discscribe/BRDiscMasterProgressEvents.h"
#include "discscribe/BRException.h"
#include "discscribe/BRLogger.h"
#include "discscribe/BRUtil.h"
#include "platform/disc/DiscNames.h"
#include "platform/disc/DriveMap.h"

namespace {

// Turns the recorder's block counts into bytes. Its 64-bit type makes the products 64-bit as well,
// so a 32-bit block count cannot overflow them.
constexpr std::uint64_t kBlockBytes = 2048;

// Caps a byte count at the largest jint instead of letting it turn negative: 1048575 blocks of
// 2048 bytes give 2147481600 and fit, while 1048576 blocks give 2147483648 and come back as
// 2147483647.
jint Saturated(std::uint64_t value) {
    return value > 0x7FFFFFFFu ? static_cast<jint>(0x7FFFFFFF) : static_cast<jint>(value);
}

} // namespace

CBurner::CBurner() = default;

CBurner::~CBurner() {
    try {
        FreeMemory();
    } catch (...) {
        // the destructor lets nothing out; FreeMemory logs what it can
    }
}

bool CBurner::Initialize() {
    try {
        TheBRLogger().debug("CBurner::Initialize Started");
        if (itsDiscMaster)
            FreeMemory(); // initialised again: what the first time acquired is let go first
        if (disc_result::Failed(ComApartment::enter()))
            throw BRException("Failed to initialize the COM library");
        // Counted only after a successful entry, so that FreeMemory leaves the apartment exactly
        // as often as it was entered.
        ++itsComEntries;
        if (disc_result::Failed(DiscMaster::create(itsDiscMaster)))
            throw BRException("Failed to create the instance of the DiscMaster");
        itsLastResult = itsDiscMaster->Open();
        if (disc_result::Failed(itsLastResult)) {
            TheBRLogger().error("CBurner::Initialize: %s", itsDiscMaster->lastError().c_str());
            throw BRException("Failed to open the DiscMaster");
        }
        // Kept apart from the pointer because the disc master exists before Open succeeds;
        // FreeMemory clears and closes only one that was really opened.
        itsDiscMasterOpen = true;
        // The sink gets a bare pointer to this burner, and the burner holds the sink's first
        // reference until FreeMemory releases it.
        if (disc_result::Failed(BRDiscMasterProgressEvents::Create(this, &itsProgressEvents)))
            throw BRException("Failed to create the DiscMasterProgressEvents");
        if (disc_result::Failed(itsDiscMaster->ProgressAdvise(itsProgressEvents, itsDiscMasterProgressEventCookie)))
            throw BRException("Failed to register ProgressAdvise");
        // A cookie of 0 stands for "not registered" in FreeMemory, so a registration that yields 0
        // could not be undone and is treated as a failure.
        if (itsDiscMasterProgressEventCookie == 0)
            throw BRException("DiscMasterProgressEventCookie is NULL");
        if (disc_result::Failed(itsDiscMaster->EnumDiscRecorders(itsEnumDiscRecorders)))
            throw BRException("Failed to get the EnumDiscRecorders");
        if (disc_result::Failed(DesktopFolder::get(itsShellFolder)))
            throw BRException("Failed to get the ShellFolder");
        if (disc_result::Failed(ShellAllocator::get(itsMalloc)))
            throw BRException("Failed to get the Malloc");
        TheBRLogger().debug("CBurner::Initialize Completed");
        return true;
    } catch (const BRException& e) {
        // Whatever was acquired before the failing step is released here, so the caller receives
        // the exception with the burner back in its empty state.
        FreeMemory();
        TheBRLogger().error("CBurner::Initialize: Caught exception %s", e.getMessage());
        throw;
    } catch (...) {
        TheBRLogger().fatal("CBurner::Initialize: Caught unhandled exception while initializing the burner");
        throw;
    }
}

// Releases in reverse dependency order: recorder, enumerator and format go before the disc master,
// and the apartment is left last, when no object from it is held any more. Each step checks what
// it needs, so this also works after an Initialize that stopped halfway and when called twice.
// Failed steps are logged and the release goes on.
void CBurner::FreeMemory() {
    TheBRLogger().debug("CBurner::FreeMemory Started");
    itsDiscRecorder.reset();
    if (itsEnumDiscRecorders) {
        const DiscResult reset = itsEnumDiscRecorders->Reset();
        if (disc_result::Failed(reset))
            TheBRLogger().error("CBurner::FreeMemory Failed EnumDiscRecorders Reset. Error Code %d", reset);
        itsEnumDiscRecorders.reset();
    }
    itsJolietDiscMaster.reset();
    // The sink is unregistered while the disc master still exists and before the burner's
    // reference goes, so no notification is sent to a sink that was already deleted.
    if (itsDiscMasterProgressEventCookie != 0 && itsDiscMaster) {
        const DiscResult unadvised = itsDiscMaster->ProgressUnadvise(itsDiscMasterProgressEventCookie);
        if (disc_result::Failed(unadvised))
            TheBRLogger().error("CBurner::FreeMemory Failed DiscMaster ProgressUnadvise. Error Code %d", unadvised);
    }
    itsDiscMasterProgressEventCookie = 0;
    if (itsProgressEvents) {
        itsProgressEvents->Release();
        itsProgressEvents = nullptr;
    }
    if (itsDiscMasterOpen && itsDiscMaster) {
        const DiscResult cleared = itsDiscMaster->ClearFormatContent();
        if (disc_result::Failed(cleared))
            TheBRLogger().error("CBurner::FreeMemory Failed DiscMaster ClearFormatContent. Error Code %d", cleared);
        itsDiscMaster->Close();
    }
    // Cleared together with the pointer so that a later Initialize starts from a closed state.
    itsDiscMasterOpen = false;
    itsDiscMaster.reset();
    itsMalloc.reset();
    itsShellFolder.reset();
    for (; itsComEntries > 0; --itsComEntries)
        ComApartment::leave();
    TheBRLogger().debug("CBurner::FreeMemory Completed");
}

// Two kinds of "no" are kept apart: a location without a device path raises BRException, while a
// device path that matches no recorder returns false. On true the matching recorder stays selected
// in itsDiscRecorder for the calls that follow.
bool CBurner::IsLocationBurner(std::string& location) {
    try {
        TheBRLogger().debug("CBurner::IsLocationBurner Location: %s", location.c_str());
        std::string devicePath;
        if (!GetDevicePath(location, devicePath))
            throw BRException("Failed to get the DevicePath");
        TheBRLogger().debug("CBurner::IsLocationBurner DevicePath: %s", devicePath.c_str());
        return UpdateDiscRecorder(devicePath);
    } catch (const BRException& e) {
        TheBRLogger().error("CBurner::IsLocationBurner: Caught exception %s", e.getMessage());
        throw;
    } catch (...) {
        TheBRLogger().fatal("CBurner::IsLocationBurner: Caught unhandled exception while validating the burner");
        throw;
    }
}

bool CBurner::GetDevicePath(std::string& location, std::string& devicePath) {
    devicePath.clear();
    // The drive map is loaded anew on each call, so the lookup works on the current settings
    // rather than on a kept copy.
    DriveMap drives;
    std::string error;
    if (!drives.load(error)) {
        // The assignment inside the argument list both records the failure in itsLastResult and
        // prints it.
        TheBRLogger().error("Failed to get the drive settings. Error Code %d", itsLastResult = disc_result::kFail);
        TheBRLogger().error("CBurner::GetDevicePath: %s", error.c_str());
        return false;
    }
    return drives.devicePathOf(location, devicePath);
}

bool CBurner::UpdateDiscRecorder(const std::string& devicePath) {
    if (!itsEnumDiscRecorders) {
        TheBRLogger().error("CBurner::UpdateDiscRecorder: Invalid Argument itsEnumDiscRecorders == NULL");
        return false;
    }
    // Next continues from where the last search stopped, so the enumerator is rewound first. The
    // old selection is dropped as well, so that a search without a match leaves no recorder
    // selected.
    itsEnumDiscRecorders->Reset();
    itsDiscRecorder.reset();
    while (itsEnumDiscRecorders->Next(itsDiscRecorder) == disc_result::kOk && itsDiscRecorder) {
        std::string path;
        // A recorder that cannot tell its path is logged and passed over; the search goes on with
        // the next one.
        if (disc_result::Failed(itsDiscRecorder->GetPath(path))) {
            TheBRLogger().error("CBurner::UpdateDiscRecorder: Failed to get the device path from the recorder.");
        } else if (disc_names::SameIgnoringCase(path, devicePath)) {
            TheBRLogger().debug("CBurner::UpdateDiscRecorder: DevicePath %s Found", devicePath.c_str());
            return true;
        }
        itsDiscRecorder.reset();
    }
    TheBRLogger().debug("CBurner::UpdateDiscRecorder: DevicePath %s Not Found", devicePath.c_str());
    return false;
}

// Fills three values, so the array needs room for three: whether a disc is present (1 or 0), the
// free bytes and the bytes up to the next block, both capped by Saturated. Without a disc all
// three stay 0 and the result is still true. A recorder must have been selected by
// IsLocationBurner.
bool CBurner::GetDiscInfo(jint* values) {
    bool opened = false;
    try {
        if (!values)
            throw BRException("Invalid Argument theValues == NULL");
        if (!itsDiscRecorder)
            throw BRException("Invalid Argument itsDiscRecorder == NULL");
        values[0] = values[1] = values[2] = 0;
        if (disc_result::Failed(itsLastResult = itsDiscRecorder->OpenExclusive()))
            throw BRException("Failed to open the Disc Recorder.");
        // From here on the handlers must close the recorder, or it would stay held exclusively
        // after a failure.
        opened = true;
        std::uint8_t sessions = 0, lastTrack = 0;
        std::uint32_t start = 0, next = 0, freeBlocks = 0;
        itsLastResult = itsDiscRecorder->QueryMediaInfo(sessions, lastTrack, start, next, freeBlocks);
        // An absent disc is an ordinary answer here, so it is tested before the general failure
        // check.
        if (itsLastResult == disc_result::kMediumNotPresent) {
            TheBRLogger().debug("CBurner::GetDiscInfo: Disc is not present.");
        } else if (disc_result::Failed(itsLastResult)) {
            throw BRException("Failed to query the media information.");
        } else {
            values[0] = 1;
            values[1] = Saturated(freeBlocks * kBlockBytes);
            values[2] = Saturated(next * kBlockBytes);
            TheBRLogger().debug("CBurner::GetDiscInfo: Disc is present.");
        }
        // Cleared before Close, so that a Close that fails is not repeated by the handler below.
        opened = false;
        if (disc_result::Failed(itsLastResult = itsDiscRecorder->Close()))
            throw BRException("Failed to close the Disc Recorder.");
        return true;
    } catch (const BRException& e) {
        if (opened)
            itsDiscRecorder->Close();
        TheBRLogger().error("CBurner::GetDiscInfo Caught exception %s", e.getMessage());
        throw;
    } catch (...) {
        if (opened)
            itsDiscRecorder->Close();
        TheBRLogger().fatal("CBurner::GetDiscInfo Caught unhandled exception while getting the disc information.");
        throw;
    }
}

// Resolves a path to a storage in two steps, first to a shell item and then to the storage bound
// to it. Failures leave as BRException, so a normal return carries a success code.
DiscResult CBurner::StorageFromPath(const std::string& path, std::shared_ptr<DiscStorage>& storage) {
    ShellItem* item = nullptr;
    try {
        if (!itsShellFolder)
            throw BRException("Invalid Data itsShellFolder == NULL");
        if (!itsMalloc)
            throw BRException("Invalid Data itsMalloc == NULL");
        std::u16string wide;
        // The converted text is not used further; the conversion acts as a check that stops a path
        // it cannot convert before the shell folder sees it.
        if (!disc_names::Utf8ToUtf16(path, wide)) {
            TheBRLogger().error("Failed to convert to MultiByteToWideChar %s. Error Code %d", path.c_str(),
                                disc_result::kInvalidName);
            throw BRException("Failed to convert to MultiByteToWideChar");
        }
        if (disc_result::Failed(itsLastResult = itsShellFolder->parseDisplayName(path, item)))
            throw BRException("Failed to ParseDisplayName");
        if (disc_result::Failed(itsLastResult = itsShellFolder->bindToStorage(*item, storage)))
            throw BRException("Failed to BindToObject");
        // The item is needed only for the binding and goes back through the shell allocator, here
        // on success and in the handler on failure.
        itsMalloc->free(item);
        return itsLastResult;
    } catch (const BRException& e) {
        if (item && itsMalloc)
            itsMalloc->free(item);
        TheBRLogger().error("CBurner::StorageFromPath: Caught exception %s", e.getMessage());
        throw;
    }
}

bool CBurner::BurnCD(const std::string& stageFolder, bool withCache, const std::string& cacheFile) {
    std::shared_ptr<DiscStorage> stage, cache;
    try {
        // Both paths are resolved before the burn starts, so a bad one stops the work before the
        // recorder is used. Without a cache the pointer stays null and the overload below skips
        // that step.
        if (withCache && disc_result::Failed(StorageFromPath(cacheFile, cache)))
            throw BRException("Failed to create storage from cache location.");
        if (disc_result::Failed(StorageFromPath(stageFolder, stage)))
            throw BRException("Failed to create storage from stage location.");
        TheBRLogger().info("Burn Process Started.");
        if (!BurnCD(stage, cache))
            throw BRException("Failed to Burn the CD.");
        return true;
    } catch (const BRException& e) {
        TheBRLogger().error("CBurner::BurnCD: Stage Location: %s Error Code: %x", stageFolder.c_str(),
                            static_cast<unsigned>(itsLastResult));
        TheBRLogger().error("CBurner::BurnCD: Caught exception %s", e.getMessage());
        throw;
    } catch (...) {
        TheBRLogger().fatal("CBurner::BurnCD: Caught unhandled exception while burning the CD");
        throw;
    }
}

bool CBurner::BurnCD(const std::shared_ptr<DiscStorage>& stage, const std::shared_ptr<DiscStorage>& cache) {
    try {
        if (!stage)
            throw BRException("Invalid Argument theStorage == NULL");
        if (!itsDiscMaster)
            throw BRException("Invalid Argument itsDiscMaster == NULL");
        if (!itsDiscRecorder)
            throw BRException("Invalid Argument itsDiscRecorder == NULL");
        // This call supplies itsJolietDiscMaster, so it has to come before any AddData.
        if (disc_result::Failed(itsLastResult = itsDiscMaster->SetActiveDiscMasterFormat(itsJolietDiscMaster)))
            throw BRException("Failed to set the ActiveDiscMasterFormat.");
        if (disc_result::Failed(itsLastResult = itsDiscMaster->SetActiveDiscRecorder(itsDiscRecorder)))
            throw BRException("Failed to set the ActiveDiscRecorder.");
        if (disc_result::Failed(itsLastResult = itsJolietDiscMaster->AddData(*stage, false))) {
            // The disc master's own error text is logged right where the call failed, before the
            // handler calls ClearFormatContent on the same object.
            TheBRLogger().error("CBurner::BurnCD: %s", itsDiscMaster->lastError().c_str());
            throw BRException("Failed to add data to the joliet disc master.");
        }
        if (cache && disc_result::Failed(itsLastResult = itsJolietDiscMaster->AddData(*cache, false))) {
            TheBRLogger().error("CBurner::BurnCD: %s", itsDiscMaster->lastError().c_str());
            throw BRException("Failed to add cache data to the joliet disc master.");
        }
        // Recording comes last, once the format, the recorder and all the data are in place.
        if (disc_result::Failed(itsLastResult = itsDiscMaster->RecordDisc(itsSimulate, itsEjectAfterBurn))) {
            TheBRLogger().error("CBurner::BurnCD: %s", itsDiscMaster->lastError().c_str());
            throw BRException("Failed to Record the Disc.");
        }
        itsLastImage = itsDiscMaster->lastImage();
        itsJolietDiscMaster.reset();
        // The completion is reported even when the blocks' progress already reached 100.
        itsLastPercent = -1;
        // The values 100 and 100 give exactly 100 percent, which differs from the -1 just set and
        // therefore passes the repeat check in UpdateProgress.
        UpdateProgress("Burn Process Completed", 100, 100);
        return true;
    } catch (const BRException& e) {
        // The content is cleared after a failure so that data added so far does not stay behind
        // for the next attempt. The disc master may be null here, since its absence is one of the
        // errors raised above.
        if (itsDiscMaster)
            itsDiscMaster->ClearFormatContent();
        itsJolietDiscMaster.reset();
        TheBRLogger().error("CBurner::BurnCD: Storage Error Code: %x", static_cast<unsigned>(itsLastResult));
        TheBRLogger().error("CBurner::BurnCD: Caught exception %s", e.getMessage());
        throw;
    } catch (...) {
        TheBRLogger().fatal("CBurner::BurnCD: Caught unhandled exception while burning the CD using storage.");
        throw;
    }
}

// The environment and target are stored as given, so the caller must keep both valid until
// ClearProgressTarget, and progress must arrive on the thread that the environment belongs to. If
// the method is not found its ID is null; each delivery then fails and progress goes to the debug
// log.
void CBurner::SetProgressTarget(JNIEnv* env, jobject target) {
    itsEnv = env;
    itsProgressTarget = target;
    itsProgressMethod = BRUtil::GetJavaMethodID(env, target, "updateProgress", "(Ljava/lang/String;I)V");
}

void CBurner::ClearProgressTarget() {
    itsEnv = nullptr;
    itsProgressTarget = nullptr;
    itsProgressMethod = nullptr;
}

void CBurner::UpdateProgress(const char* message, std::uint64_t done, std::uint64_t total) {
    bool delivered = false;
    // Without an environment there is no Java target, so the percentage steps are skipped and each
    // call goes to the debug log.
    if (itsEnv) {
        if (total == 0)
            return; // no share of nothing to report
        double share = static_cast<double>(done) / static_cast<double>(total) * 100.0;
        if (share > 100.0)
            share = 100.0;
        // The fraction is cut off, so 1 of 3 gives 33 and 299 of 300 gives 99; 100 appears only
        // when done reaches total. Repeats are dropped: with 300000 blocks, Java is called about
        // once per 3000 blocks instead of for every block.
        const int percent = static_cast<int>(share);
        if (percent == itsLastPercent)
            return;
        // Stored before the call, so a delivery that fails is not tried again for the same
        // percentage.
        itsLastPercent = percent;
        try {
            delivered = BRUtil::CallJavaVoidMethod(itsEnv, itsProgressTarget, itsProgressMethod, message, percent);
        } catch (const BRException& e) {
            TheBRLogger().error("CBurner::UpdateProgress: Caught exception %s", e.getMessage());
        }
    }
    if (!delivered)
        TheBRLogger().debug("%s: %llu/%llu", message, static_cast<unsigned long long>(done),
                            static_cast<unsigned long long>(total));
}
