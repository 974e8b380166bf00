#pragma once

#include <map>
#include <string>
#include <vector>

#include "mediaindex/DDRObject.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"

class BasicDirectoryCompositeIOD;
class DicomDirData;
class DicomDirRequest;
class DicomDirResult;
class DirectoryInformationEntity;
class DirectoryInformationModule;
class DirectoryRecordSequence;
class DirectoryRecordSequenceItem;
class FileInformationEntity;
class FileMetaInformationModule;

// The DICOMDIR of an export: written from the records of DicomDirData (linked patient, study, series,
// instance; offsets from the file as it is written), read back for the files it references per study, and
// its record chains checked. Paths are joined with "/".
class DicomDir : public DDRObject {
public:
    DicomDir() : DDRObject("DicomDir") {}

    // True exactly when the request's location is the mount folder of a CD/DVD drive: a /dev/sr* device or
    // an iso9660 or udf file system in the mount table (QN_MOUNT_TABLE, default /proc/self/mountinfo), or the
    // mount folder of a simulated recorder (platform/disc).
    bool IsLocationOpticalDrive(const DicomDirRequest* request) const;

    // Writes "DICOMDIR" into the burner's staging folder (when the result says the location is the burner)
    // or the request's location. A failed offset calculation or save goes into the result, with a message
    // naming the file and the fault; so does a missing folder (code 7: nothing is written). Raises
    // DDRException, writing nothing, when an element of the DICOMDIR has no data dictionary entry.
    void CreateDicomDir(DicomDirData* records, const DicomDirRequest* request, DicomDirResult* result) const;
    BasicDirectoryCompositeIOD* GenerateBasicDirectoryCompositeIOD(DicomDirData* records) const;
    FileInformationEntity* GenerateFileInformationEntity() const;
    FileMetaInformationModule* GenerateFileMetaInformationModule() const;
    DirectoryInformationEntity* GenerateDirectoryInformationEntity(DicomDirData* records) const;
    DirectoryInformationModule* GenerateDirectoryInformationModule(DicomDirData* records) const;
    // Links the records by their list positions and hands them to the sequence. Raises DDRException, before
    // any record changes hands, for a record type outside the table or a Referenced File ID that is no DICOM
    // file ID.
    void FillDirectoryRecordSequence(DicomDirData* records, DirectoryRecordSequence* sequence) const;

    // Reports the study UIDs and referenced file paths of the DICOMDIR in the request's folder, of every
    // study (empty UID) or of the one given. Failures go into the result: the code, the system error and a
    // message naming the file and what is wrong with it. A directory whose Directory Information module
    // lacks its record sequence, or whose links name places where no record begins, is refused whole; one
    // without that module, or with an empty sequence, holds no files. Referenced File IDs that would leave
    // the folder (empty, ".", "..", absolute or holding "/") are skipped and logged. False when a method of
    // the Java result threw: the read stopped there, with code 7 and "The Java method <name> threw
    // <exception>" in the result.
    bool GetReferencedFiles(const DicomDirRequest* request, DicomDirResult* result, const std::string& uid) const;

    // Checks that the record offsets form proper chains from the root: every record reached exactly once.
    // Raises TCRuntimeException with the fault. A cycle ends at the record reached twice.
    void VerifyOffsetValues(BasicDirectoryCompositeIOD* iod, const RWTPtrOrderedVector<RWInteger>* offsets) const;
    void FollowDirectoryRecordChains(const std::map<unsigned, size_t>& indexOfOffset,
                                     const DirectoryRecordSequence& sequence, size_t index,
                                     std::vector<bool>& visited) const;
};

// Whether a folder is the mount point of an optical device in a mountinfo-format table, or of a recorder
// of the simulated recorder table; exposed for the tests.
bool IsOpticalMountPoint(const std::string& location, const std::string& mountTable);
