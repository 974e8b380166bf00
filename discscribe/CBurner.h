#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/disc/CompoundFile.h"
#include "platform/disc/DiscMaster.h"
#include "platform/disc/ShellNamespace.h"

// The disc burner: finds the recorder of an export location, reads its medium, records a staging folder and
// the viewer's compound cache file onto it, and builds that cache file from the viewer's folder tree,
// reporting progress to a Java object. Every failure raises BRException after logging it.
class CBurner {
public:
    CBurner();
    virtual ~CBurner();
    CBurner(const CBurner&) = delete;
    CBurner& operator=(const CBurner&) = delete;

    bool Initialize();
    void FreeMemory();
    bool IsLocationBurner(std::string& location);
    bool GetDevicePath(std::string& location, std::string& devicePath);
    bool UpdateDiscRecorder(const std::string& devicePath);
    // values[0..2]: medium present, free bytes, byte position of the next writable block (each at most
    // INT32_MAX).
    bool GetDiscInfo(jint* values);
    DiscResult StorageFromPath(const std::string& path, std::shared_ptr<DiscStorage>& storage);
    bool BurnCD(const std::string& stageFolder, bool withCache, const std::string& cacheFile);
    bool BurnCD(const std::shared_ptr<DiscStorage>& stage, const std::shared_ptr<DiscStorage>& cache);
    void SetProgressTarget(JNIEnv* env, jobject target);
    void ClearProgressTarget();
    void UpdateProgress(const char* message, std::uint64_t done, std::uint64_t total);

    // The compound cache file of the viewer's tree.
    bool UpdateCache(const std::string& cacheFolder);
    // Folders are taken to 128 levels below the cache folder; deeper ones are left out (the walk recurses).
    std::uint64_t GetFolderSize(const std::string& folder, const char* skip, int depth = 0);
    DiscResult UpdateStageFile(const std::string& folder, CompoundStorage& storage, const char* skip,
                               bool deleteAfterCopying, int depth = 0);

    // Where the last burn put its image (for tests and logs).
    const std::string& lastImage() const { return itsLastImage; }

private:
    std::shared_ptr<ShellAllocator> itsMalloc;
    std::shared_ptr<DiscMaster> itsDiscMaster;
    std::shared_ptr<DesktopFolder> itsShellFolder;
    std::shared_ptr<JolietDiscMaster> itsJolietDiscMaster;
    std::shared_ptr<RecorderEnumerator> itsEnumDiscRecorders;
    std::shared_ptr<DiscRecorder> itsDiscRecorder;
    DiscProgressEvents* itsProgressEvents = nullptr;
    std::uintptr_t itsDiscMasterProgressEventCookie = 0;
    bool itsDiscMasterOpen = false;
    bool itsEjectAfterBurn = true;
    bool itsSimulate = false;
    int itsComEntries = 0;
    std::uint64_t itsFolderSize = 0;
    std::uint64_t itsCopiedBytes = 0;
    std::string itsProgressMessage;
    int itsLastPercent = 0;
    JNIEnv* itsEnv = nullptr;
    jobject itsProgressTarget = nullptr;
    jmethodID itsProgressMethod = nullptr;
    DiscResult itsLastResult = disc_result::kOk;
    std::string itsLastImage;
};
