#pragma once

#include <jni.h>

#include <vector>

#include "mediaindex/DDRObject.h"

class DirectoryRecordSequenceItem;
class ReferencedSeriesSequence;
class ReferencedImageSequence;

// The directory records of the Java description (com/quorin/dicomdir/DicomDirIOD), one native record per
// Java record and in the same order, not yet linked. The records are owned here until ReleaseRecords hands
// them on (to the directory IOD's own sequence); from then on the list only refers to them.
class DicomDirData : public DDRObject {
public:
    DicomDirData() : DDRObject("DicomDirData") {}
    // Builds the list from the Java description; an empty list for a null one. Raises DDRException for a
    // record type outside the table and for an instance whose file has no transfer syntax.
    DicomDirData(JNIEnv* env, jobject dicomDirIOD);
    ~DicomDirData() override;
    DicomDirData(const DicomDirData&) = delete;
    DicomDirData& operator=(const DicomDirData&) = delete;

    unsigned GetRecordCount() const { return static_cast<unsigned>(itsRecords.size()); }
    // The record at an index, or null.
    DirectoryRecordSequenceItem* GetRecord(unsigned index) const;
    // Takes the record over; a null record is ignored.
    void AddRecord(DirectoryRecordSequenceItem* record);
    // From now on the records belong to someone else.
    void ReleaseRecords() { itsOwnsRecords = false; }

    // Sets the values every record carries: no links, in use, the type.
    void AddCommonAttributes(DirectoryRecordSequenceItem* record, const char* type) const;

private:
    DirectoryRecordSequenceItem* CreatePatientDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls) const;
    DirectoryRecordSequenceItem* CreateStudyDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls) const;
    DirectoryRecordSequenceItem* CreateSeriesDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls) const;
    DirectoryRecordSequenceItem* CreatePresentationDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls) const;
    DirectoryRecordSequenceItem* CreateImageDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls) const;
    DirectoryRecordSequenceItem* CreateNonImageDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls,
                                                                   const char* type) const;
    // The instance values of an image or non-image record, the transfer syntax from the file's header.
    void FillInstance(JNIEnv* env, jobject item, jclass cls, DirectoryRecordSequenceItem& record, bool image,
                      const char* method) const;
    void AddReferencedSeriesSequence(JNIEnv* env, jobject item, jclass cls, ReferencedSeriesSequence* sequence) const;
    void AddReferencedImageSequence(JNIEnv* env, jobject images, ReferencedImageSequence* sequence) const;

    std::vector<DirectoryRecordSequenceItem*> itsRecords;
    bool itsOwnsRecords = true;
};

// The decimal-prefix rule: leading white space and a sign, then the leading digits; 0 when there are none.
int DecimalPrefix(const std::string& text);
